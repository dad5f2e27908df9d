// The crossover policy: deciding a verdict with three readings (per word end
// and per weighed key press), and the script test of a Cyrillic word on one
// thread, its first call making the transliterator.
#include <benchmark/benchmark.h>

#include <string>

#include "VelmoranKit/Keyboard/CrossoverPolicy.hpp"
#include "VelmoranKit/Keyboard/CrossoverTongue.hpp"
#include "VelmoranKit/Keyboard/LanguageKeys.hpp"

namespace {

using namespace velmoran;

void Decide(benchmark::State& state) {
    const auto layout = LanguageCatalog::layout(LanguageCatalog::info("en")->layouts.front(), CurrencyKeys::dollar());
    const CrossoverTongue english({"en"}, layout, 393, false, false, std::nullopt);
    const auto koLayout = LanguageCatalog::layout(LanguageCatalog::info("ko")->layouts.front(), CurrencyKeys::dollar());
    const CrossoverTongue korean({"ko"}, koLayout, 393, false, false, std::nullopt);
    CrossoverVerdict verdict;
    verdict.typed = "dkssud";
    verdict.whole = true;
    verdict.letters = 6;
    for (const auto* text : {"안녕", "아녕", "안녀"}) {
        CrossoverVerdict::Meant m;
        m.language = {"ko"};
        m.text = text;
        m.odds = 8;
        m.weight.known = -3;
        verdict.meant.push_back(m);
    }
    std::vector<CrossoverPress> presses(6);
    const auto tongues = [&](const KeyboardLanguage&) -> const CrossoverTongue* { return &korean; };
    for (auto _ : state)
        benchmark::DoNotOptimize(CrossoverPolicy::decide(verdict, true, LanguageSwitching::automatic, 0, english,
                                                         presses, "dkssud", tongues));
}
BENCHMARK(Decide);

void SpellsTheSame(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(CrossoverPolicy::spellsTheSame("достоинств", "dostoinstv"));
}
BENCHMARK(SpellsTheSame);

}  // namespace
