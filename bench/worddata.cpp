// The shipped word data: decoding the largest packed lists, the first build
// of the wrong-layout fixer's word sets from the shipped tables (what the
// first polish request of a process pays), and the word tables' questions.
#include <benchmark/benchmark.h>

#include "VelmoranKit/Keyboard/Autocorrector.hpp"
#include "VelmoranKit/Keyboard/CrossoverTongue.hpp"
#include "VelmoranKit/Keyboard/Data/KeyboardData.hpp"
#include "VelmoranKit/Keyboard/KoreanWords.hpp"
#include "VelmoranKit/Keyboard/LanguageCatalog.hpp"
#include "VelmoranKit/Keyboard/PredictionWords.hpp"
#include "VelmoranKit/Text/WrongKeys.hpp"

namespace {

using namespace velmoran;

void BM_UnpackKoreanList(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(CrossoverTongue::unpack(KeyboardData::koreanList()));
}
BENCHMARK(BM_UnpackKoreanList);

void BM_UnpackEnglishCrossoverTable(benchmark::State& state) {
    const auto packed = *CrossoverWordTables::packed("en");
    for (auto _ : state) benchmark::DoNotOptimize(CrossoverTongue::unpack(packed));
}
BENCHMARK(BM_UnpackEnglishCrossoverTable);

void BM_WrongKeysFirstListsFromShippedTables(benchmark::State& state) {
    for (auto _ : state) {
        WrongKeys::Lists lists;
        benchmark::DoNotOptimize(lists.english());
        benchmark::DoNotOptimize(lists.syllables());
    }
}
BENCHMARK(BM_WrongKeysFirstListsFromShippedTables);

}  // namespace

// --- the word tables, per keystroke, per word end, and built in the background ---

namespace {

using namespace velmoran;

const PredictionWords& spanish() {
    static const auto table = PredictionWords::table("es");
    return *table;
}

void BM_PredictionCompletionsSpanish(benchmark::State& state) {
    const auto& table = spanish();
    for (auto _ : state) benchmark::DoNotOptimize(table.completions("pa", 3));
}
BENCHMARK(BM_PredictionCompletionsSpanish);

void BM_PredictionAccentedSpanish(benchmark::State& state) {
    const auto& table = spanish();
    for (auto _ : state) benchmark::DoNotOptimize(table.accented("tambien"));
}
BENCHMARK(BM_PredictionAccentedSpanish);

void BM_PredictionCorrectionTenLetters(benchmark::State& state) {
    const auto& table = spanish();
    for (auto _ : state) benchmark::DoNotOptimize(table.correction("necesitamso"));
}
BENCHMARK(BM_PredictionCorrectionTenLetters);

void BM_KoreanCompletions(benchmark::State& state) {
    const auto table = KoreanWords::table();
    for (auto _ : state) benchmark::DoNotOptimize(table->completions("안", 3));
}
BENCHMARK(BM_KoreanCompletions);

void BM_KoreanSlips(benchmark::State& state) {
    const auto table = KoreanWords::table();
    for (auto _ : state) benchmark::DoNotOptimize(table->slips("안녕하", 3));
}
BENCHMARK(BM_KoreanSlips);

void BM_KoreanNextKeys(benchmark::State& state) {
    const auto table = KoreanWords::table();
    for (auto _ : state) benchmark::DoNotOptimize(table->nextKeys("안녕"));
}
BENCHMARK(BM_KoreanNextKeys);

void BM_KoreanCorrectionTenKeys(benchmark::State& state) {
    const auto table = KoreanWords::table();
    for (auto _ : state) benchmark::DoNotOptimize(table->correction("안녕하세오"));
}
BENCHMARK(BM_KoreanCorrectionTenKeys);

class FourGuesses final : public Lexicon {
public:
    std::vector<std::string> completions(const std::string&) override { return {}; }
    bool isWord(const std::string&) override { return false; }
    std::vector<std::string> guesses(const std::string&) override { return {"accomodate", "accommodates", "commodore", "accommodate"}; }
};

void BM_AutocorrectorFourGuesses(benchmark::State& state) {
    Autocorrector fixer(std::make_shared<FourGuesses>(), "en");
    for (auto _ : state) benchmark::DoNotOptimize(fixer.correction("acommodate", false));
}
BENCHMARK(BM_AutocorrectorFourGuesses);

void BM_BuildEnglishIndex(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(PredictionWords::table("en"));
}
BENCHMARK(BM_BuildEnglishIndex);

void BM_BuildSpanishIndex(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(PredictionWords::table("es"));
}
BENCHMARK(BM_BuildSpanishIndex);

void BM_BuildKoreanTable(benchmark::State& state) {
    for (auto _ : state) {
        KoreanWords::release();
        benchmark::DoNotOptimize(KoreanWords::table());
    }
}
BENCHMARK(BM_BuildKoreanTable);

}  // namespace
