// The live trace and the trace list of a 48-step trace evaluated and laid
// out, as each run event does for the live trace; and the trace's own rows
// and live view.
#include <benchmark/benchmark.h>

#include <string>

#include "Platform/UI/Host.hpp"
#include "VelmoranKit/Keyboard/RunTraceViews.hpp"

namespace {

using namespace velmoran;
namespace ui = platform::ui;

// Makes 12 groups, each a root step followed by 3 part steps that name the root: 12 × 4 = 48
// steps. The first four roots are the bare names, and later ones get "-g" so ids stay distinct (g
// = 5 gives "gmail-5"). Only group 11 is working; all earlier groups are done.
RunTrace fortyEight() {
    RunTrace trace;
    trace.thinking = std::string(600, 'x');
    const char* apps[] = {"calendar", "gmail", "maps", "weather"};
    for (int g = 0; g < 12; ++g) {
        const std::string root = apps[g % 4] + std::string(g < 4 ? "" : "-" + std::to_string(g));
        trace.steps.emplace_back(root, "Reading " + root, g < 11 ? RunStep::State::done : RunStep::State::working);
        for (int p = 0; p < 3; ++p) {
            trace.steps.emplace_back(root + "-" + std::to_string(p), "Part " + std::to_string(p),
                                     g < 11 ? RunStep::State::done : RunStep::State::working, root);
        }
    }
    return trace;
}

void BM_LiveTraceEvaluated(benchmark::State& state) {
    const RunTrace trace = fortyEight();
    double nudge = 0;
    // The closure rebuilds a LiveTrace from the same trace on each evaluation. It captures the
    // trace by reference, and the trace outlives the host.
    auto host = std::make_unique<ui::Host>([&](const ui::Env& env) { return LiveTrace{trace, std::nullopt}.body(env); },
                                           platform::Size{402, 200});
    for (auto _ : state) {
        // The nudge flips between 0 and 1, so the height goes 201, 200, 201 and no two consecutive
        // sizes are equal.
        nudge = nudge > 0 ? 0 : 1;
        host->setSize({402, 200 + nudge});
        benchmark::DoNotOptimize(host->tree());
    }
}
BENCHMARK(BM_LiveTraceEvaluated)->Unit(benchmark::kMicrosecond);

void BM_TraceListEvaluated(benchmark::State& state) {
    const RunTrace trace = fortyEight();
    double nudge = 0;
    // Same arrangement as the live trace, at a height of 300.
    auto host = std::make_unique<ui::Host>([&](const ui::Env& env) { return TraceList{trace}.body(env); },
                                           platform::Size{402, 300});
    for (auto _ : state) {
        nudge = nudge > 0 ? 0 : 1;
        host->setSize({402, 300 + nudge});
        benchmark::DoNotOptimize(host->tree());
    }
}
BENCHMARK(BM_TraceListEvaluated)->Unit(benchmark::kMicrosecond);

void BM_RowsAndLive(benchmark::State& state) {
    const RunTrace trace = fortyEight();
    for (auto _ : state) {
        benchmark::DoNotOptimize(trace.rows());
        // The live view is asked for with an argument of 4.
        benchmark::DoNotOptimize(trace.live(4));
    }
}
BENCHMARK(BM_RowsAndLive)->Unit(benchmark::kMicrosecond);

}  // namespace
