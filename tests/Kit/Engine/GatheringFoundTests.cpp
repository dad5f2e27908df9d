#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Foundation/CalendarMath.hpp"
#include "VelmoranKit/Engine/Gathering.hpp"
#include "VelmoranKit/Text/Find.hpp"

namespace velmoran {
namespace {

using namespace Gathering;
using Strings = std::vector<std::string>;
using Fact = Found::Fact;
using Put = Found::Put;

// Wednesday 2026-12-16, 10:00 in Seoul.
const platform::Date now = platform::Date::fromUnix(1797382800.0);
const platform::Calendar seoul{"gregorian", "Asia/Seoul", "ko_KR"};

// Builds a time `dayOffset` calendar days from the start of `now`'s day, plus the hour and minute
// as seconds. For example, at(1, 9) is 09:00 on the day after `now`, and at(0, 0, 5) is five past
// midnight today.
platform::Date at(int dayOffset, int hour, int minute = 0) {
    const platform::CalendarMath math(seoul);
    const platform::Date day = *math.adding(dayOffset, platform::CalendarMath::Unit::day, math.startOfDay(now));
    return day.adding(hour * 3600.0 + minute * 60.0);
}

TEST(FoundFacts, DataBlock) {
    // Each line gets a "- " prefix, and lines are joined by newlines with none at the end. An
    // empty `Found` gives an empty string.
    EXPECT_EQ((Found{{"회의: 3시", "장소: 2층"}, {}, {}}).data(), "- 회의: 3시\n- 장소: 2층");
    EXPECT_EQ(Found{}.data(), "");
}

TEST(FoundFacts, FillInAReplyAndElsewhere) {
    // With the second argument true, the matched notes become a "label: value" line; with false,
    // the value is added in parentheses after the match.
    const Found found{{"회의: 오후 3시"}, {}, {Put{"미팅 ?시간", "오후 3시", false}}};
    EXPECT_EQ(found.fill("미팅 시간 알려줘", true), "미팅 시간: 오후 3시");
    EXPECT_EQ(found.fill("미팅 시간 알려줘", false), "미팅 시간(오후 3시) 알려줘");
    // Without lines the notes come back as they are, puts and all.
    EXPECT_EQ((Found{{}, {}, found.puts}).fill("  미팅 시간 노션에서 찾아서  ", true), "  미팅 시간 노션에서 찾아서  ");
    // Values are written literally.
    const Found literal{{"x"}, {}, {Put{"금액", "$1 \\ $0", true}}};
    // Here the put's third field is true, so the value replaces the matched words instead of
    // following them.
    EXPECT_EQ(literal.fill("금액 확인", false), "$1 \\ $0 확인");
    // Even with no puts, filling drops the look-up phrase, turns "비는" into "빈" and collapses and
    // trims spaces. This needs at least one line, since without lines the notes are returned
    // unchanged.
    EXPECT_EQ((Found{{"x"}, {}, {}}).fill("노션에서 찾아서 정리해줘", false), "정리해줘");
    EXPECT_EQ((Found{{"x"}, {}, {}}).fill("비는 시간 알려줘", false), "빈 시간 알려줘");
    EXPECT_EQ((Found{{"x"}, {}, {}}).fill("  미팅  시간  ", false), "미팅 시간");
}

TEST(FoundFacts, WithoutLooking) {
    // Look-up phrases are removed together with what they ask to check, leaving the reply verb.
    EXPECT_EQ(withoutLooking("몇 시였는지 확인해서 답장"), "답장");
    EXPECT_EQ(withoutLooking("check the calendar and reply"), "reply");
    // Only "보고" goes here; "일정" stays because it is not part of a check phrase.
    EXPECT_EQ(withoutLooking("일정 보고 답장"), "일정 답장");
    EXPECT_EQ(withoutLooking(""), "");
}

TEST(FoundFacts, MissingAndTurnedWithOtherWordings) {
    // Each fact has its text, the ways it may be written, anchors used by `mend`, and an optional
    // pattern that marks a changed value.
    const Found found{{},
                      {Fact{"3:00 PM", {"3:00 PM", "15:00", "3시"}, {}, std::nullopt},
                       Fact{"Room 2", {"room 2", "2번 방"}, {}, std::string("room [013-9]")},
                       Fact{"no ways", {}, {}, std::nullopt}},
                      {}};
    // A fact counts as present if any of its ways appears in the text, regardless of case and
    // spacing. A fact with no ways is always missing.
    EXPECT_EQ(found.missing("see you at 3:00pm"), (Strings{"Room 2", "no ways"}));
    EXPECT_EQ(found.missing("오후 3 시, 2번방"), (Strings{"no ways"}));
    EXPECT_EQ(found.missing("ROOM\n2 at 15:00"), (Strings{"no ways"}));
    // `turned` reports facts whose pattern matches the text: "room 3" fits the pattern while "room
    // 2" does not.
    EXPECT_EQ(found.turned("meet in room 3"), (Strings{"Room 2"}));
    EXPECT_EQ(found.turned("meet in room 2"), Strings{});
}

TEST(FoundFacts, MendPutsAFactBackBeforeItsAnchor) {
    const Found found{{}, {Fact{"오후 3시", {"오후 3시", "3시"}, {"x", "오후 회의"}, std::nullopt}}, {}};
    // No way is present, so the fact text goes before the anchor "오후 회의", found here without its
    // space.
    EXPECT_EQ(found.mend("내일 오후회의 잘 부탁해요"), "내일 오후 3시 오후회의 잘 부탁해요");
    EXPECT_EQ(found.mend("내일 3시 오후 회의"), "내일 3시 오후 회의");    // already stated
    EXPECT_EQ(found.mend("내일오후 회의"), "내일오후 회의");              // a syllable right before
    EXPECT_EQ(found.mend("no anchor here"), "no anchor here");
    const Found latin{{}, {Fact{"at 3 PM", {"3 pm"}, {"Weekly Sync"}, std::nullopt}}, {}};
    // The anchor with a doubled space is not found, while the joined uppercase form below is
    // found; regex characters in the text are matched as plain text.
    EXPECT_EQ(latin.mend("See you at the weekly  sync."), "See you at the weekly  sync.");
    EXPECT_EQ(latin.mend("See you at the weekly sync."), "See you at the at 3 PM weekly sync.");
    EXPECT_EQ(latin.mend("(a+)+$ WEEKLYSYNC"), "(a+)+$ at 3 PM WEEKLYSYNC");
}

TEST(Ways, ClockTimes) {
    EXPECT_EQ(clockWays(at(0, 15), seoul),
              (Strings{"15:00", "3:00", "3시", "15시", "3 am", "3 pm", "3am", "3pm", "3 a.m.", "3 p.m.", "3 o'clock"}));
    // Duplicates stay in the list: 9:30 reads the same on 12- and 24-hour clocks, so each form
    // appears twice.
    EXPECT_EQ(clockWays(at(0, 9, 30), seoul), (Strings{"9:30", "9:30", "9시 30분", "9시 30분", "9시 반", "9시 반", "9시반"}));
    const Strings midnight = clockWays(at(0, 0, 5), seoul);
    // Midnight gives the 24-hour "0:05" first, then the 12-hour "12:05".
    EXPECT_EQ(Strings(midnight.begin(), midnight.begin() + 2), (Strings{"0:05", "12:05"}));
}

TEST(Ways, DaysAfterNow) {
    const Strings base{"12/16", "12월 16일", "수요일", "수욜", "Wednesday", "Dec 16", "December 16", "16th", "16일"};
    Strings today = base;
    today.insert(today.end(), {"오늘", "today", "tonight"});
    // Today's date adds the relative words to the base list.
    EXPECT_EQ(dayWays(at(0, 18), now, seoul), today);
    const Strings tomorrow = dayWays(at(1, 9), now, seoul);
    EXPECT_EQ(Strings(tomorrow.end() - 2, tomorrow.end()), (Strings{"내일", "tomorrow"}));
    EXPECT_EQ(tomorrow.front(), "12/17");
    EXPECT_EQ(dayWays(at(2, 9), now, seoul).back(), "모레");
    EXPECT_EQ(dayWays(at(3, 9), now, seoul).back(), "19일");
    EXPECT_EQ(dayWays(at(-1, 9), now, seoul).back(), "15일");
    const Strings first = dayWays(at(16, 9), now, seoul);
    // Index 7 is the ordinal form; the expectation writes the first of the month with "th".
    EXPECT_EQ(first[7], "1th");
}

TEST(Ways, States) {
    EXPECT_EQ(stateWords("In Progress"), (Strings{"In Progress", "진행 중", "진행중", "작업 중", "작업중", "하고 있"}));
    EXPECT_EQ(stateGloss("In Progress"), "진행 중");
    // An unknown state gets only itself and no gloss; glossing ignores case, as "cancelled" shows.
    EXPECT_EQ(stateWords("Blocked"), (Strings{"Blocked"}));
    EXPECT_EQ(stateGloss("Blocked"), std::nullopt);
    EXPECT_EQ(stateGloss("cancelled"), "취소");
    EXPECT_EQ(stateGloss("Done"), "완료");
}

CalendarEvent ev(std::string title, platform::Date start, std::optional<std::string> link = std::nullopt, std::string location = "",
                 bool allDay = false) {
    // Each event lasts one hour. The arguments follow the field order: title, start, end, all-day,
    // location, link.
    return CalendarEvent{std::move(title), start, start.adding(3600), allDay, std::move(location), std::move(link)};
}

std::optional<std::string> picked(const std::vector<CalendarEvent>& events, const char* notes, std::optional<std::string> message,
                                  std::vector<EventWant> wants = {EventWant::time}) {
    const auto e = Gathering::event(events, notes, message, wants, now, seoul);
    return e ? std::optional<std::string>(e->title) : std::nullopt;
}

TEST(EventPicks, ScoresTiesAndThresholds) {
    const std::vector<CalendarEvent> events{
        ev("Design review", at(0, 15)),
        ev("Invoice sync", at(0, 11)),
        ev("Holiday", at(0, 0), std::nullopt, "", true),
        ev("Weekly", at(1, 9)),
        ev("Weekly", at(1, 14)),
    };
    EXPECT_EQ(picked(events, "invoice 건 몇 시였지", "hi"), "Invoice sync");
    // An all-day event is not picked even when its title is named.
    EXPECT_EQ(picked(events, "holiday 몇 시야", std::nullopt), std::nullopt);   // all-day events are never picked
    EXPECT_EQ(picked(events, "weekly 몇 시였지", std::nullopt), std::nullopt);  // a generic word scores 1
    // Reading "3시" as 15:00 ties the time to the afternoon design review.
    EXPECT_EQ(picked(events, "3시 미팅 몇 시였지", std::nullopt), "Design review");  // 3 o'clock read as 15:00
    // A tie goes to the earlier start.
    EXPECT_EQ(picked({ev("Budget talk", at(1, 14)), ev("Budget talk", at(1, 9))}, "budget talk", std::nullopt),
              "Budget talk");
    // The titles are equal, so only the start shows which event won the tie.
    EXPECT_EQ(Gathering::event({ev("Budget talk", at(1, 14)), ev("Budget talk", at(1, 9))}, "budget talk", std::nullopt, {}, now,
                               seoul)
                  ->start,
              at(1, 9));
    EXPECT_EQ(picked({}, "anything", "x"), std::nullopt);
}

TEST(EventPicks, OneCandidateOnAnAskedDay) {
    const std::vector<CalendarEvent> one{ev("Team weekly", at(1, 10))};
    // "weekly" is generic (+1), "team" missed (-0.5): 0.5 in all.
    EXPECT_EQ(picked(one, "내일 weekly 몇 시지", std::nullopt), "Team weekly");
    // Without "내일" naming the candidate's day, a score of 0.5 is too low.
    EXPECT_EQ(picked(one, "weekly 몇 시지", std::nullopt), std::nullopt);
}

TEST(EventPicks, KindFilters) {
    const std::vector<CalendarEvent> clinic{ev("서울 치과 진료", at(1, 10)), ev("팀 회의", at(1, 14))};
    // Kind words link a clinic visit ask to a dental title, and a lunch appointment ask to a lunch
    // event.
    EXPECT_EQ(picked(clinic, "내일 병원 예약 몇 시였지", std::nullopt), "서울 치과 진료");
    const std::vector<CalendarEvent> social{ev("Doctor visit", at(1, 10)), ev("Team lunch", at(1, 12))};
    EXPECT_EQ(picked(social, "내일 점심 약속 몇 시", std::nullopt), "Team lunch");
    const std::vector<CalendarEvent> places{ev("회의 A", at(1, 10), std::nullopt, "3층"), ev("회의 B", at(1, 14))};
    // For a place want, the event that has a location is picked.
    EXPECT_EQ(picked(places, "내일 미팅 장소", std::nullopt, {EventWant::place}), "회의 A");
}

TEST(EventPicks, ManyEventsWithDistinctTitles) {
    std::vector<CalendarEvent> events;
    // Titles are full of regex metacharacters and spread over five days, so picking must treat
    // them as text and find the one numbered title.
    for (int i = 0; i < 10000; ++i) events.push_back(ev("Project (a+)+$ C++ sync " + std::to_string(i), at(i % 5, 9)));
    EXPECT_EQ(picked(events, "project c++ sync 777 몇 시", std::nullopt), "Project (a+)+$ C++ sync 777");
    // Titles are searched as text: a second run compiles nothing new, so
    // the shared cache neither grows nor empties itself.
    const std::size_t cached = Find::cacheCount();
    EXPECT_EQ(picked(events, "project c++ sync 778 몇 시", std::nullopt), "Project (a+)+$ C++ sync 778");
    EXPECT_EQ(Find::cacheCount(), cached);
}

TEST(TodoPicks, TitleWordsAndStopWords) {
    using Items = std::vector<std::pair<std::string, std::optional<std::string>>>;
    const Items invoices{{"Send invoice", std::nullopt}, {"Send report", std::string("Fri")}};
    EXPECT_EQ(todo(invoices, "invoice 마감 언제야", std::nullopt), 0u);
    // A title matched only by the stop word "확인" is not picked.
    EXPECT_EQ(todo({{"예약 확인", std::nullopt}}, "확인해줘", std::nullopt), std::nullopt);
    // A tie goes to the first item.
    EXPECT_EQ(todo({{"A report", std::nullopt}, {"B report", std::nullopt}}, "report", std::nullopt), 0u);
    EXPECT_EQ(todo({}, "x", std::string("y")), std::nullopt);
    Items many;
    for (int i = 0; i < 1000; ++i) many.push_back({"\\E task" + std::to_string(i), std::nullopt});
    // With empty notes the message is searched. "task999" picks index 999 exactly, and the "\E" in
    // each title is harmless.
    EXPECT_EQ(todo(many, "", std::string("task999 due?")), 999u);
}

}  // namespace
}  // namespace velmoran
