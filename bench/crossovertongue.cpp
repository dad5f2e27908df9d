// Crossover tongues: building one per keyboard language (background work when
// the languages change) and the text forms every reading goes through.
#include <benchmark/benchmark.h>

#include <string>

#include "VelmoranKit/Keyboard/CrossoverTongue.hpp"
#include "VelmoranKit/Keyboard/LanguageKeys.hpp"
#include "VelmoranKit/Keyboard/TouchCalibration.hpp"

namespace {

using namespace velmoran;

// The code must be known to the catalog, since info() is dereferenced unchecked; the first layout
// of the language is used.
std::shared_ptr<const LanguageLayout> layoutOf(const std::string& code) {
    return LanguageCatalog::layout(LanguageCatalog::info(code)->layouts.front(), CurrencyKeys::dollar());
}

void BuildTongue(benchmark::State& state, const char* code) {
    const auto layout = layoutOf(code);
    for (auto _ : state) {
        // A new tongue is built and destroyed in each round, so the time covers the whole
        // construction; passing places.data() to DoNotOptimize keeps the result observed.
        CrossoverTongue tongue({code}, layout, 393, false, false, std::nullopt);
        benchmark::DoNotOptimize(tongue.places.data());
    }
}
BENCHMARK_CAPTURE(BuildTongue, english, "en")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BuildTongue, german, "de")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BuildTongue, korean, "ko")->Unit(benchmark::kMillisecond);

void Forms(benchmark::State& state, const char* code, const char* word) {
    for (auto _ : state) {
        // Both forms are computed in each round, so the reported time is their sum for one word.
        benchmark::DoNotOptimize(CrossoverTongue::strokes(word, {code}, false));
        benchmark::DoNotOptimize(CrossoverTongue::canonical(word, {code}, false));
    }
}
BENCHMARK_CAPTURE(Forms, korean, "ko", "대한민국사람입니다");
BENCHMARK_CAPTURE(Forms, vietnamese, "vi", "người việt");

void PrefixShare(benchmark::State& state) {
    // The tongue is built before the loop, so only the prefix query is timed.
    const CrossoverTongue tongue({"en"}, layoutOf("en"), 393, false, false, std::nullopt);
    for (auto _ : state) benchmark::DoNotOptimize(tongue.words->shareStartingWith("th"));
}
BENCHMARK(PrefixShare);

}  // namespace

