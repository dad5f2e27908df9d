// Answers a run gives from the device's data without a model: calendar
// questions, meeting-time offers, contact values and open reminders.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Runtime/Cancelled.hpp"
#include "VelmoranKit/Engine/EngineError.hpp"
#include "VelmoranKit/Engine/FieldContext.hpp"
#include "VelmoranKit/Engine/Job.hpp"
#include "VelmoranKit/Engine/Runner.hpp"
#include "VelmoranKit/Find/ContactAsk.hpp"
#include "VelmoranKit/Text/Lang.hpp"
#include "tests/Kit/Engine/DeviceDataFixture.hpp"
#include "tests/support/CaseNames.hpp"
#include "tests/support/Refusals.hpp"
#include "tests/support/ScriptedTextModel.hpp"

namespace {

using namespace velmoran;
using namespace velmoran::testing;
using platform::Date;
using Lines = std::vector<std::string>;
using Ask = Job::EventAsk;


// Asks one calendar question with no stop token and discards the recorded steps, returning only
// the answer text.
std::string ask(const Runner& runner, Ask what, const std::string& text, bool korean = false) {
    Recorder recorder;
    return runner.events(what, text, korean, {recorder.sink(), {}});
}

// ---- Calendar answers

TEST(RunnerEvents, emptyAgendaNamesTheDayOrThen) {
    const Runner runner = runnerAt(seoul, seoulNow, calendarTools({}));
    // A single-day ask names the day and its date in the empty answer.
    EXPECT_EQ(ask(runner, Ask::agenda, "what's on today"), "Nothing on my calendar for Today (Mar 11).");
    EXPECT_EQ(ask(runner, Ask::agenda, "오늘 일정", true), "오늘(3/11)은 일정이 없어요.");
    // An ask that covers two days names no day and says "then".
    EXPECT_EQ(ask(runner, Ask::agenda, "what's on today and tomorrow"), "Nothing on my calendar then.");
    EXPECT_EQ(ask(runner, Ask::agenda, "오늘이랑 내일 일정", true), "그때는 일정이 없어요.");
}

TEST(RunnerEvents, agendaOfFifteenShowsTwelveAndCountsTheRest) {
    std::vector<CalendarEvent> events;
    // Fifteen 20-minute slots start every 30 minutes (1800 s) from 8:00, plus one all-day event,
    // for 16 events in all.
    for (int i = 0; i < 15; ++i)
        events.push_back(event("Slot " + std::to_string(i + 1), kst(12, 8).adding(i * 1800.0), kst(12, 8).adding(i * 1800.0 + 1200)));
    events.push_back(event("Holiday", kst(12, 0), kst(13, 0), "", std::nullopt, true));
    const Runner runner = runnerAt(seoul, seoulNow, calendarTools(events));
    const std::string english = ask(runner, Ask::agenda, "what do I have tomorrow");
    // Splits on '\n' and keeps the text after the last newline, so n newlines give n + 1 lines.
    const auto lines = [](const std::string& text) {
        Lines out;
        std::size_t start = 0;
        for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
            out.push_back(text.substr(start, end - start));
        out.push_back(text.substr(start));
        return out;
    };
    const Lines got = lines(english);
    // 14 lines are one header, twelve events (the all-day Holiday, then Slot 1 to Slot 11) and one
    // count line; 16 − 12 = 4 are left to count.
    ASSERT_EQ(got.size(), 14u) << english;
    EXPECT_EQ(got[0], "Tomorrow (Mar 12)");
    // All-day events come before timed ones.
    EXPECT_EQ(got[1], "all day Holiday");
    EXPECT_EQ(got[2], "8:00–8:20 Slot 1");
    EXPECT_EQ(got[13], "and 4 more");
    EXPECT_EQ(lines(ask(runner, Ask::agenda, "내일 일정", true)).back(), "그 밖에 4개");
    EXPECT_EQ(lines(ask(runner, Ask::agenda, "내일 일정", true)).front(), "내일(3/12) 일정");

    // Keeps the first twelve slots and drops the Holiday, so the answer is a header plus twelve
    // lines with no count line.
    events.resize(12);
    const Runner twelve = runnerAt(seoul, seoulNow, calendarTools(events));
    EXPECT_EQ(lines(ask(twelve, Ask::agenda, "what do I have tomorrow")).size(), 13u);
}

TEST(RunnerEvents, agendaOverTwoDaysPrefixesEachLine) {
    const Runner runner = runnerAt(seoul, seoulNow,
                                   calendarTools({event("Standup", kst(11, 11), kst(11, 11, 15), "Room 2"),
                                                  event("Lunch", kst(12, 12), kst(12, 13))}));
    // Over two days each line carries its own day, and there is no header; the place follows after
    // a comma.
    EXPECT_EQ(ask(runner, Ask::agenda, "what's on today and tomorrow"),
              "Wednesday (Mar 11) 11:00–11:15 Standup, Room 2\nThursday (Mar 12) 12:00–13:00 Lunch");
}

TEST(RunnerEvents, firstNextAndAllDayEvents) {
    const Runner runner = runnerAt(seoul, seoulNow,
                                   calendarTools({event("Conference", kst(12, 0), kst(13, 0), "", std::nullopt, true),
                                                  event("Dentist", kst(12, 8), kst(12, 9)),
                                                  event("Design review", kst(12, 10), kst(12, 11)),
                                                  event("Team sync", kst(13, 9), kst(13, 10))}));
    // "first thing" skips the all-day Conference and takes the 8:00 Dentist.
    EXPECT_EQ(ask(runner, Ask::first, "first thing tomorrow"), "First on Tomorrow (Mar 12): 8:00 Dentist");
    // "first meeting" skips the Dentist and takes the 10:00 Design review.
    EXPECT_EQ(ask(runner, Ask::first, "first meeting tomorrow"), "First on Tomorrow (Mar 12): 10:00 Design review");
    EXPECT_EQ(ask(runner, Ask::first, "내일 첫 회의", true), "내일(3/12) 첫 일정: 10:00 Design review");
    // Over several days the answer names the day it found.
    EXPECT_EQ(ask(runner, Ask::first, "first meeting on Thursday or Friday"),
              "First on Tomorrow (Mar 12): 10:00 Design review");
    // Today has nothing, so the answer is the empty-day sentence, not tomorrow's first event.
    EXPECT_EQ(ask(runner, Ask::first, "first meeting today"), "Nothing on my calendar for Today (Mar 11).");
    EXPECT_EQ(ask(runner, Ask::next, "what's my next meeting"), "Next: Tomorrow (Mar 12) 10:00 Design review");
    // The Korean ask gets the 8:00 Dentist, while the English "next meeting" above got the Design
    // review.
    EXPECT_EQ(ask(runner, Ask::next, "다음 일정", true), "다음 일정: 내일(3/12) 8:00 Dentist");
}

TEST(RunnerEvents, nextRefusesAnAbsentKindAndSaysWhenNothingIsAhead) {
    const Runner lunchOnly = runnerAt(seoul, seoulNow, calendarTools({event("Lunch", kst(12, 12), kst(12, 13))}));
    // Only Lunch is on the calendar, so asking for a meeting is refused instead of answering with
    // Lunch.
    EXPECT_EQ(refusal([&] { ask(lunchOnly, Ask::next, "when is my next meeting"); }), "That isn't on your calendar.");
    const Runner empty = runnerAt(seoul, seoulNow, calendarTools({}));
    // With nothing at all, the answer names the two-week window it searched.
    EXPECT_EQ(ask(empty, Ask::next, "what's next"), "Nothing on my calendar for the next two weeks.");
    EXPECT_EQ(ask(empty, Ask::next, "다음 일정 뭐야", true), "앞으로 2주 동안 일정이 없어요.");
}

TEST(RunnerEvents, linkOfOneEventShowsAFoundStep) {
    const Runner runner = runnerAt(
        seoul, seoulNow,
        calendarTools({event("Design review", kst(12, 10), kst(12, 11), "", "https://meet.example.com/dr"),
                       event("Lunch", kst(12, 12), kst(12, 13))}));
    Recorder recorder;
    EXPECT_EQ(runner.events(Ask::link, "link for the design review", false, {recorder.sink(), {}}),
              "https://meet.example.com/dr");
    // A single matched event adds a third, "Found" step after the working and done steps.
    EXPECT_EQ(recorder.lines(), (Lines{"calendar working Checking your calendar", "calendar done Checked your calendar",
                                       "calendar done Found “Design review”"}));
    // A matched event with no link is refused.
    EXPECT_EQ(refusal([&] { ask(runner, Ask::link, "link for lunch"); }), "That event has no link.");
}

TEST(RunnerEvents, linksOfSeveralMeetingsOnAnAskedDay) {
    const Runner runner = runnerAt(
        seoul, seoulNow,
        calendarTools({event("Team sync", kst(12, 9), kst(12, 10), "", "https://meet.example.com/1"),
                       event("Design review", kst(12, 11), kst(12, 12), "", "https://meet.example.com/2"),
                       event("Client call", kst(12, 14), kst(12, 15), "", "https://meet.example.com/3"),
                       event("Lunch", kst(12, 12), kst(12, 13))}));
    Recorder recorder;
    // Only events with links are listed, in start order, so Lunch is left out.
    EXPECT_EQ(runner.events(Ask::link, "meeting links tomorrow", false, {recorder.sink(), {}}),
              "9:00 Team sync https://meet.example.com/1\n11:00 Design review https://meet.example.com/2\n"
              "14:00 Client call https://meet.example.com/3");
    // Several results add no "Found" step, only the working and done lines.
    EXPECT_EQ(recorder.lines().size(), 2u);
}

TEST(RunnerEvents, timeAndPlaceOfAnEvent) {
    const Runner runner = runnerAt(seoul, seoulNow,
                                   calendarTools({event("Dentist", kst(13, 14), kst(13, 15), "Smile Clinic"),
                                                  event("Design review", kst(12, 10), kst(12, 11))}));
    // The time answer names the event, its day and the hour.
    EXPECT_EQ(ask(runner, Ask::time, "when is the dentist"), "Dentist: Friday (Mar 13) at 2 PM");
    EXPECT_EQ(ask(runner, Ask::time, "치과 언제야", true), "Dentist: 금요일(3/13) 오후 2시");
    // The place answer puts the place first, then the event and its time in brackets.
    EXPECT_EQ(ask(runner, Ask::place, "where is the dentist"), "Smile Clinic (Dentist, Friday (Mar 13) at 2 PM)");
    EXPECT_EQ(refusal([&] { ask(runner, Ask::place, "where is the design review"); }),
              "That event has no place on it.");
    EXPECT_EQ(refusal([&] { ask(runner, Ask::time, "when is the plumber coming"); }), "That isn't on your calendar.");
}

TEST(RunnerEvents, clockAndPartNarrowing) {
    const Runner runner = runnerAt(seoul, seoulNow,
                                   calendarTools({event("Standup", kst(12, 9), kst(12, 9, 15), "Room 1"),
                                                  event("Review", kst(12, 15), kst(12, 16), "Room 7"),
                                                  event("Offsite", kst(12, 0), kst(13, 0), "Busan", std::nullopt, true)}));
    // "3pm" picks the 15:00 Review out of the three events that day.
    EXPECT_EQ(ask(runner, Ask::place, "where is my 3pm tomorrow"), "Room 7 (Review, Thursday (Mar 12) at 3 PM)");
    // An agenda ignores the clock time; a part of day drops all-day events even when that leaves nothing.
    EXPECT_EQ(ask(runner, Ask::agenda, "tomorrow afternoon"), "Tomorrow (Mar 12)\n15:00–16:00 Review, Room 7");
    // Evening drops the all-day Offsite, and nothing timed is left in the evening.
    EXPECT_EQ(ask(runner, Ask::agenda, "tomorrow evening"), "Nothing on my calendar for Tomorrow (Mar 12).");
}

TEST(RunnerEvents, aTimeRangeDropsAllDayEventsAndOutranksClockAndPart) {
    const Runner runner = runnerAt(seoul, seoulNow,
                                   calendarTools({event("Standup", kst(12, 9), kst(12, 9, 15)),
                                                  event("Review", kst(12, 15), kst(12, 16)),
                                                  event("Offsite", kst(12, 0), kst(13, 0), "", std::nullopt, true)}));
    // The range keeps only Review: Standup at 9:00 falls outside 2 to 5 PM, and the all-day
    // Offsite is dropped.
    EXPECT_EQ(ask(runner, Ask::agenda, "tomorrow between 2 and 5pm"), "Tomorrow (Mar 12)\n15:00–16:00 Review");
}

TEST(RunnerEvents, eventEndingBeforeItStartsIsShownAsAMoment) {
    const Runner runner = runnerAt(seoul, seoulNow, calendarTools({event("Broken", kst(12, 10), kst(12, 9))}));
    // An end before the start is shown as the start time twice.
    EXPECT_EQ(ask(runner, Ask::agenda, "what do I have tomorrow"), "Tomorrow (Mar 12)\n10:00–10:00 Broken");
}

TEST(RunnerEvents, freeTimeLines) {
    // Busy 13:00–14:00 and 16:00–17:00 tomorrow.
    const Runner runner = runnerAt(seoul, seoulNow, calendarTools({}, {{kst(12, 13), kst(12, 14)},
                                                                       {kst(12, 16), kst(12, 17)}}));
    // The 9:00–18:00 window minus the two busy hours leaves three free spans.
    EXPECT_EQ(ask(runner, Ask::free, "am I free tomorrow"), "Tomorrow (Mar 12): free 9:00–13:00, 14:00–16:00, 17:00–18:00 (9:00–18:00)");
    // Asking for the afternoon narrows the window to 12–18, so the first free span starts at
    // 12:00.
    EXPECT_EQ(ask(runner, Ask::free, "내일 오후 비는 시간", true), "내일(3/12) 비는 시간: 12:00–13:00, 14:00–16:00, 17:00–18:00 (12–18시)");
    // Busy from 16:00 only touches the hour from 15:00.
    EXPECT_EQ(ask(runner, Ask::free, "free tomorrow at 3pm?"), "Tomorrow (Mar 12) at 3 PM: free");
    // 13:30 falls inside the 13:00–14:00 busy hour, so the answer says there is something on.
    EXPECT_EQ(ask(runner, Ask::free, "내일 오후 1시 30분 돼?", true), "내일(3/12) 오후 1시 반: 일정이 있어요");
    // A past day is refused.
    EXPECT_EQ(refusal([&] { ask(runner, Ask::free, "was I free yesterday"); }), "That day has already passed.");

    // At 17:40 only twenty minutes of the 9:00–18:00 window are left, and the answer says nothing
    // is free.
    const Runner late = runnerAt(seoul, kst(11, 17, 40), calendarTools({}));
    EXPECT_EQ(ask(late, Ask::free, "am I free today"), "Today (Mar 11): nothing free (9:00–18:00)");
}

TEST(RunnerEvents, freeOverTenNamedDaysAnswersSeven) {
    const Runner runner = runnerAt(seoul, seoulNow, calendarTools({}));
    // March 12 to March 21 names ten days, but six newlines mean seven lines, and the last is Mar
    // 18, six days after the first.
    const std::string answer = ask(runner, Ask::free, "free from March 12 to March 21?");
    EXPECT_EQ(std::count(answer.begin(), answer.end(), '\n'), 6) << answer;
    EXPECT_EQ(answer.substr(answer.rfind('\n') + 1), "Wednesday (Mar 18): free 9:00–18:00 (9:00–18:00)");
}

TEST(RunnerEvents, freeOnADaylightSavingDay) {
    // Sunday Mar 8 2026 is the day New York clocks move forward; the window still reads 9:00–18:00
    // in wall time, with the noon hour busy.
    const Runner runner =
        runnerAt(newYork, wall(newYork, 2026, 3, 6, 10),
                 calendarTools({}, {{wall(newYork, 2026, 3, 8, 12), wall(newYork, 2026, 3, 8, 13)}}));
    EXPECT_EQ(ask(runner, Ask::free, "am I free on Sunday"), "Sunday (Mar 8): free 9:00–12:00, 13:00–18:00 (9:00–18:00)");
}

TEST(RunnerEvents, aStoppedRunEndsCancelledWithoutTheDoneStep) {
    const Runner runner = runnerAt(seoul, seoulNow, calendarTools({event("Lunch", kst(12, 12), kst(12, 13))}));
    std::stop_source stop;
    // Stop is requested before the call, so each ask records the working step and then throws
    // Cancelled before the done step.
    stop.request_stop();
    for (const Ask what : {Ask::agenda, Ask::free}) {
        Recorder recorder;
        EXPECT_THROW(runner.events(what, "tomorrow", false, {recorder.sink(), stop.get_token()}), platform::Cancelled);
        EXPECT_EQ(recorder.lines(), (Lines{"calendar working Checking your calendar"}));
    }
}

TEST(RunnerEvents, refusalsAndAccess) {
    Runner runner = runnerAt(seoul, seoulNow);
    Recorder recorder;
    // No calendar tool is given, so the call throws AccessNeeded after the working step.
    EXPECT_THROW(runner.events(Ask::agenda, "today", false, {recorder.sink(), {}}), AccessNeeded);
    EXPECT_EQ(recorder.lines(), (Lines{"calendar working Checking your calendar"}));
    // The date named does not exist, so the ask is refused before any lookup.
    EXPECT_EQ(refusal([&] { ask(runner, Ask::agenda, "2026년 2월 30일 일정", true); }),
              "Velmoran can't tell which day that is. Write the date instead.");
    // With the calendar skipped, the refusal comes before any step is recorded.
    runner.request.skippedApps = {"calendar"};
    Recorder none;
    EXPECT_EQ(refusal([&] { runner.events(Ask::agenda, "today", false, {none.sink(), {}}); }),
              "Velmoran can't know that without your calendar.");
    EXPECT_TRUE(none.empty());
}

// ---- Free-time offers

TEST(RunnerFreeTime, readySentenceAndRefusals) {
    const Runner runner = runnerAt(seoul, seoulNow, calendarTools({}, {{kst(12, 9), kst(12, 18)}}));
    Recorder recorder;
    // An empty draft still gets an offer built from the calendar, with both calendar steps
    // recorded.
    const std::string offer = runner.freeTime("", false, std::nullopt, {recorder.sink(), {}});
    EXPECT_EQ(offer.rfind("How about ", 0), 0u) << offer;
    EXPECT_EQ(recorder.lines(),
              (Lines{"calendar working Checking your calendar", "calendar done Checked your calendar"}));
    // A single time already past today is refused.
    EXPECT_EQ(refusal([&] { runner.freeTime("today at 9am", false, std::nullopt, {recorder.sink(), {}}); }),
              "That time has already passed.");
    // When another day is also offered, the past time alone does not cause that refusal.
    EXPECT_NE(refusal([&] { runner.freeTime("today or tomorrow at 9am", false, std::nullopt, {recorder.sink(), {}}); }),
              "That time has already passed.");
    EXPECT_EQ(refusal([&] { runner.freeTime("yesterday", false, std::nullopt, {recorder.sink(), {}}); }),
              "That day has already passed.");

    // Busy from Mar 11 to Mar 31 covers the whole two-week search.
    const Runner full = runnerAt(seoul, seoulNow, calendarTools({}, {{kst(11, 0), kst(31, 0)}}));
    EXPECT_EQ(refusal([&] { full.freeTime("", false, std::nullopt, {recorder.sink(), {}}); }),
              "Nothing is free in the next two weeks.");
}

TEST(RunnerFreeTime, twoStartsOnOneDayNameTheDayOnce) {
    // Only 14:00 to 16:00 tomorrow is open.
    const Runner runner = runnerAt(seoul, seoulNow, calendarTools({}, {{kst(11, 0), kst(12, 14)}, {kst(12, 16), kst(31, 0)}}));
    Recorder recorder;
    const std::string offer = runner.freeTime("tomorrow", false, std::nullopt, {recorder.sink(), {}});
    // " or " comes right after the first day-and-time, so the second start on the same day leaves
    // the day out.
    EXPECT_EQ(offer.find(" or "), offer.find("Thursday (Mar 12) at 2 PM") + std::string("Thursday (Mar 12) at 2 PM").size())
        << offer;
    // One '(' in the whole offer means the date is written once.
    EXPECT_EQ(std::count(offer.begin(), offer.end(), '('), 1) << offer;
}

TEST(RunnerFreeTime, koreanRegisterAndATakenTime) {
    // Tomorrow 15:00 is busy; the offer says so and moves on.
    const Runner runner = runnerAt(seoul, seoulNow, calendarTools({}, {{kst(12, 15), kst(12, 16)}}));
    Recorder recorder;
    const std::string casualDraft = "내일 3시에 보자";
    // The draft must read as casual for the casual wording checked below.
    ASSERT_EQ(Lang::registerOf(casualDraft), Lang::Register::casual);
    const std::string casual = runner.freeTime(casualDraft, true, std::nullopt, {recorder.sink(), {}});
    // The busy 15:00 hour is named first as not working, then other times are offered.
    EXPECT_EQ(casual.rfind("내일(3/12) 오후 3시는 어렵고, ", 0), 0u) << casual;
    EXPECT_EQ(casual.substr(casual.size() - std::string(" 어때?").size()), " 어때?") << casual;
    // A polite draft gets the polite joining phrase and ending.
    const std::string polite = runner.freeTime("내일 3시에 시간 괜찮으세요?", true, std::nullopt, {recorder.sink(), {}});
    EXPECT_NE(polite.find("는 어려운데, "), std::string::npos) << polite;
    EXPECT_EQ(polite.substr(polite.size() - std::string(" 어떠세요?").size()), " 어떠세요?") << polite;
    // In English the busy time leads with "doesn't work for me".
    const std::string english = runner.freeTime("tomorrow at 3pm", false, std::nullopt, {recorder.sink(), {}});
    EXPECT_EQ(english.rfind("Thursday (Mar 12) at 3 PM doesn't work for me. How about ", 0), 0u) << english;
}

TEST(RunnerFreeTime, skippedCalendarAndMissingCalendar) {
    Runner runner = runnerAt(seoul, seoulNow);
    Recorder recorder;
    // No calendar tool: AccessNeeded after the working step.
    EXPECT_THROW(runner.freeTime("tomorrow", false, std::nullopt, {recorder.sink(), {}}), AccessNeeded);
    EXPECT_EQ(recorder.lines(), (Lines{"calendar working Checking your calendar"}));
    runner.request.skippedApps = {"calendar"};
    Recorder none;
    // With the calendar skipped, a blank draft gets a plain question and no steps; the flag for
    // Korean picks the language.
    EXPECT_EQ(runner.freeTime("", false, std::nullopt, {none.sink(), {}}), "When works for you?");
    EXPECT_EQ(runner.freeTime(" ", true, std::nullopt, {none.sink(), {}}), "언제 시간 괜찮으세요?");
    EXPECT_TRUE(none.empty());
}

TEST(RunnerFreeTime, theModelWordsAFindATimeDraftOnly) {
    // Only 14:00 to 16:00 tomorrow is open: the offer names both hours.
    Runner runner = runnerAt(seoul, seoulNow, calendarTools({}, {{kst(11, 0), kst(12, 14)}, {kst(12, 16), kst(31, 0)}}));
    auto model = std::make_shared<ScriptedTextModel>();
    runner.model = model;
    // The model words the offer only under the "find-a-time" skill.
    runner.request.skill.id = "find-a-time";
    Recorder recorder;
    const std::string worded = "Could we meet Thursday (Mar 12) at 2 PM or 3 PM?";
    model->queue(ScriptedTextModel::says(worded));
    EXPECT_EQ(runner.freeTime("Can we meet tomorrow?", false, std::nullopt, {recorder.sink(), {}}), worded);
    // Exactly one model call, and its words are returned unchanged.
    EXPECT_EQ(model->calls(), 1u);

    // Too few letters, too long, or another skill: the ready sentence, unasked.
    EXPECT_EQ(runner.freeTime("2 ?", false, std::nullopt, {recorder.sink(), {}}).rfind("How about ", 0), 0u);
    EXPECT_EQ(runner.freeTime(std::string(301, 'a'), false, std::nullopt, {recorder.sink(), {}}).rfind("How about ", 0), 0u);
    runner.request.skill.id = "auto";
    EXPECT_EQ(runner.freeTime("Can we meet tomorrow?", false, std::nullopt, {recorder.sink(), {}}).rfind("How about ", 0), 0u);
    EXPECT_EQ(model->calls(), 1u);

    // With the calendar skipped, a draft comes back proofread by the model.
    runner.request.skippedApps = {"calendar"};
    // With the calendar skipped, the model proofreads the draft instead, for a second call.
    model->queue(ScriptedTextModel::says("Can we meet tomorrow?"));
    EXPECT_EQ(runner.freeTime("can we meet tomorow?", false, std::nullopt, {recorder.sink(), {}}), "Can we meet tomorrow?");
    EXPECT_EQ(model->calls(), 2u);
}

// ---- Contact answers

ContactAsk contactAsk(ContactAsk::Field field, std::vector<std::string> names) {
    ContactAsk a;
    a.field = field;
    a.names = std::move(names);
    return a;
}

TEST(RunnerContact, valueWithNameOrAloneInAForm) {
    // Cards cover a person with one number, a person with two numbers, a company with no person
    // name, and a card with neither name.
    ContactCard mina = card("Mina Park", true, {{"mobile", "010-1234-5678"}});
    mina.birthday = DateParts{};
    mina.birthday->month = 5;
    mina.birthday->day = 15;
    ContactCard twoNumbers = card("Jun Lee", true, {{"home", "02-111-2222"}, {"work", "02-333-4444"}});
    ContactCard company = card("", true, {{"", "1588-0000"}}, "Acme Corp");
    ContactCard blank = card("", true, {{"", "1588-9999"}});
    ToolBox tools;
    tools.contacts = std::make_shared<NamedContacts>(std::map<std::string, std::vector<ContactCard>>{
        {"Mina", {mina}}, {"Jun", {twoNumbers}}, {"Acme", {company}}, {"Blank", {blank}}});
    Runner runner = runnerAt(seoul, seoulNow, tools);
    Recorder recorder;
    const auto answer = [&](ContactAsk::Field field, const std::string& name, bool korean = false) {
        return runner.contact(contactAsk(field, {name}), korean, {recorder.sink(), {}});
    };
    // A person's value follows the full name.
    EXPECT_EQ(answer(ContactAsk::Field::phone, "Mina"), "Mina Park 010-1234-5678");
    EXPECT_EQ(answer(ContactAsk::Field::birthday, "Mina"), "Mina Park's birthday: May 15");
    EXPECT_EQ(answer(ContactAsk::Field::birthday, "Mina", true), "Mina Park 생일 5월 15일");
    // With no person name, the company name labels the value.
    EXPECT_EQ(answer(ContactAsk::Field::phone, "Acme"), "Acme Corp 1588-0000");
    // With neither name, the value comes alone.
    EXPECT_EQ(answer(ContactAsk::Field::phone, "Blank"), "1588-9999");
    const std::string two = answer(ContactAsk::Field::phone, "Jun");
    // Two numbers put the name on its own line before them.
    EXPECT_EQ(two.rfind("Jun Lee\n", 0), 0u) << two;
    // A missing field is refused with the contact's name.
    EXPECT_EQ(refusal([&] { answer(ContactAsk::Field::email, "Mina"); }), "Mina Park has no email in your contacts.");

    FieldContext form;
    form.kind = FieldContext::Kind::form;
    // Inside a form field a single value comes alone, with no name.
    runner.request.field = form;
    EXPECT_EQ(answer(ContactAsk::Field::phone, "Mina"), "010-1234-5678");
    // With two numbers the name line stays, even in a form.
    EXPECT_EQ(answer(ContactAsk::Field::phone, "Jun").rfind("Jun Lee\n", 0), 0u);
}

TEST(RunnerContact, selfAndSkippedRefuseBeforeReading) {
    auto contacts = std::make_shared<NamedContacts>(std::map<std::string, std::vector<ContactCard>>{});
    ToolBox tools;
    tools.contacts = contacts;
    Runner runner = runnerAt(seoul, seoulNow, tools);
    Recorder recorder;
    // No name, or names the refusal treats as the user, are refused.
    for (const auto& names : {std::vector<std::string>{}, std::vector<std::string>{"My"}, std::vector<std::string>{"내"}}) {
        EXPECT_EQ(refusal([&] { runner.contact(contactAsk(ContactAsk::Field::phone, names), false, {recorder.sink(), {}}); }),
                  "Velmoran can't tell which contact is you. Use the name.");
    }
    // A skipped contacts app refuses too; nothing is recorded and the contacts are never asked.
    runner.request.skippedApps = {"contacts"};
    EXPECT_EQ(refusal([&] { runner.contact(contactAsk(ContactAsk::Field::phone, {"Mina"}), false, {recorder.sink(), {}}); }),
              "Velmoran can't know that without your contacts.");
    EXPECT_TRUE(recorder.empty());
    EXPECT_TRUE(contacts->asked().empty());
}

// ---- Reminder answers

ReminderItem reminder(std::string title, std::optional<Date> due, std::string list = {}) {
    ReminderItem item;
    item.title = std::move(title);
    item.due = due;
    item.list = std::move(list);
    return item;
}

TEST(RunnerReminders, twelveLinesThenACount) {
    std::vector<ReminderItem> items;
    // Fifteen reminders with no due date.
    for (int i = 0; i < 15; ++i) items.push_back(reminder("Task " + std::to_string(i), std::nullopt));
    ToolBox tools;
    tools.reminders = std::make_shared<MemoryReminders>(items);
    const Runner runner = runnerAt(seoul, seoulNow, tools);
    Recorder recorder;
    const std::string english = runner.reminders("my reminders", false, {recorder.sink(), {}});
    // Twelve newlines give thirteen lines: twelve reminders and one count line, 15 − 12 = 3.
    EXPECT_EQ(std::count(english.begin(), english.end(), '\n'), 12) << english;
    EXPECT_EQ(english.substr(english.rfind('\n') + 1), "- and 3 more");
    const std::string korean = runner.reminders("할 일 알려줘", true, {recorder.sink(), {}});
    EXPECT_EQ(korean.substr(korean.rfind('\n') + 1), "- 그 밖에 3개");
}

TEST(RunnerReminders, nothingLeftNamesTheOneDay) {
    ToolBox tools;
    // The only reminder is due on Mar 20, after tomorrow.
    tools.reminders = std::make_shared<MemoryReminders>(std::vector<ReminderItem>{reminder("Later", kst(20, 0))});
    const Runner runner = runnerAt(seoul, seoulNow, tools);
    Recorder recorder;
    // A single-day ask names the day when nothing is due by then.
    EXPECT_EQ(runner.reminders("what's due tomorrow", false, {recorder.sink(), {}}),
              "Nothing left to do for Tomorrow (Mar 12).");
    EXPECT_EQ(runner.reminders("내일 할 일", true, {recorder.sink(), {}}), "내일(3/12)까지 남은 할 일이 없어요.");
    // An ask covering two days names no day.
    EXPECT_EQ(runner.reminders("what's due tomorrow or friday", false, {recorder.sink(), {}}), "Nothing left to do.");
    EXPECT_EQ(runner.reminders("내일이나 금요일 할 일", true, {recorder.sink(), {}}), "남은 할 일이 없어요.");
}

TEST(RunnerReminders, namedListMustExist) {
    ToolBox tools;
    tools.reminders = std::make_shared<MemoryReminders>(
        std::vector<ReminderItem>{reminder("Report", std::nullopt, "업무"), reminder("Milk", std::nullopt, "Home")});
    Runner runner = runnerAt(seoul, seoulNow, tools);
    Recorder recorder;
    // A named list that does not exist is refused.
    EXPECT_EQ(refusal([&] { runner.reminders("운동 할 일 목록 보여줘", true, {recorder.sink(), {}}); }),
              "There's no list by that name in your reminders.");
    // A day word is not taken as a list name, so there is no refusal.
    EXPECT_EQ(refusal([&] { runner.reminders("오늘 할 일 목록 보여줘", true, {recorder.sink(), {}}); }), "(no refusal)");
    EXPECT_EQ(refusal([&] { runner.reminders("업무 할 일 목록 보여줘", true, {recorder.sink(), {}}); }), "(no refusal)");
    // Lowercase "home" still finds the "Home" list.
    EXPECT_EQ(refusal([&] { runner.reminders("home 할일 리스트", true, {recorder.sink(), {}}); }), "(no refusal)");

    // A skipped reminders app is refused.
    runner.request.skippedApps = {"reminders"};
    EXPECT_EQ(refusal([&] { runner.reminders("my reminders", false, {recorder.sink(), {}}); }),
              "Velmoran can't know that without your reminders.");
}

TEST(RunnerReminders, tenThousandReminders) {
    std::vector<ReminderItem> items;
    // Due dates cycle over five days from Mar 11 (i % 5), so 2000 of the 10000 fall on today.
    for (int i = 0; i < 10000; ++i) items.push_back(reminder("Task " + std::to_string(i), kst(11 + i % 5, 0)));
    ToolBox tools;
    tools.reminders = std::make_shared<MemoryReminders>(items);
    Recorder recorder;
    const std::string answer = runnerAt(seoul, seoulNow, tools).reminders("what's due today", false, {recorder.sink(), {}});
    // Twelve are listed, and 2000 − 12 = 1988 are counted.
    EXPECT_EQ(answer.substr(answer.rfind('\n') + 1), "- and 1988 more");
}

}  // namespace
