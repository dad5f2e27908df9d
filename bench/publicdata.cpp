// The public-data readers over short requests that are none of theirs, per
// request, and the summary of a long introduction.
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "Platform/Foundation/Calendar.hpp"
#include "VelmoranKit/Find/RouteAsk.hpp"
#include "VelmoranKit/Find/WeatherAsk.hpp"
#include "VelmoranKit/Find/WikipediaFinder.hpp"

namespace {

using namespace velmoran;

const platform::Calendar seoul{"gregorian", "Asia/Seoul", "en_US_POSIX"};
const platform::Date now = platform::Date::fromUnix(1767573000.0);

const std::vector<std::string>& requests() {
    static const std::vector<std::string> list = [] {
        const std::vector<std::string> kinds = {"make this sound more polite", "translate to korean please",
                                                "fix the typos", "reply that I'll be late", "요약해줘",
                                                "丁寧にして", "what time is the meeting tomorrow"};
        std::vector<std::string> out;
        for (std::size_t i = 0; i < 1000; ++i) out.push_back(kinds[i % kinds.size()]);
        return out;
    }();
    return list;
}

void route(benchmark::State& state) {
    for (auto _ : state) {
        for (const auto& r : requests()) benchmark::DoNotOptimize(RouteAsk::read(r));
    }
    state.SetItemsProcessed(static_cast<long long>(state.iterations() * requests().size()));
}
BENCHMARK(route)->Unit(benchmark::kMicrosecond);

void weather(benchmark::State& state) {
    for (auto _ : state) {
        for (const auto& r : requests()) benchmark::DoNotOptimize(WeatherAsk::read(r, now, seoul));
    }
    state.SetItemsProcessed(static_cast<long long>(state.iterations() * requests().size()));
}
BENCHMARK(weather)->Unit(benchmark::kMicrosecond);

void wikipedia(benchmark::State& state) {
    for (auto _ : state) {
        for (const auto& r : requests()) benchmark::DoNotOptimize(WikipediaFinder::read(r));
    }
    state.SetItemsProcessed(static_cast<long long>(state.iterations() * requests().size()));
}
BENCHMARK(wikipedia)->Unit(benchmark::kMicrosecond);

void sentences(benchmark::State& state) {
    std::string extract;
    while (extract.size() < 10'000) extract += "The city lies on the river. It was founded long ago by Mr. Kim. ";
    for (auto _ : state) benchmark::DoNotOptimize(WikipediaFinder::sentences(extract, 3));
}
BENCHMARK(sentences);

}  // namespace
