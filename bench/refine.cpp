// Refined answers per call: mend followed by the checks for each kind on
// 1,500-character English and Korean answers, and the longer repair of an
// answer of 200 sentences against a text of 100.
#include "VelmoranKit/Engine/RefineChecks.hpp"
#include "VelmoranKit/Engine/RefineRepair.hpp"

#include <string>

#include <benchmark/benchmark.h>

namespace {

using namespace velmoran;
using Kind = Refinement::Kind;

// Appends sentence to an empty string the given number of times, so zero times gives an empty
// string; the English text's 57-character sentence repeated 26 times makes 1,482 characters.
std::string repeated(const std::string& sentence, std::size_t times) {
    std::string out;
    for (std::size_t n = 0; n < times; ++n) out += sentence;
    return out;
}

// About 1,500 characters each.
const std::string englishText = repeated("Can you send me the slides before the 3pm call tomorrow? ", 26);
// 80 characters per sentence, repeated 19 times, makes 1,520 characters.
const std::string englishAnswer =
    repeated("Could you please send me the slides before our 3pm call tomorrow? Thanks a lot! ", 19);
// The repeat counts target characters, not bytes: each Hangul syllable is three UTF-8 bytes, so
// this 41-character sentence repeated 37 times (1,517 characters) is far longer in bytes.
const std::string koreanText = repeated("내일 오후 3시 회의 자료를 공유 폴더에 올려 두었으니 확인 부탁드려요. ", 37);
const std::string koreanAnswer = repeated("내일 오후 3시 회의 자료는 공유 폴더에 올려 두었어요. 확인해 주시면 감사하겠어요! ", 32);

// text, whole and draft all hold the same text and only one language is listed, so a single value
// serves both mend and the checks.
RefineGiven given(Kind kind, const std::string& text, const char* language) {
    RefineGiven g;
    g.kind = kind;
    g.text = text;
    g.whole = text;
    g.draft = text;
    g.language = language;
    g.languages = {language};
    g.tone = KoreanTone::yo;
    return g;
}

void mendAndCheck(benchmark::State& state, Kind kind, const std::string& text, const std::string& answer,
                  const char* language) {
    // Building the request outside the loop leaves only mend and problems inside the timed region.
    const RefineGiven g = given(kind, text, language);
    for (auto _ : state) {
        const std::string mended = RefineRepair::mend(answer, g);
        // The checks read the mended answer, so each iteration times both steps together, and
        // DoNotOptimize keeps the problems result from being discarded.
        benchmark::DoNotOptimize(RefineChecks::problems(mended, g));
    }
}

void registerAll() {
    // Registers two benchmarks for each kind in allCases, named from rawValue, such as
    // "mendAndCheckKorean/" followed by the kind's raw value.
    for (const Kind kind : RefinementKinds::allCases) {
        const std::string name(rawValue(kind));
        // kind is captured by value because the loop variable is gone by the time the benchmark
        // runs.
        benchmark::RegisterBenchmark(("mendAndCheckEnglish/" + name).c_str(), [kind](benchmark::State& state) {
            mendAndCheck(state, kind, englishText, englishAnswer, "en");
        })->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("mendAndCheckKorean/" + name).c_str(), [kind](benchmark::State& state) {
            mendAndCheck(state, kind, koreanText, koreanAnswer, "ko");
        })->Unit(benchmark::kMillisecond);
    }
}

// The comma operator calls registerAll while this namespace-scope variable is initialized, so
// registration needs no call from main; the 0 only gives the variable a value.
const int registered = (registerAll(), 0);

void longerOfManySentences(benchmark::State& state) {
    std::string text;
    // The text has 100 sentences; the answer gets two per item, 200 in all, with each item number
    // appearing in both.
    for (int i = 0; i < 100; ++i) text += "Please check item " + std::to_string(i) + " on the list. ";
    std::string answer;
    for (int i = 0; i < 100; ++i) {
        answer += "Could you please check item " + std::to_string(i) + " on the list for me? ";
        answer += "It would really help the whole team a great deal this week. ";
    }
    // The answer and the request are built before the loop, so only longer is timed.
    const RefineGiven g = given(Kind::longer, text, "en");
    for (auto _ : state) benchmark::DoNotOptimize(RefineRepair::longer(answer, g));
}
BENCHMARK(longerOfManySentences)->Unit(benchmark::kMillisecond);

}  // namespace
