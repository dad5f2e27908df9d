// Calendar rules per call: which of 2,000 events a four-word request points
// to, and a meeting offer over 500 busy intervals across seven days.
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "VelmoranKit/Engine/FreeTime.hpp"
#include "VelmoranKit/Find/Events.hpp"

namespace {

using namespace velmoran;

// Same calendar and clock as the date benchmarks, so "now" places every event in New York time.
const platform::Calendar newYork{"gregorian", "America/New_York", "en_US"};
// Wednesday 4 March 2026, 10:00 in New York.
const platform::Date now = platform::Date::fromUnix(1772636400.0);

// Makes 2,000 back-to-back events, each half an hour long, starting at now and spaced 1,800 s
// apart, so none of them overlap. Titles join two words and the index: i = 15 gives "Hiring review
// 15". Every third event has a room as its location.
std::vector<CalendarEvent> manyEvents() {
    const char* words[] = {"Budget", "review", "Design", "sync", "Lunch", "Hiring", "Roadmap", "Launch", "회의", "점심"};
    std::vector<CalendarEvent> events;
    for (int i = 0; i < 2000; ++i) {
        CalendarEvent event;
        event.title = std::string(words[i % 10]) + " " + words[(i / 10) % 10] + " " + std::to_string(i);
        event.start = now.adding(i * 1800.0);
        event.end = event.start.adding(1800);
        event.location = i % 3 == 0 ? "Room " + std::to_string(i) : "";
        events.push_back(std::move(event));
    }
    return events;
}

void BM_EventsMatching(benchmark::State& state) {
    const auto events = manyEvents();
    for (auto _ : state) {
        // All 2,000 events are searched in each round with the same request, so the time is one
        // full match over the list.
        auto matched = Events::matching("budget review with hiring team", events, newYork, now);
        benchmark::DoNotOptimize(matched);
    }
}
BENCHMARK(BM_EventsMatching)->Unit(benchmark::kMillisecond);

void BM_FreeTimeOffer(benchmark::State& state) {
    std::vector<DateInterval> busy;
    // Unsorted, overlapping meetings over seven days.
    for (int i = 0; i < 500; ++i) {
        // 7919 modulo 336 spreads the starts over the 336 half-hour slots of seven days: i = 1
        // gives 7919 % 336 = 191, a start 343,800 s after now. Each meeting lasts 45 minutes,
        // longer than a slot, and 500 starts over 336 slots repeat some, which gives the overlaps.
        const double start = ((i * 7919) % (7 * 48)) * 1800.0;
        busy.emplace_back(now.adding(start), now.adding(start + 2700));
    }
    When when;
    // Seven days, each ten hours before now plus a whole number of days.
    for (int day = 0; day < 7; ++day) when.days.push_back(now.adding(day * 86400.0 - 36000));
    for (auto _ : state) {
        auto offer = FreeTime::offer(when, busy, now, newYork, 2);
        benchmark::DoNotOptimize(offer);
    }
}
BENCHMARK(BM_FreeTimeOffer)->Unit(benchmark::kMicrosecond);

}  // namespace
