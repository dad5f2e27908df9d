// The run's event sinks: 10,000 partial texts and some app steps through the step
// groups into a slow downstream, and a 50,000-character thought fed to the
// thinking stream five characters at a time (each call must cost what was
// added, not the whole text).
#include <chrono>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "VelmoranKit/Engine/StepGroups.hpp"
#include "VelmoranKit/Engine/ThinkingStream.hpp"

namespace {

using namespace velmoran;

// A consumer that takes about a microsecond per event.
void slowly(const RunEvent& event) {
    benchmark::DoNotOptimize(&event);
    const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(1);
    while (std::chrono::steady_clock::now() < until) {
    }
}

// 10,000 partial texts, with a pair of app reads after every tenth, so that
// groups keep opening and closing.
std::vector<RunEvent> tenThousand() {
    const char* apps[] = {"calendar", "gmail", "notion", "slack"};
    std::vector<RunEvent> events;
    std::string text;
    for (int i = 0; i < 10000; ++i) {
        text += "word ";
        events.push_back(RunEvent::partial(text.substr(text.size() > 500 ? text.size() - 500 : 0)));
        if (i % 10 == 9)
            for (int j = 0; j < 2; ++j)
                events.push_back(RunEvent::step(RunStep(apps[(i / 10 + j) % 4], "Looking", RunStep::State::working)));
    }
    return events;
}

void BM_StepGroupsSend(benchmark::State& state) {
    const auto events = tenThousand();
    const int senders = static_cast<int>(state.range(0));
    for (auto _ : state) {
        StepGroups groups(slowly);
        std::vector<std::thread> threads;
        for (int t = 0; t < senders; ++t)
            threads.emplace_back([&, t] {
                for (std::size_t i = static_cast<std::size_t>(t); i < events.size(); i += static_cast<std::size_t>(senders))
                    groups.send(events[i]);
            });
        for (auto& thread : threads) thread.join();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(events.size()));
}
BENCHMARK(BM_StepGroupsSend)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

std::string thought(std::string_view unit, std::size_t characters, std::size_t perUnit) {
    std::string out;
    while (out.size() / unit.size() * perUnit < characters) out += unit;
    return out;
}

void feed(benchmark::State& state, const std::string& whole, std::size_t step) {
    std::size_t events = 0;
    for (auto _ : state) {
        ThinkingStream stream([&events](const RunEvent&) { ++events; });
        for (std::size_t at = step; at < whole.size(); at += step) {
            while (at < whole.size() && (static_cast<unsigned char>(whole[at]) & 0xC0) == 0x80) ++at;
            stream.set(std::string_view(whole).substr(0, at));
        }
        stream.set(whole);
        stream.finish();
    }
    benchmark::DoNotOptimize(events);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(whole.size()));
}

void BM_ThinkingStreamSetLatin(benchmark::State& state) {
    feed(state, thought("Let me think about the plan. ", 50000, 29), 5);
}
BENCHMARK(BM_ThinkingStreamSetLatin)->Unit(benchmark::kMillisecond);

void BM_ThinkingStreamSetHangulAndEmoji(benchmark::State& state) {
    // Three bytes per Hangul syllable, eight per emoji with a skin tone: five
    // characters are about 17 bytes.
    feed(state, thought("계획을 세워 봐요 👍🏽 ", 50000, 11), 17);
}
BENCHMARK(BM_ThinkingStreamSetHangulAndEmoji)->Unit(benchmark::kMillisecond);

}  // namespace
