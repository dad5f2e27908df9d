// Local reckoning and the reading of request times, per call on short
// requests as the planner sends them: each runs before any model is asked.
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "Platform/Foundation/Calendar.hpp"
#include "Platform/Foundation/Date.hpp"
#include "VelmoranKit/Text/Reckon.hpp"
#include "VelmoranKit/Text/When.hpp"

namespace {

using namespace velmoran;

const platform::Calendar seoul{"gregorian", "Asia/Seoul", "en_US_POSIX"};
// Monday 5 January 2026, 9:30 in Seoul.
const platform::Date now = platform::Date::fromUnix(1767573000.0);

void answer(benchmark::State& state, const std::string& request) {
    for (auto _ : state) benchmark::DoNotOptimize(Reckon::answer(request, now, seoul));
}

void parse(benchmark::State& state, const std::string& request) {
    for (auto _ : state) benchmark::DoNotOptimize(When::parse(request, now, seoul));
}

BENCHMARK_CAPTURE(answer, split_korean, std::string("30000원을 4명이서 나누면"));
BENCHMARK_CAPTURE(answer, percent, std::string("18% tip on 45.50"));
BENCHMARK_CAPTURE(answer, units, std::string("10 km to miles"));
BENCHMARK_CAPTURE(answer, sum, std::string("(15+5)/4"));
BENCHMARK_CAPTURE(answer, time_in_place, std::string("what time is it in london"));
BENCHMARK_CAPTURE(answer, days_until, std::string("크리스마스까지 며칠 남았어"));
BENCHMARK_CAPTURE(answer, no_answer_english, std::string("write a short note to the team about friday"));
BENCHMARK_CAPTURE(answer, no_answer_korean, std::string("팀에게 금요일 회의 안내 메일 써줘"));

BENCHMARK_CAPTURE(parse, english, std::string("lunch with sam tomorrow at 12:30"));
BENCHMARK_CAPTURE(parse, korean, std::string("다음 주 화요일 오후 2시 반에 회의"));
BENCHMARK_CAPTURE(parse, stretch, std::string("free between 2 and 4 on friday?"));
BENCHMARK_CAPTURE(parse, japanese, std::string("来週の火曜日の午後3時"));
BENCHMARK_CAPTURE(parse, relative, std::string("in 2 hours"));

}  // namespace
