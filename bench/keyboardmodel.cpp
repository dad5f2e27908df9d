// The keyboard's letter weights and its main-queue tasks.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "Platform/Runtime/Clock.hpp"
#include "Platform/Runtime/MainQueue.hpp"
#include "Platform/Runtime/MainTask.hpp"
#include "VelmoranKit/Keyboard/EnglishLetterModel.hpp"

namespace {

using namespace velmoran;

// Sums the probability of each of the 26 letters over every pair of earlier symbols drawn from 27
// (letters plus apostrophe): 27 × 27 × 26 = 18,954 calls per iteration.
void EnglishLetterModelEveryTrigram(benchmark::State& state) {
    std::string letters[27];
    for (int i = 0; i < 26; ++i) letters[i] = std::string(1, char('a' + i));
    letters[26] = "'";
    for (auto _ : state) {
        double sum = 0;
        for (int b = 0; b < 27; ++b)
            for (int a = 0; a < 27; ++a)
                for (int c = 0; c < 26; ++c) sum += EnglishLetterModel::probability(letters[c], letters[a], letters[b]);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * 27 * 27 * 26);
}
BENCHMARK(EnglishLetterModelEveryTrigram);

// A coroutine that sleeps one millisecond on the main queue, then counts one completion.
platform::MainTask sleepOnce(int* done) {
    co_await platform::MainTask::sleep(std::chrono::milliseconds(1));
    ++*done;
}

// With a manual clock the sleep can only end when the loop advances it: the first drain runs the
// task up to its sleep, the advance makes the timer due, and the second drain resumes it.
void MainTaskSleepAndResume(benchmark::State& state) {
    auto clock = std::make_shared<platform::ManualClock>();
    auto& queue = platform::MainQueue::shared();
    queue.setClock(clock);
    int done = 0;
    for (auto _ : state) {
        auto task = sleepOnce(&done);
        queue.drain();
        clock->advance(std::chrono::milliseconds(1));
        queue.drain();
    }
    // Clears the clock so the shared queue no longer holds this benchmark's manual clock.
    queue.setClock(nullptr);
    benchmark::DoNotOptimize(done);
}
BENCHMARK(MainTaskSleepAndResume);

void MainQueueAfterRoundTrip(benchmark::State& state) {
    auto clock = std::make_shared<platform::ManualClock>();
    auto& queue = platform::MainQueue::shared();
    queue.setClock(clock);
    int done = 0;
    for (auto _ : state) {
        // The async block schedules the delayed one only when the first drain runs it, so both
        // drains are needed for one increment.
        queue.async([&] { queue.after(std::chrono::milliseconds(1), [&] { ++done; }); });
        queue.drain();
        clock->advance(std::chrono::milliseconds(1));
        queue.drain();
    }
    queue.setClock(nullptr);
    benchmark::DoNotOptimize(done);
}
BENCHMARK(MainQueueAfterRoundTrip);

}  // namespace
