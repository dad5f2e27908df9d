// The keyboard's language catalogue and layout pages.
#include <benchmark/benchmark.h>

#include "VelmoranKit/Keyboard/LanguageCatalog.hpp"
#include "VelmoranKit/Keyboard/KeyboardGeometry.hpp"
#include "VelmoranKit/Keyboard/LanguageKeys.hpp"

namespace {

using namespace velmoran;

void LayoutCold(benchmark::State& state) {
    for (auto _ : state) {
        // trim is called with an empty argument inside the timed loop, so its cost is counted
        // together with each layout's.
        LanguageCatalog::trim({});
        benchmark::DoNotOptimize(LanguageCatalog::layout("en_US.QWERTY", CurrencyKeys::dollar()));
    }
}
BENCHMARK(LayoutCold);

void LayoutWarm(benchmark::State& state) {
    // One call before the loop, so the timed calls all repeat a look-up that has already run once.
    LanguageCatalog::layout("en_US.QWERTY", CurrencyKeys::dollar());
    for (auto _ : state) benchmark::DoNotOptimize(LanguageCatalog::layout("en_US.QWERTY", CurrencyKeys::dollar()));
}
BENCHMARK(LayoutWarm);

void InfoWarm(benchmark::State& state) {
    LanguageCatalog::info("zu");
    for (auto _ : state) benchmark::DoNotOptimize(LanguageCatalog::info("zu"));
}
BENCHMARK(InfoWarm);

void ParsePage(benchmark::State& state) {
    // The page text is copied once before the loop; the benchmark argument picks "p122" or "p0".
    const std::string text = *LanguageTables::page(state.range(0) ? "p122" : "p0");
    const auto capital = [](const std::string& s) { return KeyAlternates::capital(s, std::nullopt); };
    // The second argument is true only for page "p0"; capital passes std::nullopt for its second
    // argument.
    for (auto _ : state) benchmark::DoNotOptimize(LayoutPage(text, state.range(0) == 0, capital));
}
BENCHMARK(ParsePage)->Arg(0)->Arg(1);

void Frames(benchmark::State& state) {
    const bool tablet = state.range(0) != 0;
    const BottomRow bottom{false, true, FieldKeys::text(), tablet};
    const auto layout = LanguageLayout::english();
    // A width of 393 for phone and 1024 for tablet, with the bottom row built to match.
    for (auto _ : state)
        benchmark::DoNotOptimize(KeyboardGeometry::frames(KeyPage::letters, tablet ? 1024 : 393, *layout, bottom, false));
}
BENCHMARK(Frames)->Arg(0)->Arg(1);

}  // namespace
