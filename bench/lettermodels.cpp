// Touch resolution with letter weights, making weight functions, preparing
// word continuations, and building the largest letter table.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "VelmoranKit/Keyboard/KeyboardGeometry.hpp"
#include "VelmoranKit/Keyboard/KoreanWords.hpp"
#include "VelmoranKit/Keyboard/LanguageKeys.hpp"
#include "VelmoranKit/Keyboard/LetterModel.hpp"
#include "VelmoranKit/Keyboard/LetterTables.hpp"
#include "VelmoranKit/Keyboard/TouchModel.hpp"
#include "VelmoranKit/Keyboard/TypingPredictor.hpp"

namespace {

using namespace velmoran;

class Thousand : public Lexicon {
public:
    Thousand() {
        for (int i = 0; i < 1000; ++i) words.push_back("th" + std::string(1, char('a' + i % 26)) + std::to_string(i));
    }
    std::vector<std::string> completions(const std::string&) override { return words; }
    bool isWord(const std::string&) override { return true; }
    std::vector<std::string> guesses(const std::string&) override { return {}; }
    std::vector<std::string> words;
};

void ResolveEnglishPage(benchmark::State& state) {
    const auto layout = LanguageCatalog::layout("en_US.QWERTY", CurrencyKeys::dollar());
    // Layout, frames and the weight function are built before the loop, so only resolve is timed,
    // always at the point (120, 80).
    const auto frames = KeyboardGeometry::frames(KeyPage::letters, 393, *layout, BottomRow{}, false);
    TypingPredictor predictor;
    const auto weight = predictor.english("the q");
    for (auto _ : state) benchmark::DoNotOptimize(TouchModel::resolve({120, 80}, frames, weight, nullptr, 0.2));
}
BENCHMARK(ResolveEnglishPage);

// Each iteration builds four weight functions: English, Korean with the word table, French AZERTY
// letters, and Korean without a table.
void MakeWeightFunctions(benchmark::State& state) {
    const auto fr = LanguageCatalog::layout("fr_FR.AZERTY", CurrencyKeys::dollar());
    const auto info = *LanguageCatalog::info("fr");
    TypingPredictor predictor;
    const auto korean = KoreanWords::table();
    for (auto _ : state) {
        benchmark::DoNotOptimize(predictor.english("the quick bro"));
        benchmark::DoNotOptimize(TypingPredictor::korean("대한민", HangulComposer::ShapeEmpty{}, false, korean.get()));
        benchmark::DoNotOptimize(predictor.letters("le petit ch", fr, info, LanguageInfo::Composing::none, false));
        benchmark::DoNotOptimize(TypingPredictor::korean("한국", HangulComposer::ShapeEmpty{}, false));
    }
}
BENCHMARK(MakeWeightFunctions);

void PrepareThousandCompletions(benchmark::State& state) {
    // The predictor owns its Thousand lexicon through the shared pointer.
    TypingPredictor predictor(std::make_shared<Thousand>());
    bool flip = false;
    for (auto _ : state) {
        // Alternating "say t" and "say th" means no two consecutive calls get the same text.
        predictor.prepare(flip ? "say th" : "say t", KeyboardLanguage{"en"});
        flip = !flip;
    }
}
BENCHMARK(PrepareThousandCompletions);

void LargestTableCold(benchmark::State& state) {
    // The packed table is fetched once; each iteration builds a new LetterModel from it.
    const auto packed = *LetterTables::packed("fa");
    for (auto _ : state) benchmark::DoNotOptimize(LetterModel::make(packed));
}
BENCHMARK(LargestTableCold);

}  // namespace
