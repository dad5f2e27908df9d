// The facts a reply gathers, read from 1,000 mixed notes and messages; the
// event picker choosing among 2,000 events; the app question reader over
// 1,000 questions. Items per second is calls per second.
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

#include "VelmoranKit/Engine/AppAsks.hpp"
#include "VelmoranKit/Engine/Gathering.hpp"

namespace {

using namespace velmoran;

// The calendar and the fixed instant below are shared by the event and app-question benchmarks, so
// every call reads relative times against the same zone, locale and clock.
const platform::Calendar seoul{"gregorian", "Asia/Seoul", "ko_KR"};
// Wednesday 16 December 2026, 10:00 in Seoul.
const platform::Date now = platform::Date::fromUnix(1797382800.0);

// Builds 1,000 note and message pairs by cycling the ten shapes; a null message becomes
// std::nullopt, so three of the ten shapes have no message.
std::vector<std::pair<std::string, std::optional<std::string>>> notes() {
    const std::pair<const char*, const char*> shapes[] = {
        {"상태 알려줘", "ABC-12 is blocked"},
        {"노션에 있는 3분기 로드맵 문서 보고 답장", nullptr},
        {"김민수 과장님 전화번호 알려줘", "번호 좀 주세요"},
        {"빈 시간 두 개 제안해줘", "언제 괜찮으세요?"},
        {"강남역 스타벅스 주소 보내줘", nullptr},
        {"미팅 몇 시였지?", "내일 봬요"},
        {"check the status of ABC-3 and the meeting time", "hey"},
        {"todo 마감 확인", nullptr},
        {"링크", "join link?"},
        {"고마워요 내일 봬요", "thanks!"},
    };
    std::vector<std::pair<std::string, std::optional<std::string>>> out;
    for (int i = 0; i < 1000; ++i) {
        const auto& [n, m] = shapes[i % 10];
        // Only items whose index is divisible by three get a numeric suffix, i % 50: index 0 gets
        // " 0", index 51 gets " 1", index 52 gets none.
        out.emplace_back(std::string(n) + (i % 3 ? "" : " " + std::to_string(i % 50)),
                         m ? std::optional<std::string>(m) : std::nullopt);
    }
    return out;
}

void BM_GatheringAsks(benchmark::State& state) {
    // The texts are built before the timed loop, so only Gathering::asks is measured.
    const auto texts = notes();
    // The std::less<> comparator makes the set transparent, so it can be searched with other
    // string types without building a std::string.
    const std::set<std::string, std::less<>> apps{"linear", "jira", "notion", "confluence"};
    for (auto _ : state)
        for (const auto& [n, m] : texts) benchmark::DoNotOptimize(Gathering::asks(n, m, std::nullopt, apps));
    // One loop pass is 1,000 calls, so items are iterations times the text count.
    state.SetItemsProcessed(state.iterations() * static_cast<long long>(texts.size()));
}
BENCHMARK(BM_GatheringAsks)->Unit(benchmark::kMillisecond);

void BM_GatheringEvent(benchmark::State& state) {
    std::vector<CalendarEvent> events;
    for (int i = 0; i < 2000; ++i) {
        // Starts spread over 14 days and 9 hours from now: event 20 starts 6 days and 2 hours
        // later, and each lasts 1,800 seconds. Only every fourth event, index divisible by 4, gets
        // a non-empty "Room i" string.
        const platform::Date start = now.adding((i % 14) * 86400.0 + (i % 9) * 3600.0);
        events.push_back(CalendarEvent{"Project sync " + std::to_string(i), start, start.adding(1800), false,
                                       i % 4 ? "" : "Room " + std::to_string(i), std::nullopt});
    }
    const std::optional<std::string> message("see you there");
    for (auto _ : state)
        benchmark::DoNotOptimize(Gathering::event(events, "project sync 1234 몇 시였지", message, {Gathering::EventWant::time}, now, seoul));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GatheringEvent)->Unit(benchmark::kMillisecond);

void BM_AppAsksRead(benchmark::State& state) {
    const std::pair<const char*, const char*> shapes[] = {
        {"ABC-123 상태 뭐야", "linear"},
        {"what's the due date of ABC-123", "jira"},
        {"아까 그 노션 페이지 링크 뭐더라?", "notion"},
        {"내 pr 리뷰 요청 뭐 있지", "github"},
        {"my open github prs", "github"},
        {"리니어 내 이슈 뭐 있지", "linear"},
        {"민수가 슬랙에 올린 링크 뭐였지?", "slack"},
        {"slack anna's budget link", "slack"},
        {"what's on my todoist", "todoist"},
        {"투두이스트 내일 할 일 뭐 있지", "todoist"},
    };
    std::vector<std::pair<std::string, std::string>> questions;
    // Cycling the ten shapes gives 100 copies of each question and app pair.
    for (int i = 0; i < 1000; ++i) questions.emplace_back(shapes[i % 10].first, shapes[i % 10].second);
    for (auto _ : state)
        for (const auto& [q, app] : questions) benchmark::DoNotOptimize(AppAsks::read(q, app, now, seoul));
    state.SetItemsProcessed(state.iterations() * static_cast<long long>(questions.size()));
}
BENCHMARK(BM_AppAsksRead)->Unit(benchmark::kMillisecond);

}  // namespace
