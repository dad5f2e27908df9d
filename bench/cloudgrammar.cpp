// The question grammar over questions of every tool family and over
// sentences that are no look-up at all (which try every reader), English and
// Korean: each read is a handful of cached pattern matches.
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "VelmoranKit/Cloud/CloudGrammar.hpp"

namespace {

using namespace velmoran;

const std::vector<std::string> lookUps{
    "100 dollars in won",         "3만원 달러로",          "비트코인 시세 알려줘",      "price of eth",
    "서울 내일 날씨",             "what's the weather in Paris tomorrow", "AAPL stock",
    "애플 주가",                  "KE 17 도착",            "lakers nba scores",         "영화 기생충 정보",
    "search the web for best ramen in tokyo",             "who is Ada Lovelace",       "세종대왕 누구야",
};

const std::vector<std::string> others{
    "thanks for the note, see you tomorrow",
    "내일 회의 시간 좀 알려줘",
    "can you make this sound friendlier please",
    "이 문장 더 공손하게 바꿔줘",
};

void readAll(benchmark::State& state, const std::vector<std::string>& questions) {
    for (const auto& q : questions) CloudGrammar::read(q);  // compile the patterns once
    for (auto _ : state)
        for (const auto& q : questions) benchmark::DoNotOptimize(CloudGrammar::read(q));
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(questions.size()));
}

void CloudGrammarReadLookUps(benchmark::State& state) { readAll(state, lookUps); }
void CloudGrammarReadOthers(benchmark::State& state) { readAll(state, others); }

BENCHMARK(CloudGrammarReadLookUps);
BENCHMARK(CloudGrammarReadOthers);

}  // namespace
