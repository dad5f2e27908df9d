// The converter, per call: the time-zone look-up over every identifier,
// written currency amounts, unit words, the request reader over ordinary
// chat and over conversion requests, money marking with its alternations
// assembled once and at every call, and spelling correction.
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "Platform/Foundation/Calendar.hpp"
#include "Platform/Foundation/Locale.hpp"
#include "VelmoranKit/Find/Conversion.hpp"
#include "VelmoranKit/Find/ConvertAsk.hpp"
#include "VelmoranKit/Find/ConvertWords.hpp"
#include "VelmoranKit/Find/Currency.hpp"
#include "VelmoranKit/Find/Marked.hpp"
#include "VelmoranKit/Find/Measure.hpp"
#include "VelmoranKit/Find/Zone.hpp"

namespace {

using namespace velmoran;

void zoneCity(benchmark::State& state, const std::string& word) {
    (void)Zone::city(word);  // the identifier list is read once
    for (auto _ : state) benchmark::DoNotOptimize(Zone::city(word));
}
// A word with no zone, beside "new york" below.
BENCHMARK_CAPTURE(zoneCity, no_zone, std::string("marmalade"));
BENCHMARK_CAPTURE(zoneCity, new_york, std::string("new york"));

void currencyWritten(benchmark::State& state) {
    // The USD currency is dereferenced unchecked, so ofCode must know that code.
    const Currency& dollar = *Currency::ofCode("USD");
    double amount = 1234.5;
    for (auto _ : state) {
        benchmark::DoNotOptimize(dollar.written(amount, "en", false));
        // Adds a cent per call, so each call formats a different amount.
        amount += 0.01;
    }
}
BENCHMARK(currencyWritten);

void measureNamed(benchmark::State& state, const std::string& word) {
    // Each call gets the same word. The case names label the words and are not checked here.
    for (auto _ : state) benchmark::DoNotOptimize(Measure::named(word));
}
BENCHMARK_CAPTURE(measureNamed, last_row, std::string("litres per 100 km"));
BENCHMARK_CAPTURE(measureNamed, several, std::string("킬로"));
BENCHMARK_CAPTURE(measureNamed, none, std::string("marmalade"));

const platform::Locale us{"en_US"};
const platform::Calendar seoul{"gregorian", "Asia/Seoul", "en_US_POSIX"};
// A fixed locale, calendar and Unix instant make every request read against the same moment and
// zone, so runs can be compared.
const platform::Date now = platform::Date::fromUnix(1767573000.0);

// 1,000 sentences made of a few of each kind, repeated.
std::vector<std::string> thousand(const std::vector<std::string>& kinds) {
    std::vector<std::string> out;
    // i % kinds.size() repeats the kinds in order. The five chat sentences appear 200 times each,
    // the eight requests 125 each.
    for (std::size_t i = 0; i < 1000; ++i) out.push_back(kinds[i % kinds.size()]);
    return out;
}

void read(benchmark::State& state, const std::vector<std::string>& requests) {
    for (auto _ : state) {
        // The read is given the fixed instant, the Seoul calendar, the en_US locale and "en" for
        // every request.
        for (const auto& r : requests) benchmark::DoNotOptimize(ConvertAsk::read(r, now, seoul, us, "en"));
    }
    // Items are the 1,000 requests read per iteration, so items per second compare ordinary chat
    // with conversion requests directly.
    state.SetItemsProcessed(static_cast<long long>(state.iterations() * requests.size()));
}
BENCHMARK_CAPTURE(read, chat, thousand({"see you at the meeting tomorrow, thanks for the notes",
                                        "I think we should move the launch to next week",
                                        "could you send me the slides before lunch?",
                                        "오늘 회의 자료 다시 보내줄 수 있어?", "了解しました、また後で連絡します"}))
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(read, requests, thousand({"100 dollars in euros", "15% tip on $80 split 4 ways", "170 cm",
                                            "3pm in Tokyo", "3주 후", "5만원은 달러로 얼마야", "2^10 =",
                                            "days until december 25"}))
    ->Unit(benchmark::kMicrosecond);

void markMoney(benchmark::State& state, bool assembleEachCall) {
    const std::string text = "the ticket is $50, the hotel 120 euros and the taxi 3만원";
    for (auto _ : state) {
        // A fresh Marked each iteration, because markMoney writes its marks into it.
        Marked marked{text, {}};
        if (assembleEachCall) {
            // Passes patterns assembled anew in every iteration. The gap to the other case is the
            // cost of assembling them.
            ConvertAsk::markMoney(marked, us, MarkPatterns::assemble());
        } else {
            // The overload without patterns, used as the assembled-once case.
            ConvertAsk::markMoney(marked, us);
        }
        benchmark::DoNotOptimize(marked);
    }
}
BENCHMARK_CAPTURE(markMoney, assembled_once, false);
BENCHMARK_CAPTURE(markMoney, assembled_each_call, true);

void fixed(benchmark::State& state) {
    // Misspells both currency names and the unit, so the correction has several words to fix in
    // one request.
    const std::string request = "100 dolars in eurso and 5 kilometrs";
    for (auto _ : state) benchmark::DoNotOptimize(ConvertWords::fixed(request));
}
BENCHMARK(fixed);

}  // namespace
