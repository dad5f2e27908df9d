// The keyboard's road into a host field: the pen's edits and looks, reading
// back through a window, and a watched take-back, on a manual clock.
#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <string>

#include "Platform/Runtime/Clock.hpp"
#include "Platform/Runtime/MainQueue.hpp"
#include "Platform/Runtime/MainTask.hpp"
#include "VelmoranKit/Keyboard/FieldPen.hpp"
#include "VelmoranKit/Keyboard/FieldWork.hpp"
#include "VelmoranKit/Keyboard/ScriptedField.hpp"

namespace {

using namespace velmoran;
using namespace std::chrono_literals;

// Awaits the job and stores its value in the shared optional, which is how run() learns the job
// has ended.
template <class T>
platform::MainTask awaitJob(FieldWork::Job<T> job, std::shared_ptr<std::optional<T>> out) {
    out->emplace(co_await job);
}

// Runs a job to its end; returns the pauses it took.
template <class T>
int run(const std::shared_ptr<platform::ManualClock>& clock, FieldWork::Job<T> job) {
    // The coroutine and the result slot are both held here; the loop below runs until the slot is
    // filled.
    auto out = std::make_shared<std::optional<T>>();
    auto task = awaitJob(std::move(job), out);
    auto& queue = platform::MainQueue::shared();
    // One drain before the clock moves lets any work that needs no waiting finish at no cost.
    queue.drain();
    int pauses = 0;
    // Each step moves the manual clock by 10 ms and runs what became due; a job that never ends
    // keeps this loop going forever.
    while (!out->has_value()) {
        clock->advance(10ms);
        queue.drain();
        ++pauses;
    }
    return pauses;
}

void FieldPenKeystroke(benchmark::State& state) {
    auto clock = std::make_shared<platform::ManualClock>();
    platform::MainQueue::shared().setClock(clock);
    platform::HostTextField::Habits habits;
    // Argument 0 runs a local field and 1 a remote one; both read back through a 200-character
    // window.
    habits.remote = state.range(0) != 0;
    habits.window = 200;
    auto field = std::make_shared<ScriptedField>(habits);
    field->field().set("The quick brown fox jumps over the lazy dog. ");
    FieldPen pen(field);
    for (auto _ : state) {
        pen.insertText("a");
        benchmark::DoNotOptimize(pen.documentContextBeforeInput());
        pen.deleteBackward();
        // Moving the clock one second after each keystroke lets any timed work of the pen fall due
        // before the next round.
        clock->advance(1s);
    }
    // Resets the shared queue's clock, so later benchmarks don't run on this manual clock.
    platform::MainQueue::shared().setClock(nullptr);
}
BENCHMARK(FieldPenKeystroke)->Arg(0)->Arg(1);

void TextBeforeThroughAWindow(benchmark::State& state) {
    auto clock = std::make_shared<platform::ManualClock>();
    platform::MainQueue::shared().setClock(clock);
    platform::HostTextField::Habits habits;
    habits.remote = true;
    habits.window = 30;
    std::string text;
    // 5,000 letters, read back through a 30-character window, asking for 4,000 characters before
    // the cursor, so the read takes many windows.
    for (int i = 0; i < 5000; ++i) text += static_cast<char>('a' + i % 26);
    int pauses = 0;
    for (auto _ : state) {
        // A fresh field in each round means every read starts from the same state; the pauses
        // counter holds the count of the last round.
        auto field = std::make_shared<ScriptedField>(habits);
        field->field().set(text);
        pauses = run(clock, FieldWork{field}.textBefore(4000));
    }
    state.counters["pauses"] = pauses;
    platform::MainQueue::shared().setClock(nullptr);
}
BENCHMARK(TextBeforeThroughAWindow)->Unit(benchmark::kMillisecond);

void WatchedTakeBack(benchmark::State& state) {
    auto clock = std::make_shared<platform::ManualClock>();
    platform::MainQueue::shared().setClock(clock);
    std::string inserted;
    for (int i = 0; i < 4000; ++i) inserted += static_cast<char>('a' + i % 26);
    for (auto _ : state) {
        auto field = std::make_shared<ScriptedField>();
        field->field().set("lead " + inserted);
        // The field holds "lead " followed by 4,000 inserted letters, and the take-back is given
        // both parts with a new taking state each round.
        run(clock, FieldWork{field}.takeBackWatching(inserted, "lead ", true, std::make_shared<FieldWork::Taking>()));
    }
    platform::MainQueue::shared().setClock(nullptr);
}
BENCHMARK(WatchedTakeBack)->Unit(benchmark::kMillisecond);

}  // namespace
