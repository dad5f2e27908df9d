// The combining recogniser's kept audio: keeping 120 s of 100 ms buffers
// with the cloud settling behind them, replaying 120 s to a reader, and
// reading one relay result message into the transcript.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include "Platform/Foundation/Json.hpp"

#include "Platform/Runtime/TaskGroup.hpp"
#include "VelmoranKit/Voice/DeepgramText.hpp"
#include "VelmoranKit/Voice/TwoEars.hpp"

namespace {

using namespace velmoran;

// 1200 buffers of 1600 samples, each 100 ms, make 120 s.
constexpr int buffers = 1200;  // 120 s

void keptAddAndSettled(benchmark::State& state) {
    // One buffer of 1600 samples, all 3, is made once and added repeatedly.
    const auto piece = TwoEars::Kept::audio(std::vector<std::int16_t>(1600, 3));
    for (auto _ : state) {
        // A fresh Kept each iteration, so every pass adds 1200 buffers to an empty one.
        auto kept = std::make_shared<TwoEars::Kept>();
        // The settled point is 16000 samples, ten buffers, behind the samples kept so far, less
        // settleMargin; at i = 20 that is 32000 − 16000 − settleMargin.
        for (int i = 0; i < buffers; ++i) {
            kept->add(*piece.buffer());
            // The cloud settles about a second behind the audio.
            kept->settled(std::int64_t{i} * 1600 - 16000 - TwoEars::Kept::settleMargin);
        }
        benchmark::DoNotOptimize(kept->count());
    }
    state.SetItemsProcessed(state.iterations() * buffers);
}
BENCHMARK(keptAddAndSettled)->Unit(benchmark::kMillisecond);

void keptReplay(benchmark::State& state) {
    const auto piece = TwoEars::Kept::audio(std::vector<std::int16_t>(1600, 3));
    auto kept = std::make_shared<TwoEars::Kept>();
    // setGone, the 1200 adds and end all happen before timing. Each iteration replays from sample
    // 0.
    kept->setGone();
    for (int i = 0; i < buffers; ++i) kept->add(*piece.buffer());
    kept->end();
    platform::TaskGroup tasks;
    for (auto _ : state) {
        auto replay = kept->stream(0, tasks);
        std::size_t samples = 0;
        while (auto audio = replay.next()) samples += audio->buffer()->frameLength();
        benchmark::DoNotOptimize(samples);
    }
    state.SetItemsProcessed(state.iterations() * buffers);
}
BENCHMARK(keptReplay)->Unit(benchmark::kMillisecond);

void textTake(benchmark::State& state) {
    std::vector<std::string> messages;
    for (int i = 0; i < 200; ++i) {
        // 200 messages half a second apart, 100 s in all, with every fourth one final (i = 3, 7,
        // 11 …).
        nlohmann::json message{{"type", "Results"},
                               {"is_final", i % 4 == 3},
                               {"start", i * 0.5},
                               {"duration", 0.5},
                               {"channel", {{"alternatives", {{{"transcript", "a few more spoken words"}}}}}}};
        messages.push_back(message.dump());
    }
    for (auto _ : state) {
        // A new reader each iteration, so every pass feeds the same 200 messages to a fresh
        // DeepgramText.
        DeepgramText text(" ");
        for (const auto& message : messages) benchmark::DoNotOptimize(text.take(message));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(messages.size()));
}
BENCHMARK(textTake);

}  // namespace
