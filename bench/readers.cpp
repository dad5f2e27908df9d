// The order and event readers per request over 1,000 mixed Korean and English
// short requests, and place mentions in a 4,000-character message.
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "VelmoranKit/Doing/DoingGrammar.hpp"
#include "VelmoranKit/Doing/EventReader.hpp"
#include "VelmoranKit/Find/PlaceMention.hpp"

namespace {

using namespace velmoran;

const platform::Calendar seoul{"gregorian", "Asia/Seoul", "ko_KR"};
// Tuesday 12 May 2026, 09:00 in Seoul.
const platform::Date now = platform::Date::fromUnix(1778544000.0);

std::vector<std::string> requests() {
    const char* shapes[] = {
        "내일 3시 치과 캘린더에 추가해줘", "금요일 7시 강남에서 민수랑 저녁", "우유 사라고 내일 아침에 알려줘",
        "remind me to call mom tomorrow", "Add dentist Friday at 3pm to my calendar",
        "lunch with Mina tomorrow at noon", "할 일: 보고서 제출", "how was your weekend?",
        "schedule a team meeting tomorrow at 10am", "민수한테 내일 회의 있다고 전해줘",
    };
    std::vector<std::string> out;
    for (int i = 0; i < 1000; ++i) out.push_back(std::string(shapes[i % 10]) + (i % 3 ? "" : " " + std::to_string(i % 60)));
    return out;
}

void BM_DoingGrammarEvent(benchmark::State& state) {
    const auto texts = requests();
    for (auto _ : state)
        for (const auto& text : texts) benchmark::DoNotOptimize(DoingGrammar::event(text));
    state.SetItemsProcessed(state.iterations() * static_cast<long long>(texts.size()));
}
BENCHMARK(BM_DoingGrammarEvent)->Unit(benchmark::kMillisecond);

void BM_DoingGrammarReminder(benchmark::State& state) {
    const auto texts = requests();
    for (auto _ : state)
        for (const auto& text : texts) benchmark::DoNotOptimize(DoingGrammar::reminder(text));
    state.SetItemsProcessed(state.iterations() * static_cast<long long>(texts.size()));
}
BENCHMARK(BM_DoingGrammarReminder)->Unit(benchmark::kMillisecond);

void BM_EventReaderRead(benchmark::State& state) {
    const auto texts = requests();
    for (auto _ : state)
        for (const auto& text : texts) benchmark::DoNotOptimize(EventReader::read(text, now, seoul, "ko"));
    state.SetItemsProcessed(state.iterations() * static_cast<long long>(texts.size()));
}
BENCHMARK(BM_EventReaderRead)->Unit(benchmark::kMillisecond);

void BM_PlaceMentionLongMessage(benchmark::State& state) {
    std::string message = "we could meet at";
    while (message.size() < 4000) message += " Grand Central Station and then 내일 카페에서 커피";
    const std::vector<SavedPlace> none;
    for (auto _ : state) benchmark::DoNotOptimize(PlaceMention::find(message, none));
}
BENCHMARK(BM_PlaceMentionLongMessage)->Unit(benchmark::kMicrosecond);

}  // namespace
