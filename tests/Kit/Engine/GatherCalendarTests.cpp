// The facts of the user's calendar: the event a text speaks of and the
// user's free time.
#include <chrono>
#include <future>
#include <stdexcept>

#include <gtest/gtest.h>

#include "../../support/ToolDoubles.hpp"
#include "GatheringDoubles.hpp"
#include "Platform/Simulation/ScriptedMapService.hpp"
#include "VelmoranKit/Engine/EngineError.hpp"
#include "VelmoranKit/Find/AppleMaps.hpp"
#include "VelmoranKit/Text/Find.hpp"
#include "VelmoranKit/Text/Say.hpp"
#include "tests/support/Refusals.hpp"
#include "tests/support/Waiting.hpp"

namespace velmoran {
namespace {

using E = Gathering::EventWant;
using testing::MemoryCalendar;

constexpr double hour = 3600;
constexpr double day = 86400;
// 00:00 on Tuesday 10 March 2026 in Seoul.
const platform::Date midnight = platform::Date{794797200.0 - 10 * hour};

// at(days, hours) counts seconds from midnight, so at(1, 14.5) is 24 + 14.5 = 38.5 hours later,
// which is 14:30 on Wednesday 11 March.
platform::Date at(double days, double hours) { return midnight.adding(days * day + hours * hour); }

// Only the title, start and end are set, and the end is the start plus the given hours. So
// meeting("X", at(0, 15)) runs from 15:00 to 16:00 today, with no place and no link.
CalendarEvent meeting(std::string title, platform::Date start, double hours = 1) {
    CalendarEvent event;
    event.title = std::move(title);
    event.start = start;
    event.end = start.adding(hours * hour);
    return event;
}

using testing::expectRefused;

// Each put pattern, and each fact's wrong pattern where one is set, must give a non-null
// Find::cached result. The failure message prints the pattern that did not.
void expectCompiles(const Gathering::Found& found) {
    for (const auto& put : found.puts) EXPECT_NE(Find::cached(put.pattern), nullptr) << put.pattern;
    for (const auto& fact : found.facts) {
        if (fact.wrong) {
            EXPECT_NE(Find::cached(*fact.wrong), nullptr) << *fact.wrong;
        }
    }
}

// Events as they are kept, links included, and busy times.
class PlainCalendar : public CalendarSource, public EventsSource {
public:
    // One object serves as both the calendar source and the events source, so a runner given it
    // for both sees the same data.
    PlainCalendar(std::vector<CalendarEvent> events, std::vector<DateInterval> busy)
        : events_(std::move(events)), busy_(std::move(busy)) {}
    // The range and the stop token are ignored here: every stored busy interval is returned
    // unchanged.
    std::vector<DateInterval> busy(platform::Date, platform::Date, std::stop_token) override { return busy_; }
    // Only events that overlap the half-open range are kept, in stored order. An event ending
    // exactly at from, or starting exactly at to, is left out.
    std::vector<CalendarEvent> events(platform::Date from, platform::Date to, std::stop_token) override {
        std::vector<CalendarEvent> out;
        for (const auto& event : events_)
            if (event.end > from && event.start < to) out.push_back(event);
        return out;
    }

private:
    std::vector<CalendarEvent> events_;
    std::vector<DateInterval> busy_;
};

// The runner's clock defaults to Tuesday morning, and the calendar and events fields both get the
// one PlainCalendar.
Runner withCalendar(std::vector<CalendarEvent> events, std::vector<DateInterval> busy = {},
                    platform::Date now = testing::tuesdayMorning()) {
    Runner runner = testing::runnerAt(now);
    auto calendar = std::make_shared<PlainCalendar>(std::move(events), std::move(busy));
    runner.tools.calendar = calendar;
    runner.tools.events = calendar;
    return runner;
}

// --- events

TEST(EventFacts, englishLineFactsAndPuts) {
    // The notes below say 3:30 while the event starts at 15:00 sharp. That mismatch is what
    // produces a wrong pattern on the start fact.
    CalendarEvent sync = meeting("Weekly sync - Design", at(0, 15));
    sync.location = "본관 3층 대회의실 A";
    sync.link = "https://zoom.us/j/1";
    const Runner runner = withCalendar({sync});
    Gathering::Found found;
    testing::Emitted emitted;
    // The four wants come back as four facts in the order asked. The false before found selects
    // English wording, as the Korean cases pass true.
    runner.event({E::time, E::end, E::place, E::link}, "weekly sync 3시 30분 맞지? 몇 시였지", std::nullopt, false, found,
                 {emitted.emit(), {}});

    EXPECT_EQ(found.lines, (std::vector<std::string>{
                               "Today Tuesday (Mar 10) 3 PM–4 PM “Weekly sync - Design”, at 본관 3층 대회의실 A, link "
                               "https://zoom.us/j/1"}));
    ASSERT_EQ(found.facts.size(), 4u);
    EXPECT_EQ(found.facts[0].said, "3 PM");
    // The before list holds shortened forms of the title "Weekly sync - Design": the part before
    // the dash, then its first word.
    EXPECT_EQ(found.facts[0].before, (std::vector<std::string>{"Weekly sync", "Weekly"}));
    ASSERT_TRUE(found.facts[0].wrong);
    // The start written with the notes' minutes instead of on the hour.
    EXPECT_TRUE(Find::has(*found.facts[0].wrong, "3시 30분에 만나요"));
    EXPECT_TRUE(Find::has(*found.facts[0].wrong, "at 15:30"));
    EXPECT_FALSE(Find::has(*found.facts[0].wrong, "3시에 만나요"));
    EXPECT_EQ(found.facts[1].said, "4 PM");
    // The place fact accepts the whole location or just its first word.
    EXPECT_EQ(found.facts[2].ways, (std::vector<std::string>{"본관 3층 대회의실 A", "본관"}));
    EXPECT_EQ(found.facts[3].said, "https://zoom.us/j/1");

    // The puts follow the wants: two for the start, the title, the end, two for the place and one
    // for the link. Only the first put replaces the text it matches.
    ASSERT_EQ(found.puts.size(), 7u);
    EXPECT_EQ(found.puts[0].value, "(3 PM start)");
    EXPECT_TRUE(found.puts[0].replaces);
    EXPECT_EQ(found.puts[1].value, "3 PM–4 PM");
    EXPECT_EQ(found.puts[2].value, "Weekly sync");  // the event itself
    EXPECT_EQ(found.puts[3].value, "4 PM");
    EXPECT_EQ(found.puts[4].value, "본관 3층 대회의실 A");
    EXPECT_EQ(found.puts[5].value, "(본관 3층 대회의실 A)");
    EXPECT_EQ(found.puts[6].value, "https://zoom.us/j/1");
    expectCompiles(found);
    // A successful gather emits exactly one working step and one done step for the calendar.
    EXPECT_EQ(emitted.steps(), (std::vector<std::string>{"working calendar Checking your calendar",
                                                         "done calendar Checked your calendar"}));
}

TEST(EventFacts, koreanLineAndTheDayWords) {
    struct Case {
        double days;
        std::string prefix;
    };
    // Offsets 0 and 1 put 오늘 or 내일 before the weekday from Say::day. Three days ahead gets the
    // weekday alone.
    for (const Case& c : {Case{0, "오늘 "}, Case{1, "내일 "}, Case{3, ""}}) {
        const Runner runner = withCalendar({meeting("디자인 리뷰", at(c.days, 14.5))});
        Gathering::Found found;
        testing::Emitted emitted;
        runner.event({E::time}, "디자인 리뷰 몇 시였지", std::nullopt, true, found, {emitted.emit(), {}});
        const std::string dayWord = Say::day(at(c.days, 14.5), true, testing::seoul());
        EXPECT_EQ(found.lines, (std::vector<std::string>{c.prefix + dayWord + " 오후 2시 반–오후 3시 반 “디자인 리뷰”"}));
        ASSERT_EQ(found.facts.size(), 1u);
        EXPECT_FALSE(found.facts[0].wrong);  // not on the hour
        // The start put says 2시 반 because the event starts at 14:30.
        EXPECT_EQ(found.puts[0].value, "(오후 2시 반 시작)");
    }
}

TEST(EventFacts, aNamedZoneAddsItsReadingAndMovesTheStartOnly) {
    const Runner runner = withCalendar({meeting("Vendor call", at(1, 15))});
    Gathering::Found found;
    testing::Emitted emitted;
    // The notes name London. London is nine hours behind Seoul in March, so the 15:00 start reads
    // as 6 AM there.
    runner.event({E::time, E::end}, "vendor call what time in London time?", std::nullopt, false, found, {emitted.emit(), {}});
    ASSERT_EQ(found.lines.size(), 1u);
    EXPECT_EQ(found.lines[0],
              "Tomorrow Wednesday (Mar 11) 3 PM–4 PM “Vendor call” (London time: Wednesday (Mar 11) 6 AM–7 AM)");
    EXPECT_EQ(found.facts[0].said, "6 AM");
    EXPECT_EQ(found.facts[1].said, "4 PM");  // the end stays in the calendar's zone
    // Only the start puts carry the London reading, each labelled with the zone. The last put
    // keeps the end in the calendar's own zone.
    EXPECT_EQ(found.puts[0].value, "(6 AM start (London time))");
    EXPECT_EQ(found.puts[1].value, "6 AM–7 AM (London time)");
    EXPECT_EQ(found.puts.back().value, "4 PM");
}

TEST(EventFacts, anEventsAddressIsASavedAContactsOrAMapPlace) {
    CalendarEvent standup = meeting("Standup", at(1, 10));
    Runner runner = withCalendar({standup});
    // The three cases below reach an address through three different sources: a saved place's
    // name, a contact's home address, and a map search answered by the scripted service.
    SavedPlace office{"A", SavedPlace::Kind::work, "Studio Hanbit", Place("Studio Hanbit", "서울 중구 한빛로 12")};
    runner.tools.saved = std::make_shared<testing::MemorySavedPlaces>(std::vector<SavedPlace>{office});
    testing::MemoryContact mina;
    mina.given = "Mina";
    mina.card.name = "Mina";
    mina.card.addresses = {{"home", "1 Home Rd, Springfield"}};
    runner.tools.contacts = std::make_shared<testing::MemoryContacts>(std::vector<testing::MemoryContact>{mina});
    auto service = std::make_shared<platform::ScriptedMapService>();
    platform::MapKit::MapItem cafe;
    cafe.name = "Blue Bottle Coffee Samcheong";
    cafe.latitude = 37.58;
    cafe.longitude = 126.98;
    cafe.fullAddress = "76 Bukchon-ro 5-gil, Jongno-gu, Seoul";
    cafe.regionCode = "KR";
    service->answer("Blue Bottle Coffee", {cafe});
    // setCurrent installs the scripted service for every later lookup. The null at the end of the
    // test removes it so it does not leak into other tests.
    platform::MapService::setCurrent(service);
    runner.tools.maps = std::make_shared<AppleMaps>();

    for (const auto& [location, address] : {std::pair{"Studio Hanbit", "서울 중구 한빛로 12"},
                                             std::pair{"Mina's house", "1 Home Rd"},
                                             std::pair{"Blue Bottle Coffee", "76 Bukchon-ro"}}) {
        CalendarEvent placed = standup;
        placed.location = location;
        auto calendar = std::make_shared<PlainCalendar>(std::vector<CalendarEvent>{placed}, std::vector<DateInterval>{});
        runner.tools.calendar = calendar;
        runner.tools.events = calendar;
        Gathering::Found found;
        testing::Emitted emitted;
        // The gatherer runs on its own thread. servedUntil is handed a check that polls the future
        // with a zero wait, so the check never blocks.
        auto gathered = std::async(std::launch::async, [&] {
            runner.event({E::address}, "standup address", std::nullopt, false, found, {emitted.emit(), {}});
        });
        EXPECT_TRUE(testing::servedUntil(
            [&] { return gathered.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
        // get() rethrows anything the gatherer threw on the other thread, so a failure there fails
        // this test.
        gathered.get();
        ASSERT_FALSE(found.lines.empty()) << location;
        // Only the telling part of each address is looked for, and only in the last line gathered.
        EXPECT_NE(found.lines.back().find(address), std::string::npos) << found.lines.back();
    }
    platform::MapService::setCurrent(nullptr);
}

TEST(EventFacts, refusals) {
    CalendarEvent bare = meeting("Standup", at(1, 10));
    struct Case {
        std::vector<E> wants;
        std::string sentence;
    };
    // With no location or link on the event, asking for that field refuses with its own sentence.
    for (const Case& c : {Case{{E::place}, "That event has no place on it."},
                          Case{{E::link}, "That event has no link."}}) {
        const Runner runner = withCalendar({bare});
        Gathering::Found found;
        testing::Emitted emitted;
        expectRefused([&] { runner.event(c.wants, "standup details", std::nullopt, false, found, {emitted.emit(), {}}); },
                      c.sentence);
    }

    // The place finder knows nothing of the place: refused, quoting the words.
    CalendarEvent placed = bare;
    placed.location = "본관 3층 대회의실 A";
    const Runner noMaps = withCalendar({placed});
    Gathering::Found found;
    testing::Emitted emitted;
    // The refusal quotes 본관, the location's first word, rather than the whole location string.
    expectRefused([&] { noMaps.event({E::address}, "standup 주소", std::nullopt, true, found, {emitted.emit(), {}}); },
                  "Apple Maps has no “본관”.");

    // No event: short notes or a look-it-up request refuse, others add nothing.
    const Runner empty = withCalendar({});
    // With no matching event, terse notes and an explicit request to check both refuse. A passing
    // mention (next case) adds no line.
    expectRefused([&] { empty.event({E::time}, "몇 시였지?", std::nullopt, true, found, {emitted.emit(), {}}); },
                  "That isn't on your calendar.");
    expectRefused(
        [&] { empty.event({E::time}, "please check the board dinner on Friday evening", std::nullopt, false, found,
                          {emitted.emit(), {}}); },
        "That isn't on your calendar.");
    empty.event({E::time}, "tell them the board dinner sounds lovely", std::nullopt, false, found, {emitted.emit(), {}});
    EXPECT_TRUE(found.lines.empty());

    // The calendar skipped: refused before any step.
    Runner skipped = withCalendar({bare});
    // Naming the calendar among the skipped apps refuses before any step is emitted, as the empty
    // none list shows.
    skipped.request.skippedApps = {"calendar"};
    testing::Emitted none;
    expectRefused([&] { skipped.event({E::time}, "standup time", std::nullopt, false, found, {none.emit(), {}}); },
                  "Velmoran can't know that without your calendar.");
    EXPECT_TRUE(none.events.empty());

    // No events source: the access request after the working step.
    const Runner helper = testing::runnerAt();
    testing::Emitted open;
    EXPECT_THROW(helper.event({E::time}, "standup time", std::nullopt, false, found, {open.emit(), {}}), AccessNeeded);
    EXPECT_EQ(open.steps(), (std::vector<std::string>{"working calendar Checking your calendar"}));
}

// --- free time

TEST(FreeFacts, offerFormInEnglishAndKorean) {
    for (const bool korean : {false, true}) {
        const Runner runner = withCalendar({});
        Gathering::Found found;
        testing::Emitted emitted;
        // The 2 asks for the offer form with two slots. Which slots come back depends on the
        // clock, so the expectations reuse whatever facts were found.
        runner.free(2, korean ? "빈 시간 두 개 제안해줘" : "Offer two free time slots.", std::nullopt, korean, found,
                    {emitted.emit(), {}});
        ASSERT_EQ(found.facts.size(), 2u);
        const std::string first = found.facts[0].said;
        const std::string second = found.facts[1].said;
        // The line joins the two slots with a slash. The put below joins them with "or", or 또는 in
        // Korean.
        EXPECT_EQ(found.lines,
                  (std::vector<std::string>{(korean ? "내가 제안할 시간 (이 시간만 쓰기): "
                                                    : "Times I'm free to offer (only these): ") +
                                            first + " / " + second}));
        ASSERT_EQ(found.puts.size(), 1u);
        EXPECT_EQ(found.puts[0].value, first + (korean ? " 또는 " : " or ") + second);
        EXPECT_TRUE(Find::has(found.puts[0].pattern, korean ? "빈 시간 두 개" : "two free slots"));
        EXPECT_EQ(emitted.steps(), (std::vector<std::string>{"working calendar Checking your calendar",
                                                             "done calendar Checked your calendar"}));
    }
}

TEST(FreeFacts, windowFormStartsNowAndSkipsWhatIsPast) {
    struct Case {
        double hours;
        std::string line;
    };
    // From 16:00 the rest of the day up to 6 PM is offered. At 17:45 the quarter hour left yields
    // none, as does 18:30, after the day's end.
    for (const Case& c : {Case{16, "When I'm free: Tuesday (Mar 10): 4 PM–6 PM"},
                          Case{17.75, "When I'm free: none (I'm busy then)"},
                          Case{18.5, "When I'm free: none (I'm busy then)"}}) {
        const Runner runner = withCalendar({}, {}, at(0, c.hours));
        Gathering::Found found;
        testing::Emitted emitted;
        runner.free(std::nullopt, "free time today", std::nullopt, false, found, {emitted.emit(), {}});
        EXPECT_EQ(found.lines, (std::vector<std::string>{c.line})) << c.hours;
        ASSERT_EQ(found.puts.size(), 1u);
        EXPECT_EQ(found.puts[0].value, c.line.substr(std::string("When I'm free: ").size()));
    }
}

TEST(FreeFacts, separateWindowsMustNotRunTogether) {
    // Busy from 10:00 to 14:00 tomorrow splits the 9-to-6 day into two windows.
    const Runner runner = withCalendar({}, {DateInterval(at(1, 10), at(1, 14))});
    Gathering::Found found;
    testing::Emitted emitted;
    runner.free(std::nullopt, "내일 비는 시간", std::nullopt, true, found, {emitted.emit(), {}});
    ASSERT_EQ(found.facts.size(), 1u);
    EXPECT_EQ(found.facts[0].said, "수요일(3/11): 오전 9시–오전 10시, 오후 2시–오후 6시");
    EXPECT_EQ(found.lines, (std::vector<std::string>{"내가 비는 시간: " + found.facts[0].said}));
    ASSERT_TRUE(found.facts[0].wrong);
    // The wrong pattern catches text that claims one unbroken span from 9 to 6. The true first
    // window (299) is not flagged.
    EXPECT_TRUE(Find::has(*found.facts[0].wrong, "9시부터 6시까지 돼요"));
    EXPECT_TRUE(Find::has(*found.facts[0].wrong, "free 9 am to 6 pm"));
    EXPECT_FALSE(Find::has(*found.facts[0].wrong, "9시부터 10시까지"));
    expectCompiles(found);
}

TEST(FreeFacts, partsOfTheDayAndDayForm) {
    // The afternoon only.
    const Runner runner = withCalendar({}, {DateInterval(at(1, 9), at(1, 12))});
    Gathering::Found found;
    testing::Emitted emitted;
    runner.free(std::nullopt, "내일 오후에 비는 시간", std::nullopt, false, found, {emitted.emit(), {}});
    EXPECT_EQ(found.lines, (std::vector<std::string>{"When I'm free: Wednesday (Mar 11): 12 PM–6 PM"}));

    // Which days are free: six free hours of nine count, five hours 59 do not.
    const Runner days = withCalendar({}, {DateInterval(at(1, 9), at(1, 12)), DateInterval(at(2, 9), at(2, 12.0 + 1.0 / 60))});
    Gathering::Found daysFound;
    days.free(std::nullopt, "which days are free on wednesday or thursday", std::nullopt, false, daysFound,
              {emitted.emit(), {}});
    EXPECT_EQ(daysFound.lines, (std::vector<std::string>{"Days I'm free: Wednesday (Mar 11)"}));
    EXPECT_TRUE(Find::has(daysFound.puts[0].pattern, "free days"));
}

TEST(FreeFacts, weekdayPairsAreRewrittenButTodayStaysToday) {
    const Runner runner = withCalendar({});
    Gathering::Found pair;
    testing::Emitted emitted;
    // Today is Tuesday 10 March, so 월 resolves to next Monday the 16th and 수 to tomorrow, the
    // 11th.
    runner.free(std::nullopt, "월/수 중에 비는 시간", std::nullopt, false, pair, {emitted.emit(), {}});
    ASSERT_EQ(pair.lines.size(), 1u);
    EXPECT_NE(pair.lines[0].find("Monday (Mar 16)"), std::string::npos) << pair.lines[0];
    EXPECT_NE(pair.lines[0].find("Wednesday (Mar 11)"), std::string::npos) << pair.lines[0];

    // "금일" is today, not Friday and Sunday.
    Gathering::Found today;
    runner.free(std::nullopt, "금일 비는 시간", std::nullopt, false, today, {emitted.emit(), {}});
    ASSERT_EQ(today.lines.size(), 1u);
    // Only the absence of Sunday is checked here.
    EXPECT_EQ(today.lines[0].find("Sunday"), std::string::npos) << today.lines[0];
}

TEST(FreeFacts, refusalsAndAccess) {
    Gathering::Found found;
    Runner skipped = withCalendar({});
    skipped.request.skippedApps = {"calendar"};
    testing::Emitted none;
    expectRefused([&] { skipped.free(2, "빈 시간 두 개", std::nullopt, true, found, {none.emit(), {}}); },
                  "Velmoran can't know that without your calendar.");
    EXPECT_TRUE(none.events.empty());

    // Nothing free in the offer form.
    const Runner full = withCalendar({}, {DateInterval(at(-1, 0), at(30, 0))});
    testing::Emitted emitted;
    expectRefused([&] { full.free(2, "빈 시간 두 개", std::nullopt, true, found, {emitted.emit(), {}}); },
                  "Nothing is free in the next two weeks.");

    // The helper's empty tool box: the working step, then the access request.
    const Runner helper = testing::runnerAt();
    testing::Emitted open;
    // try/catch is used so the thrown AccessNeeded can be checked for the app it names.
    try {
        helper.free(2, "빈 시간 두 개 제안해줘", std::nullopt, true, found, {open.emit(), {}});
        ADD_FAILURE() << "no access request";
    } catch (const AccessNeeded& needed) {
        EXPECT_EQ(needed.app, "calendar");
    }
    EXPECT_EQ(open.steps(), (std::vector<std::string>{"working calendar Checking your calendar"}));

    // A calendar that fails passes its error on.
    Runner failing = withCalendar({});
    // Only the calendar source is replaced by the failing store. Its runtime_error reaches the
    // caller unchanged, and no line is added.
    auto broken = std::make_shared<MemoryCalendar>();
    broken->fail(std::make_exception_ptr(std::runtime_error("store closed")));
    failing.tools.calendar = broken;
    EXPECT_THROW(failing.free(std::nullopt, "free time", std::nullopt, false, found, {emitted.emit(), {}}),
                 std::runtime_error);
    EXPECT_TRUE(found.lines.empty());
}

}  // namespace
}  // namespace velmoran

namespace velmoran {
namespace {

TEST(CalendarFactsInput, oddEventsAndPastDays) {
    // An event that ends before it starts, among hundreds, is told as stored.
    std::vector<CalendarEvent> many;
    // Three hundred fillers, each at 9:00, spread over days 2 to 11 by i % 10, so none falls on
    // the odd event's day.
    for (int i = 0; i < 300; ++i) many.push_back(meeting("Filler " + std::to_string(i), at(2 + i % 10, 9)));
    CalendarEvent odd = meeting("Budget review", at(1, 15));
    odd.end = at(1, 14);
    many.push_back(odd);
    const Runner runner = withCalendar(many);
    Gathering::Found found;
    testing::Emitted emitted;
    runner.event({E::time, E::end}, "budget review 몇 시였지", std::nullopt, false, found, {emitted.emit(), {}});
    // The reversed event is reported exactly as stored, 3 PM to 2 PM, with no error.
    EXPECT_EQ(found.lines, (std::vector<std::string>{"Tomorrow Wednesday (Mar 11) 3 PM–2 PM “Budget review”"}));

    // A day already past: the next working days are looked at instead.
    Gathering::Found free;
    // 2 March is already past on the runner's clock. The days from today on are offered, with
    // today starting at 10 AM, the current time.
    withCalendar({}).free(std::nullopt, "2026년 3월 2일 비는 시간", std::nullopt, false, free, {emitted.emit(), {}});
    ASSERT_EQ(free.lines.size(), 1u);
    // rfind at position 0 returning 0 checks only that the line begins with this text.
    EXPECT_EQ(free.lines[0].rfind("When I'm free: Tuesday (Mar 10): 10 AM–6 PM; Wednesday (Mar 11)", 0), 0u)
        << free.lines[0];
}

}  // namespace
}  // namespace velmoran

namespace velmoran {
namespace {

TEST(CalendarFactsInput, windowsKeepTheClockOnADaylightSavingDay) {
    // Saturday 7 March 2026, noon in New York; clocks go forward that night.
    const platform::Calendar newYork{"gregorian", "America/New_York", "en_US"};
    Runner runner = testing::runnerAt(platform::Date{794595600.0}, newYork);
    // Only the calendar source is set, and the free-time gatherer gets by without an events
    // source.
    runner.tools.calendar = std::make_shared<PlainCalendar>(std::vector<CalendarEvent>{}, std::vector<DateInterval>{});
    Gathering::Found found;
    testing::Emitted emitted;
    runner.free(std::nullopt, "free time on Sunday", std::nullopt, false, found, {emitted.emit(), {}});
    // Sunday 8 March loses an hour to the clock change, yet the window still reads 9 AM to 6 PM on
    // the wall clock.
    EXPECT_EQ(found.lines, (std::vector<std::string>{"When I'm free: Sunday (Mar 8): 9 AM–6 PM"}));
}

}  // namespace
}  // namespace velmoran
