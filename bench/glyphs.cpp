// The key face's font look-up on a cached face from several threads, the
// product mark's outline and a skill tile's evaluation.
#include <benchmark/benchmark.h>

#include "Platform/UI/Host.hpp"
#include "VelmoranKit/Design/Design.hpp"
#include "VelmoranKit/Design/KeyFont.hpp"

namespace {

using namespace velmoran;

void BM_KeyFontCached(benchmark::State& state) {
    KeyFont::compact(22, KeyLabelWeight::regular);
    for (auto _ : state) benchmark::DoNotOptimize(KeyFont::compact(22, KeyLabelWeight::regular));
}
BENCHMARK(BM_KeyFontCached)->Threads(1)->Threads(4);

void BM_MarkPath(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(VelmoranMark::path({{0, 0}, {40, 40}}));
}
BENCHMARK(BM_MarkPath);

void BM_SkillTileEvaluated(benchmark::State& state) {
    auto host = platform::ui::Host::of(SkillTile(SkillColor::teal, "heart", 28), {28, 28});
    for (auto _ : state) {
        host->setSize({28, 28 + (state.iterations() % 2)});  // a change, so every pass evaluates again
        benchmark::DoNotOptimize(host->tree());
    }
}
BENCHMARK(BM_SkillTileEvaluated);

}  // namespace
