// Script rules per key press over a long text before the caret.
#include <benchmark/benchmark.h>

#include <string>

#include "VelmoranKit/Keyboard/LanguageCatalog.hpp"
#include "VelmoranKit/Keyboard/LanguageKeys.hpp"
#include "VelmoranKit/Keyboard/LetterKeys.hpp"
#include "VelmoranKit/Keyboard/ScriptRules.hpp"

namespace {

using namespace velmoran;

// "lorem ipsum " is 12 characters: 334 repeats reach 4,008 characters, then word is appended, so
// each edit sees a long text before the caret that ends in word.
std::string longBefore(const std::string& word) {
    std::string text;
    while (text.size() < 4000) text += "lorem ipsum ";
    return text + word;
}

void run(benchmark::State& state, const char* layoutId, const char* code, LanguageInfo::Composing by,
         const std::string& word, const char* key) {
    // The layout and the text are built once outside the loop, so only the edit is timed.
    const auto layout = LanguageCatalog::layout(layoutId, CurrencyKeys::dollar());
    const std::string before = longBefore(word);
    for (auto _ : state) {
        // A fresh empty composed per press means nothing from an earlier press carries over.
        std::optional<std::string> composed;
        benchmark::DoNotOptimize(LetterKeys::edit(before, key, code, by, *layout, composed));
    }
}

void VietnameseTelexTenLetters(benchmark::State& state) {
    // The key "s" is pressed after the word "nghieengtu".
    run(state, "vi_VN-Telex.QWERTY", "vi", LanguageInfo::Composing::telex, "nghieengtu", "s");
}
BENCHMARK(VietnameseTelexTenLetters);

void Devanagari(benchmark::State& state) {
    // The key U+0907 follows the letter U+0915.
    run(state, "hi.Devanagari-Alphabetic", "hi", LanguageInfo::Composing::none, "\u0915", "\u0907");
}
BENCHMARK(Devanagari);

void LatinAccentKey(benchmark::State& state) {
    // The key U+00B4 follows "cafe".
    run(state, "fr.French", "fr", LanguageInfo::Composing::none, "cafe", "\u00B4");
}
BENCHMARK(LatinAccentKey);

}  // namespace
