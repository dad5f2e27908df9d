// The regex cache against a bare ICU matcher on the same compiled pattern and
// text: the difference is what the cache costs per call (one lock and map
// lookup, one UTF-8 to UTF-16 conversion, a fresh matcher, UTF-8 groups).
#include "VelmoranKit/Text/Find.hpp"

#include <memory>
#include <string>

#include <benchmark/benchmark.h>
#include <unicode/regex.h>
#include <unicode/unistr.h>

namespace {

using namespace velmoran;

// A word-table alternation as the date and wording rules build them, framed
// by the kit's Latin "\b" (bounded) or by nothing (plain). Both forms are
// tried at every position, so the engine's own work dominates; the overhead
// of the cache is the Find/Bare difference.
std::string wordAlternation(bool bounded) {
    {
        const char* words[] = {"today",     "tonight",  "tomorrow", "yesterday", "monday",   "tuesday",  "wednesday",
                               "thursday",  "friday",   "saturday", "sunday",    "weekend",  "morning",  "evening",
                               "afternoon", "noon",     "midnight", "january",   "february", "march",    "april",
                               "june",      "july",     "august",   "september", "october",  "november", "december",
                               "오늘",      "내일",     "모레",     "어제",      "주말",     "아침",     "저녁",
                               "점심",      "새벽",     "월요일",   "화요일",    "수요일",   "목요일",   "금요일"};
        std::string p = bounded ? "\\b(?:" : "(?:";
        bool firstWord = true;
        for (const char* w : words) {
            if (!firstWord) p += '|';
            p += w;
            firstWord = false;
        }
        return p + ")(?: (at|around) (\\d{1,2}))?" + (bounded ? "\\b" : "");
    }
}

const std::string& wordPattern(int64_t bounded) {
    static const std::string plain = wordAlternation(false);
    static const std::string withBoundary = wordAlternation(true);
    return bounded != 0 ? withBoundary : plain;
}

// ~200 characters with two matches near the end.
const std::string& shortText() {
    static const std::string text =
        "Could you please write a short and friendly note to the team about the project review, thank them for the "
        "work on the release and say that we meet again on Friday at 10 and after lunch 내일 오후에 보자.";
    return text;
}

// ~4 KB: the short text's prose repeated, matches only in the last copy.
const std::string& longText() {
    static const std::string text = [] {
        std::string filler =
            "Could you please write a short and friendly note to the team about the project review, thank them "
            "for the work on the release and remind everyone of the open questions. ";
        std::string t;
        while (t.size() < 4000) t += filler;
        return t + shortText();
    }();
    return text;
}

const std::string& textFor(int which) { return which == 0 ? shortText() : longText(); }

void FindHas(benchmark::State& state) {
    const std::string& text = textFor(static_cast<int>(state.range(0)));
    const std::string& pattern = wordPattern(state.range(1));
    Find::cached(pattern);
    for (auto _ : state) benchmark::DoNotOptimize(Find::has(pattern, text));
}

void BareHas(benchmark::State& state) {
    const std::string& text = textFor(static_cast<int>(state.range(0)));
    const std::string& pattern = wordPattern(state.range(1));
    const auto compiled = Find::cached(pattern);
    const icu::UnicodeString input = icu::UnicodeString::fromUTF8(text);
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::RegexMatcher> m(compiled->matcher(input, status));
    for (auto _ : state) {
        m->reset();
        benchmark::DoNotOptimize(m->find());
    }
}

void FindAll(benchmark::State& state) {
    const std::string& text = textFor(static_cast<int>(state.range(0)));
    const std::string& pattern = wordPattern(state.range(1));
    Find::cached(pattern);
    for (auto _ : state) benchmark::DoNotOptimize(Find::all(pattern, text));
}

void BareAll(benchmark::State& state) {
    const std::string& text = textFor(static_cast<int>(state.range(0)));
    const std::string& pattern = wordPattern(state.range(1));
    const auto compiled = Find::cached(pattern);
    const icu::UnicodeString input = icu::UnicodeString::fromUTF8(text);
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::RegexMatcher> m(compiled->matcher(input, status));
    for (auto _ : state) {
        m->reset();
        int32_t groups = 0;
        while (m->find()) {
            for (int32_t g = 0; g <= m->groupCount(); ++g) {
                UErrorCode s = U_ZERO_ERROR;
                groups += m->start(g, s) >= 0 ? 1 : 0;
            }
        }
        benchmark::DoNotOptimize(groups);
    }
}

// The cost of the lookup alone, warm.
void FindCachedHit(benchmark::State& state) {
    const std::string& pattern = wordPattern(1);
    Find::cached(pattern);
    for (auto _ : state) benchmark::DoNotOptimize(Find::cached(pattern));
}

}  // namespace

BENCHMARK(FindHas)->ArgsProduct({{0, 1}, {0, 1}})->ArgNames({"long", "bounded"});
BENCHMARK(BareHas)->ArgsProduct({{0, 1}, {0, 1}})->ArgNames({"long", "bounded"});
BENCHMARK(FindAll)->ArgsProduct({{0, 1}, {0, 1}})->ArgNames({"long", "bounded"});
BENCHMARK(BareAll)->ArgsProduct({{0, 1}, {0, 1}})->ArgNames({"long", "bounded"});
BENCHMARK(FindCachedHit);
BENCHMARK(FindCachedHit)->Threads(4);
