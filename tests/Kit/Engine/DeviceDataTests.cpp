// The runner's readers of the device's data: calendar lines for writing,
// contacts and reminders, what is playing, where the user is, and the place
// put into the field's text.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Runtime/Cancelled.hpp"
#include "VelmoranKit/Engine/EngineError.hpp"
#include "VelmoranKit/Engine/Places.hpp"
#include "VelmoranKit/Engine/Runner.hpp"
#include "VelmoranKit/Engine/TextModel.hpp"
#include "tests/Kit/Engine/DeviceDataFixture.hpp"
#include "tests/support/CaseNames.hpp"
#include "tests/support/Refusals.hpp"

namespace {

using namespace velmoran;
using namespace velmoran::testing;
using platform::Date;
using Lines = std::vector<std::string>;


// ---- Calendar data for writing

TEST(CalendarData, noDayGivesTodayAndTheNextTwoFreeFromNow) {
    Recorder recorder;
    // Now is 10:00, so today's free time starts at 10:00, not at 9:00. The one busy hour splits
    // the 9:00–18:00 window into 10:00–13:00 and 14:00–18:00.
    const Runner runner = runnerAt(seoul, seoulNow, calendarTools({}, {{kst(11, 13), kst(11, 14)}}));
    // All three flags are off, so the reply has no event titles and uses English wording; with no
    // day in the question it covers today and the next two days.
    const auto data = runner.calendarData("Can you come to dinner?", false, false, false, {recorder.sink(), {}});
    EXPECT_EQ(data.text,
              "Wednesday (Mar 11): I'm free 10:00–13:00, 14:00–18:00. The rest of 9:00–18:00 I'm busy.\n"
              "Thursday (Mar 12): I'm free 9:00–18:00. The rest of 9:00–18:00 I'm busy.\n"
              "Friday (Mar 13): I'm free 9:00–18:00. The rest of 9:00–18:00 I'm busy.");
    // There is free time on all three days, so nothingFree stays false.
    EXPECT_FALSE(data.nothingFree);
    EXPECT_FALSE(data.cannot);
    // The Recorder renders each step as "id state title". A successful read gives exactly one
    // working step and then one done step.
    EXPECT_EQ(recorder.lines(), (Lines{"calendar working Checking your calendar", "calendar done Checked your calendar"}));
}

TEST(CalendarData, askedMomentTestsTheWholeHour) {
    // Busy only from 15:30: the hour from 15:00 still collides.
    const Runner runner = runnerAt(seoul, seoulNow, calendarTools({}, {{kst(12, 15, 30), kst(12, 16)}}));
    Recorder recorder;
    // "Tomorrow at 3pm" resolves to Thursday the 12th, 15:00–16:00. The busy half hour from 15:30
    // overlaps that hour, so cannot is true. Only the first line is compared, newline included.
    const auto english = runner.calendarData("Are you free tomorrow at 3pm?", false, false, false, {recorder.sink(), {}});
    EXPECT_TRUE(english.cannot);
    EXPECT_EQ(english.text.substr(0, english.text.find('\n') + 1),
              "Thursday (Mar 12) at 3 PM: I'm busy, I can't make it.\n");
    // The last flag selects Korean wording. The full text is the moment line plus the day's free
    // line, and the free times begin at 9:00 because the 12th is after today.
    const auto korean = runner.calendarData("내일 오후 3시 가능해?", false, false, true, {recorder.sink(), {}});
    EXPECT_TRUE(korean.cannot);
    EXPECT_EQ(korean.text,
              "목요일(3/12) 오후 3시: 일정이 있어서 안 됨\n"
              "목요일(3/12): 나는 9:00–15:30, 16:00–18:00에 시간이 됨. 9:00–18:00 중 나머지는 일정이 있음.");

    // Busy time from 16:00 only touches the end of the asked 15:00–16:00 hour. It counts as no
    // collision, so the answer says the user is free.
    const Runner freeRunner = runnerAt(seoul, seoulNow, calendarTools({}, {{kst(12, 16), kst(12, 17)}}));
    const auto free = freeRunner.calendarData("Are you free tomorrow at 3pm?", false, false, false, {recorder.sink(), {}});
    EXPECT_FALSE(free.cannot);
    EXPECT_EQ(free.text.substr(0, free.text.find('\n')), "Thursday (Mar 12) at 3 PM: I'm free, I can make it.");
}

TEST(CalendarData, aPastAskedDayWritesNoMomentLine) {
    // Today at 15:00 is busy; the question is about yesterday, so today's
    // hour must not answer it.
    const Runner runner = runnerAt(seoul, seoulNow, calendarTools({}, {{kst(11, 15), kst(11, 16)}}));
    Recorder recorder;
    // Yesterday is before now, so no moment line is written. The text falls back to the default
    // three days, which gives two newlines and starts with today's line.
    const auto data = runner.calendarData("Were you free yesterday at 3pm?", false, false, false, {recorder.sink(), {}});
    EXPECT_FALSE(data.cannot);
    // rfind with a start position of 0 returns 0 only when the text begins with the prefix, so
    // this is a starts-with check.
    EXPECT_EQ(data.text.rfind("Wednesday (Mar 11): ", 0), 0u) << data.text;
    EXPECT_EQ(std::count(data.text.begin(), data.text.end(), '\n'), 2);

    // A clock time without a day names no moment either.
    const auto noDay = runner.calendarData("free at 3pm?", false, false, false, {recorder.sink(), {}});
    EXPECT_FALSE(noDay.cannot);
    // The text again has three day lines with no moment line in front of them.
    EXPECT_EQ(std::count(noDay.text.begin(), noDay.text.end(), '\n'), 2);
}

TEST(CalendarData, titlesListEightEventsPerDayWithPlacesAndLinks) {
    std::vector<CalendarEvent> events;
    // The all-day event runs from midnight on the 12th to midnight on the 13th. It is listed first
    // as "all day".
    events.push_back(event("Offsite", kst(12, 0), kst(13, 0), "", std::nullopt, true));
    // The eight talks start on the hour from 9:00 to 16:00 and each lasts 30 minutes. With the
    // all-day event that makes nine events on the 12th, yet the expected line stops at Talk 7, so
    // eight entries are kept per day.
    for (int i = 0; i < 8; ++i)
        events.push_back(event("Talk " + std::to_string(i + 1), kst(12, 9 + i), kst(12, 9 + i, 30)));
    // The location is 78 characters long: "Room 4, " is 8 of them and 70 are x's. The expected
    // text keeps the prefix and 52 x's, so a location is cut to 60 characters with no ellipsis
    // added.
    events[1].location = "Room 4, " + std::string(70, 'x');
    // The link shows up only in the output of the call made with the third flag set.
    events[2].link = "https://meet.example.com/abc";
    const Runner runner = runnerAt(seoul, seoulNow, calendarTools(events));
    Recorder recorder;

    // The first flag set to true asks for event titles. Only events are read here; busy times are
    // not.
    const auto plain = runner.calendarData("my events tomorrow", true, false, false, {recorder.sink(), {}});
    EXPECT_EQ(plain.text,
              "Thursday (Mar 12): my events: all day Offsite; 9:00–9:30 Talk 1 (Room 4, " + std::string(52, 'x') +
                  "); 10:00–10:30 Talk 2; 11:00–11:30 Talk 3; 12:00–12:30 Talk 4; 13:00–13:30 Talk 5; "
                  "14:00–14:30 Talk 6; 15:00–15:30 Talk 7");
    // One read step only: the events come straight from the source.
    EXPECT_EQ(recorder.lines().size(), 2u);

    // The third flag is on and the question also asks about free time. The recorder grows from 2
    // lines to 6, so this call adds two working/done pairs, which means two reads.
    const auto linked = runner.calendarData("my events tomorrow, am I free?", true, true, false, {recorder.sink(), {}});
    EXPECT_NE(linked.text.find("10:00–10:30 Talk 2 https://meet.example.com/abc; "), std::string::npos);
    // calendarTools got no busy intervals, so the day reads fully free even though it holds
    // events.
    EXPECT_NE(linked.text.find(". I'm free 9:00–18:00"), std::string::npos) << linked.text;
    EXPECT_EQ(recorder.lines().size(), 6u);
}

// Keeps the windows it was asked for.
class WindowCalendar : public CalendarSource {
public:
    // Records every window it is asked for and returns no busy time, so every day reads as free.
    std::vector<DateInterval> busy(Date from, Date to, std::stop_token) override {
        asked.emplace_back(from, to);
        return {};
    }
    // Holds each requested from–to window in the order the reads happened.
    std::vector<DateInterval> asked;
};

TEST(CalendarData, tenNamedDaysGiveTheFirstSeven) {
    auto calendar = std::make_shared<WindowCalendar>();
    ToolBox tools;
    tools.calendar = calendar;
    const Runner runner = runnerAt(seoul, seoulNow, tools);
    Recorder recorder;
    // March 12 to March 21 names ten days. Only the first seven are written, 12th through 18th,
    // which gives six newlines.
    const auto data = runner.calendarData("free from March 12 to March 21?", false, false, false, {recorder.sink(), {}});
    EXPECT_EQ(std::count(data.text.begin(), data.text.end(), '\n'), 6) << data.text;
    EXPECT_EQ(data.text.rfind("Thursday (Mar 12): ", 0), 0u);
    EXPECT_NE(data.text.find("Wednesday (Mar 18): I'm free 9:00–18:00."), std::string::npos) << data.text;
    // One busy read covers all seven days, from midnight on the 12th to midnight on the 19th.
    EXPECT_EQ(calendar->asked, (std::vector<DateInterval>{{kst(12, 0), kst(19, 0)}}));
}

TEST(CalendarData, afterWorkingHoursAndOverlappingBusyTime) {
    // Now is 19:00, after working hours, so today has no free time left. On the 12th, 9–11 and
    // 10–12 overlap and together cover 9–12. The third interval ends before it starts and leaves
    // 15:00–18:00 free in the expected text.
    const Runner runner = runnerAt(seoul, kst(11, 19), calendarTools({}, {{kst(12, 10), kst(12, 12)},
                                                                         {kst(12, 9), kst(12, 11)},
                                                                         {kst(12, 15), kst(12, 14)}}));
    Recorder recorder;
    // The question names two days, so only two lines are written.
    const auto data = runner.calendarData("today or tomorrow?", false, false, false, {recorder.sink(), {}});
    EXPECT_EQ(data.text,
              "Wednesday (Mar 11): I have no free time between 9:00 and 18:00. I'm busy and can't make it.\n"
              "Thursday (Mar 12): I'm free 12:00–18:00. The rest of 9:00–18:00 I'm busy.");
    // Wednesday has no free time but Thursday does, so nothingFree stays false.
    EXPECT_FALSE(data.nothingFree);
}

TEST(CalendarData, busyDaysAndMissingEventsSource) {
    ToolBox tools;
    // Busy time from 8:00 to 19:00 covers the whole 9:00–18:00 window. tools.events is never set
    // here.
    tools.calendar = std::make_shared<BusyCalendar>(std::vector<DateInterval>{{kst(12, 8), kst(12, 19)}});
    const Runner runner = runnerAt(seoul, seoulNow, tools);
    Recorder recorder;
    // Even with no events source, the titles request does not refuse; it writes "none".
    const auto data = runner.calendarData("what do I have on Thursday", true, false, false, {recorder.sink(), {}});
    EXPECT_EQ(data.text, "Thursday (Mar 12): my events: none");
    // No asked day has any free time, so nothingFree is true.
    EXPECT_TRUE(data.nothingFree);
    const auto korean = runner.calendarData("목요일 일정", false, false, true, {recorder.sink(), {}});
    // The Korean text gives the same day a no-free-time sentence in place of an event list.
    EXPECT_EQ(korean.text, "목요일(3/12): 빈 시간 없음 (9:00–18:00 내내 일정이 있음).");
}

// 30 February 2026 does not exist. The refusal comes before any read starts, so the recorder stays
// empty.
TEST(CalendarData, unsureDayRefusesBeforeReading) {
    Recorder recorder;
    const Runner runner = runnerAt(seoul, seoulNow, calendarTools({}));
    // refusal runs the call and gives back its refusal message for comparison.
    EXPECT_EQ(refusal([&] { runner.calendarData("2026년 2월 30일에 시간 돼?", false, false, true, {recorder.sink(), {}}); }),
              "Velmoran can't tell which day that is. Write the date instead.");
    EXPECT_TRUE(recorder.empty());
}

TEST(CalendarData, daylightSavingDayKeepsWallClockHours) {
    // Sunday 8 March 2026 is 23 hours long in New York.
    const Date friday = wall(newYork, 2026, 3, 6, 10);
    const Runner runner = runnerAt(newYork, friday, calendarTools({}, {{wall(newYork, 2026, 3, 8, 12),
                                                                       wall(newYork, 2026, 3, 8, 13)}}));
    Recorder recorder;
    const auto data = runner.calendarData("free on Sunday?", false, false, false, {recorder.sink(), {}});
    // The free times are still 9:00–12:00 and 13:00–18:00 on the wall clock, even though the day
    // is an hour short.
    EXPECT_EQ(data.text, "Sunday (Mar 8): I'm free 9:00–12:00, 13:00–18:00. The rest of 9:00–18:00 I'm busy.");
}

TEST(CalendarLabels, dayAndAt) {
    const Runner runner = runnerAt(seoul, seoulNow);
    // Labels are relative to the day of now, and the hour does not matter: 18:00 on the 11th is
    // still "Today". Days further away, either way, get their weekday name.
    EXPECT_EQ(runner.day(kst(11, 18), false), "Today (Mar 11)");
    EXPECT_EQ(runner.day(kst(12, 0), false), "Tomorrow (Mar 12)");
    EXPECT_EQ(runner.day(kst(12, 0), true), "내일(3/12)");
    EXPECT_EQ(runner.day(kst(13, 0), false), "Friday (Mar 13)");
    EXPECT_EQ(runner.day(kst(10, 0), true), "화요일(3/10)");
    EXPECT_EQ(runner.at(kst(12, 9, 30), false), "Thursday (Mar 12) at 9:30 AM");
    // at() adds the clock time to the day label. In Korean an on-the-hour time is written without
    // minutes.
    EXPECT_EQ(runner.at(kst(12, 15), true), "내일(3/12) 오후 3시");
}

// Describes one offer wording: the Offer to phrase, how many days the When holds, the language,
// the register, and the expected sentence.
struct TemplateCase {
    std::string name;
    // Built with three members. When the second is set it is the moment named as not working. When
    // it is unset, the third member decides whether a sentence about the asked time comes before
    // the suggestion.
    FreeTime::Offer offer;
    int askedDays;
    bool korean;
    bool casual;
    std::string expected;
};

class OfferTemplate : public ::testing::TestWithParam<TemplateCase> {};

TEST_P(OfferTemplate, wordsTheOffer) {
    const auto& c = GetParam();
    const Runner runner = runnerAt(seoul, seoulNow);
    When when;
    // Asked days start on the 12th, one per count. With two days the English and Korean lead-ins
    // say "that time" instead of naming a day.
    for (int i = 0; i < c.askedDays; ++i) when.days.push_back(kst(12 + i, 0));
    const std::vector<std::string> times{"A", "B"};
    EXPECT_EQ(runner.offerTemplate(c.offer, when, times, c.korean, c.casual), c.expected);
}

// In the English cases the bare suggestion is "How about A or B?". The Korean cases switch endings
// on the casual flag, and a half-past moment adds the word for half.
INSTANTIATE_TEST_SUITE_P(
    Cases, OfferTemplate,
    ::testing::Values(
        TemplateCase{"plain", {{}, std::nullopt, false}, 1, false, false, "How about A or B?"},
        TemplateCase{"takenEnglish", {{}, kst(12, 15), true}, 1, false, false,
                     "Thursday (Mar 12) at 3 PM doesn't work for me. How about A or B?"},
        TemplateCase{"movedTwoDays", {{}, std::nullopt, true}, 2, false, false,
                     "That time doesn't work for me. How about A or B?"},
        TemplateCase{"takenOnTheHour", {{}, kst(12, 15), true}, 1, true, false,
                     "내일(3/12) 오후 3시는 어려운데, A 또는 B 어떠세요?"},
        TemplateCase{"takenHalfPastCasual", {{}, kst(12, 15, 30), false}, 1, true, true,
                     "내일(3/12) 오후 3시 반은 어렵고, A 또는 B 어때?"},
        TemplateCase{"thenCasual", {{}, std::nullopt, true}, 2, true, true, "그때는 어렵고, A 또는 B 어때?"},
        TemplateCase{"movedDayKorean", {{}, std::nullopt, true}, 1, true, false,
                     "내일(3/12)은 어려운데, A 또는 B 어떠세요?"}),
    CaseNames{});

// ---- Missing sources: the working step, then the access request

struct MissingCase {
    std::string name;
    // Makes the call under test with a runner that has no tools and with the recorder's sink.
    std::function<void(const Runner&, const Runner::Emit&)> read;
    // The app name that the AccessNeeded exception is expected to carry.
    std::string app;
    // The step lines expected before the throw. The working step is present, but the done step is
    // never reached.
    Lines steps;
};

class MissingSource : public ::testing::TestWithParam<MissingCase> {};

TEST_P(MissingSource, endsInAccessNeededAfterItsWorkingStep) {
    const auto& c = GetParam();
    // runnerAt gets an empty ToolBox, so every source is missing.
    const Runner runner = runnerAt(seoul, seoulNow);
    Recorder recorder;
    try {
        c.read(runner, recorder.sink());
        // Reached only if the read returns without throwing.
        FAIL() << "no AccessNeeded";
    } catch (const AccessNeeded& e) {
        EXPECT_EQ(e.app, c.app);
    }
    // The recorder holds only the lines the case lists; there is no done step after a missing
    // source.
    EXPECT_EQ(recorder.lines(), c.steps);
}

// Every reader except songData shows its working step before asking for access.
INSTANTIATE_TEST_SUITE_P(
    Readers, MissingSource,
    ::testing::Values(
        MissingCase{"readBusy", [](const Runner& r, const Runner::Emit& e) { r.readBusy(seoulNow, seoulNow, {e, {}}); },
                    "calendar", {"calendar working Checking your calendar"}},
        MissingCase{"readEvents",
                    [](const Runner& r, const Runner::Emit& e) { r.readEvents(seoulNow, seoulNow, true, {e, {}}); },
                    "calendar", {"calendar working Checking your calendar"}},
        MissingCase{"calendarData",
                    [](const Runner& r, const Runner::Emit& e) { r.calendarData("today", true, false, false, {e, {}}); },
                    "calendar", {"calendar working Checking your calendar"}},
        MissingCase{"person", [](const Runner& r, const Runner::Emit& e) { r.person({"Mina"}, {e, {}}); }, "contacts",
                    {"contacts working Looking in your contacts"}},
        MissingCase{"contactData",
                    [](const Runner& r, const Runner::Emit& e) { r.contactData("add the phone number", "Mina", {e, {}}); },
                    "contacts", {"contacts working Looking in your contacts"}},
        MissingCase{"reminderData", [](const Runner& r, const Runner::Emit& e) { r.reminderData("today", {e, {}}); },
                    "reminders", {"reminders working Checking your reminders"}},
        MissingCase{"currentPlace", [](const Runner& r, const Runner::Emit& e) { r.currentPlace({e, {}}); }, "location",
                    {"location working Finding where you are"}},
        MissingCase{"place", [](const Runner& r, const Runner::Emit& e) { r.place("I'm at", false, {e, {}}); },
                    "location", {"location working Finding where you are"}},
        // Without a music finder nothing is started, so no step is shown.
        MissingCase{"songData", [](const Runner& r, const Runner::Emit& e) { r.songData({e, {}}); }, "music", {}}),
    CaseNames{});

TEST(DeviceReads, sourceFailuresPassOnWithoutTheDoneStep) {
    auto calendar = std::make_shared<MemoryCalendar>();
    // Makes the calendar's reads throw the given Cancelled exception.
    calendar->fail(std::make_exception_ptr(platform::Cancelled()));
    ToolBox tools;
    tools.calendar = calendar;
    tools.events = calendar;
    const Runner runner = runnerAt(seoul, seoulNow, tools);
    Recorder recorder;
    // The source's exception passes out as Cancelled and is not turned into AccessNeeded.
    EXPECT_THROW(runner.calendarData("today", false, false, false, {recorder.sink(), {}}), platform::Cancelled);
    // Only the working step is recorded; the failure prevents the done step.
    EXPECT_EQ(recorder.lines(), (Lines{"calendar working Checking your calendar"}));

    // A stopped run stops a source that does not look at the token itself
    // before the done step.
    ToolBox reminders;
    // An empty reminders source never throws by itself.
    reminders.reminders = std::make_shared<MemoryReminders>();
    const Runner stopped = runnerAt(seoul, seoulNow, reminders);
    std::stop_source stop;
    // The stop is requested before the call is made.
    stop.request_stop();
    Recorder second;
    // A stopped token turns into Cancelled after the working step, even though the source ignores
    // the token.
    EXPECT_THROW(stopped.openReminders({second.sink(), stop.get_token()}), platform::Cancelled);
    EXPECT_EQ(second.lines(), (Lines{"reminders working Checking your reminders"}));
}

// ---- People and reminders data

TEST(People, anExactVariantWinsOverEarlierInexactAnswers) {
    // The first name answers with two inexact cards and the second with one exact card.
    auto contacts = std::make_shared<NamedContacts>(std::map<std::string, std::vector<ContactCard>>{
        {"Park Mina Kim", {card("Mina Kim", false), card("Mina Park", false)}},
        {"Mina", {card("Mina Park", true)}},
    });
    ToolBox tools;
    tools.contacts = contacts;
    const Runner runner = runnerAt(seoul, seoulNow, tools);
    Recorder recorder;
    // Names are tried in order, and the first exact answer wins over the earlier inexact ones. The
    // third name is never looked up.
    EXPECT_EQ(runner.person({"Park Mina Kim", "Mina", "Never asked"}, {recorder.sink(), {}}).name, "Mina Park");
    // The search stopped at the exact answer, so only the first two names were asked.
    EXPECT_EQ(contacts->asked(), (std::vector<std::string>{"Park Mina Kim", "Mina"}));
    EXPECT_EQ(recorder.lines(),
              (Lines{"contacts working Looking in your contacts", "contacts done Looked in your contacts"}));
}

TEST(People, refusalsNameWhatWasFound) {
    const std::map<std::string, std::vector<ContactCard>> answers{
        {"Jo", {card("Jo Lee", false), card("Jo Kim", false)}},
        {"Sam", {card("Sam Lee", true, {}, "Acme"), card("Sam Lee", true, {}, "Globex")}},
        // A card with no name at all is named by nothing; the sentence still reads.
        {"Nobody", {card("", false)}},
    };
    ToolBox tools;
    tools.contacts = std::make_shared<NamedContacts>(answers);
    const Runner runner = runnerAt(seoul, seoulNow, tools);
    Recorder recorder;
    // The second name has no answer, so only the first name's two inexact cards are offered, in
    // the order the source gave them.
    EXPECT_EQ(refusal([&] { runner.person({"Jo", "Jo Lee"}, {recorder.sink(), {}}); }),
              "Did you mean Jo Lee, Jo Kim? Write the whole name.");
    // Both cards are exact and carry the same name. The organization in parentheses is what tells
    // them apart.
    EXPECT_EQ(refusal([&] { runner.person({"Sam"}, {recorder.sink(), {}}); }),
              "More than one person fits: Sam Lee (Acme), Sam Lee (Globex). Write more of the name.");
    // A name with no cards gives the not-in-contacts refusal.
    EXPECT_EQ(refusal([&] { runner.person({"Alex"}, {recorder.sink(), {}}); }), "That name isn't in your contacts.");
    // An empty name list gives the same refusal as a name with no cards.
    EXPECT_EQ(refusal([&] { runner.person({}, {recorder.sink(), {}}); }), "That name isn't in your contacts.");
    EXPECT_EQ(refusal([&] { runner.person({"Nobody"}, {recorder.sink(), {}}); }),
              "Did you mean ? Write the whole name.");

    ToolBox limited;
    limited.contacts = std::make_shared<NamedContacts>(answers, true);
    // A limited source words the not-found refusal as outside what the app can see.
    EXPECT_EQ(refusal([&] { runnerAt(seoul, seoulNow, limited).person({"Alex"}, {recorder.sink(), {}}); }),
              "That name isn't among the contacts Velmoran can see.");
}

TEST(People, contactDataLine) {
    ContactCard john = card("John Smith", true, {{"home", "02-123-4567"}, {"work", "02-765-4321"}});
    // An empty label leaves the email line with just "email:".
    john.emails = {{"", "john@example.com"}};
    ToolBox tools;
    tools.contacts = std::make_shared<NamedContacts>(std::map<std::string, std::vector<ContactCard>>{
        {"John Smith", {john}}, {"John", {john}}});
    const Runner runner = runnerAt(seoul, seoulNow, tools);
    Recorder recorder;

    // An email request writes the contact's name and the address on one line.
    EXPECT_EQ(runner.contactData("Put in her e-mail address", "John Smith", {recorder.sink(), {}}),
              "Contact: John Smith, email: john@example.com");
    // Two numbers come out on one line.
    const auto phones = runner.contactData("add the phone number", "John Smith", {recorder.sink(), {}});
    ASSERT_TRUE(phones);
    // Both numbers come out on a single line, separated by "; ".
    EXPECT_EQ(phones->find('\n'), std::string::npos);
    EXPECT_NE(phones->find("; "), std::string::npos) << *phones;
    // A request for a field the card lacks is refused, and the refusal names the contact.
    EXPECT_EQ(refusal([&] { runner.contactData("add her birthday date", "John Smith", {recorder.sink(), {}}); }),
              "John Smith has no birthday in your contacts.");

    Recorder quiet;
    // The name field holds more than a name, so nothing is looked up and the result is nullopt.
    EXPECT_EQ(runner.contactData("add the phone number", "lunch with John Smith soon", {quiet.sink(), {}}), std::nullopt);
    // The instruction asks for no contact detail, so this returns nullopt without reading.
    EXPECT_EQ(runner.contactData("make it shorter", "John Smith", {quiet.sink(), {}}), std::nullopt);
    // Neither call emitted a step.
    EXPECT_TRUE(quiet.empty());
}

// Builds a reminder. due may be absent, and hasTime marks whether due carries a time of day.
ReminderItem reminder(std::string title, std::optional<Date> due, bool hasTime = false, std::string list = {}) {
    ReminderItem item;
    item.title = std::move(title);
    item.due = due;
    item.dueHasTime = hasTime;
    item.list = std::move(list);
    return item;
}

TEST(Reminders, dataDropsPastItemsUnlessOverdueIsAsked) {
    ToolBox tools;
    tools.reminders = std::make_shared<MemoryReminders>(std::vector<ReminderItem>{
        reminder("Pay rent", kst(10, 0)), reminder("Call bank", kst(11, 9), true), reminder("Buy milk", kst(11, 0)),
        reminder("Someday", std::nullopt)});
    const Runner runner = runnerAt(seoul, seoulNow, tools);
    Recorder recorder;
    // A plain "today" request drops the items that are already past: yesterday's item and the one
    // timed at 9:00. The untimed item dated today is kept.
    const std::string today = runner.reminderData("what do I have to do today", {recorder.sink(), {}});
    EXPECT_EQ(today.find("Pay rent"), std::string::npos) << today;
    EXPECT_EQ(today.find("Call bank"), std::string::npos) << today;
    EXPECT_NE(today.find("Buy milk"), std::string::npos) << today;
    // The header is followed by a newline and then the items.
    EXPECT_EQ(today.rfind("Reminders not done: \n", 0), 0u) << today;
    const std::string overdue = runner.reminderData("what is overdue today", {recorder.sink(), {}});
    // Asking for overdue items brings yesterday's item back.
    EXPECT_NE(overdue.find("Pay rent"), std::string::npos) << overdue;
    EXPECT_EQ(recorder.lines().front(), "reminders working Checking your reminders");

    ToolBox none;
    none.reminders = std::make_shared<MemoryReminders>();
    // With no items, "none" follows the header on the same line.
    EXPECT_EQ(runnerAt(seoul, seoulNow, none).reminderData("todo today", {recorder.sink(), {}}),
              "Reminders not done: none");
}

TEST(Reminders, dataKeepsTwelveOfTenThousand) {
    std::vector<ReminderItem> many;
    for (int i = 0; i < 10000; ++i) many.push_back(reminder("Task " + std::to_string(i), std::nullopt));
    ToolBox tools;
    tools.reminders = std::make_shared<MemoryReminders>(many);
    Recorder recorder;
    const std::string data = runnerAt(seoul, seoulNow, tools).reminderData("my reminders", {recorder.sink(), {}});
    // Twelve newlines mean the header line plus twelve kept items out of ten thousand.
    EXPECT_EQ(std::count(data.begin(), data.end(), '\n'), 12) << data;
}

// ---- Song, current place and place words

TEST(Song, playingItemWithAndWithoutLink) {
    auto music = std::make_shared<ScriptedFindSource>("music");
    FoundItem song("1", "music", "Blue Train", "John Coltrane", "", "https://music.example.com/blue", std::nullopt,
                   std::nullopt, std::nullopt, {}, false);
    music->answer("", {song});
    ToolBox tools;
    // A notes finder comes first in the list, but songData only asks the music one.
    tools.finders = {std::make_shared<ScriptedFindSource>("notes"), music};
    const Runner runner = runnerAt(seoul, seoulNow, tools);
    Recorder recorder;
    EXPECT_EQ(runner.songData({recorder.sink(), {}}), "Playing in Music: Blue Train, https://music.example.com/blue");
    EXPECT_EQ(recorder.lines(), (Lines{"music working Looking in Music", "music done Looked in Music"}));
    // Exactly one search was made, and it used the request's first language.
    ASSERT_EQ(music->asked().size(), 1u);
    EXPECT_EQ(music->asked().front().language, "en");

    // Without a link the song line ends after the title.
    song.link.reset();
    music->answer("", {song});
    EXPECT_EQ(runner.songData({recorder.sink(), {}}), "Playing in Music: Blue Train");
    music->answer("", {});
    // An empty answer from the music source becomes a refusal.
    EXPECT_EQ(refusal([&] { runner.songData({recorder.sink(), {}}); }), "Nothing is playing in Music.");
}

TEST(Place, currentPlaceAndTheSkippedLocation) {
    ToolBox tools;
    tools.place = std::make_shared<MemoryPlace>("Gangnam Station");
    Runner runner = runnerAt(seoul, seoulNow, tools);
    Recorder recorder;
    // The field's text ends in a lead-in, so the place is written right after it.
    EXPECT_EQ(runner.place("I'm at", false, {recorder.sink(), {}}), "I'm at Gangnam Station");
    EXPECT_EQ(recorder.lines(), (Lines{"location working Finding where you are", "location done Found where you are"}));

    // Marking location as skipped refuses before the working step, so the second recorder stays
    // empty.
    runner.request.skippedApps = {"location"};
    Recorder none;
    EXPECT_EQ(refusal([&] { runner.place("where are you?", false, {none.sink(), {}}); }),
              "Velmoran can't know that without your location.");
    EXPECT_TRUE(none.empty());
}

struct PutCase {
    std::string name;
    std::string text;
    bool korean;
    std::string expected;
};

class PlacesPut : public ::testing::TestWithParam<PutCase> {};

TEST_P(PlacesPut, writesThePlaceIn) {
    const auto& c = GetParam();
    EXPECT_EQ(Places::put("Gangnam Station", c.text, c.korean), c.expected);
}

// Blank text gives the bare place. A question gets an answer sentence, polite or casual in Korean.
// Text ending in a lead-in gets the place after a space. Text that ends a sentence gets a new one,
// and a period is added first when the text has none.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlacesPut,
    ::testing::Values(PutCase{"empty", "  \n", false, "Gangnam Station"},
                      PutCase{"questionEnglish", "where are you?", false, "I'm at Gangnam Station."},
                      PutCase{"questionCasual", "어디야?", true, "지금 Gangnam Station에 있어."},
                      PutCase{"questionPolite", "어디세요?", true, "지금 Gangnam Station에 있어요."},
                      PutCase{"leadInIm", "Running late, I'm", false, "Running late, I'm Gangnam Station"},
                      PutCase{"leadInColon", "Meet me here:", false, "Meet me here: Gangnam Station"},
                      PutCase{"leadInKorean", "나 지금은", true, "나 지금은 Gangnam Station"},
                      PutCase{"afterBang", "On my way!", false, "On my way! I'm at Gangnam Station."},
                      PutCase{"noClosing", "On my way", false, "On my way. I'm at Gangnam Station."}),
    CaseNames{});

// A model that writes only the languages it is given.
class LanguagesModel : public TextModel {
public:
    explicit LanguagesModel(std::vector<std::string> languages) : languages_(std::move(languages)) {}
    EngineAvailability availability() const override { return EngineAvailability::available(); }
    // Writes a language only if it appears in the list given to the constructor.
    bool writes(std::string_view language) const override {
        return std::find(languages_.begin(), languages_.end(), language) != languages_.end();
    }
    // Returns empty text; only the language checks matter in this test.
    std::string write(const Writing&, const Partial&, std::stop_token) override { return {}; }
    void prewarm() override {}

private:
    std::vector<std::string> languages_;
};

TEST(Written, languageTheModelWrites) {
    Runner runner = runnerAt(seoul, seoulNow);
    runner.model = std::make_shared<LanguagesModel>(std::vector<std::string>{"en"});
    // written gives the language of the text when the model writes it.
    EXPECT_EQ(runner.written("This is plainly an English sentence."), "en");
    // Text in a language the model does not write is refused.
    EXPECT_EQ(refusal([&] { runner.written("이건 한국어로 쓴 문장이에요."); }),
              "Apple's on-device model doesn't write this language.");
}

}  // namespace
