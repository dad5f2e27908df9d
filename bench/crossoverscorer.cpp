// The crossover scorer: weighing a finished word against three other
// languages (the per-word cost) and the misplaced-letter cost of Korean text.
#include <benchmark/benchmark.h>

#include <string>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Keyboard/CrossoverScorer.hpp"
#include "VelmoranKit/Keyboard/CrossoverTongue.hpp"
#include "VelmoranKit/Keyboard/LanguageKeys.hpp"

namespace {

using namespace velmoran;

// Dereferences info(code) without a check, so the code must be one the catalog knows; the tongue
// uses the language's first layout with dollar currency keys.
CrossoverTongue tongueOf(const std::string& code) {
    const auto layout = LanguageCatalog::layout(LanguageCatalog::info(code)->layouts.front(), CurrencyKeys::dollar());
    return CrossoverTongue({code}, layout, 393, false, false, std::nullopt);
}

void Weigh(benchmark::State& state) {
    const auto english = tongueOf("en"), korean = tongueOf("ko"), russian = tongueOf("ru"), german = tongueOf("de");
    std::vector<CrossoverPress> presses;
    const std::string word = "understand";
    // Makes one press at the middle of each key whose id equals a character of the word; a
    // character with no matching key adds no press, and one with several matching keys adds one
    // press for each.
    for (const auto c : platform::characters(word))
        for (const auto& place : english.places)
            if (place.id == c) {
                CrossoverPress press;
                press.point = place.middle;
                press.key = press.text = place.id;
                presses.push_back(press);
            }
    CrossoverKnowing knowing;
    // The model never gives a value, so weighing runs without any language-model score.
    knowing.model = [](const std::vector<std::string>&, const KeyboardLanguage&, bool) -> std::optional<float> {
        return std::nullopt;
    };
    // Korean, Russian and German are weighed against the English tongue, which the presses were
    // laid out on.
    const std::vector<CrossoverScorer::Other> others{{&korean, -1}, {&russian, -1}, {&german, -1}};
    for (auto _ : state)
        benchmark::DoNotOptimize(CrossoverScorer::weigh(presses, word, english, others, false, true, knowing));
}
BENCHMARK(Weigh)->Unit(benchmark::kMicrosecond);

void Misplaced(benchmark::State& state) {
    // The tongue is built once outside the loop, so only the cost of the text is timed.
    const auto korean = tongueOf("ko");
    for (auto _ : state) benchmark::DoNotOptimize(CrossoverScorer::misplacedCost("안녕하세요ㅋㅋ반갑습니다", korean, true));
}
BENCHMARK(Misplaced);

}  // namespace
