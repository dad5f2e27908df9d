#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Foundation/CalendarMath.hpp"
#include "VelmoranKit/Engine/Asking.hpp"
#include "VelmoranKit/Engine/ReminderAsk.hpp"

namespace velmoran {
namespace {

// Wednesday 2026-12-16, 16:00 in Seoul.
const platform::Date now = platform::Date::fromUnix(1797382800.0 + 6 * 3600);
const platform::Calendar seoul{"gregorian", "Asia/Seoul", "ko_KR"};

platform::Date at(int dayOffset, int hour, int minute = 0) {
    const platform::CalendarMath math(seoul);
    const platform::Date day = *math.adding(dayOffset, platform::CalendarMath::Unit::day, math.startOfDay(now));
    return day.adding(hour * 3600.0 + minute * 60.0);
}

platform::Date dayStart(int dayOffset) { return at(dayOffset, 0); }

TEST(PlaceQuestions, KoreanAndEnglish) {
    struct Case {
        const char* text;
        bool place;
    };
    const Case cases[] = {
        {"나 지금 어디야?", true},
        {"여기 어디야", false},
        {"여기 어디지", true},
        {"내 위치 알려줘", true},
        {"현재 위치", true},
        {"현재 위치?", false},
        {"where am i?", true},
        {"Where’m I right now", true},
        {"insert my current location", true},
        {"paste the current location", true},
        {"where is the meeting", false},
        {"current location", true},
        {"current location?", false},
        {"나 지금 어디야 ㅋㅋㅋ", true},
    };
    for (const Case& c : cases) EXPECT_EQ(Asking::place(c.text), c.place) << c.text;
    // 41 characters after trimming: false whatever it says.
    EXPECT_FALSE(Asking::place("where am i" + std::string(31, 'x')));
}

TEST(ReminderQuestions, KoreanAndEnglish) {
    struct Case {
        const char* text;
        bool reminders;
    };
    const Case cases[] = {
        {"할 일", true},
        {"할 일?", false},
        {"오늘 할 일 뭐 있지?", true},
        {"밀린 할 일 보여줘", true},
        {"내 할일 뭐야", true},
        {"엄마 할 일 목록 보여줘", false},
        {"업무 할 일 목록 보여줘", true},
        {"민지 할 일 목록 보여줘", false},
        {"팀원 할 일 목록 보여줘", false},
        {"what's overdue", true},
        {"what's due", false},
        {"what's due tomorrow?", true},
        {"show me my reminders for today", true},
        {"what's left to do", true},
        {"what do i have due on friday", true},
        {"what are your tasks", false},
    };
    for (const Case& c : cases) {
        const auto plain = Asking::plain(c.text, now, seoul);
        ASSERT_TRUE(plain.has_value()) << c.text;
        EXPECT_EQ(Asking::reminders(*plain), c.reminders) << c.text;
    }
}

ReminderItem item(std::string title, std::optional<platform::Date> due, bool hasTime = false, std::string list = "") {
    return ReminderItem{std::move(title), due, hasTime, std::move(list)};
}

std::vector<std::string> titles(const std::vector<ReminderItem>& items) {
    std::vector<std::string> out;
    for (const ReminderItem& i : items) out.push_back(i.title);
    return out;
}

using Titles = std::vector<std::string>;

TEST(ReminderPicks, ByListByOverdueWordsAndByDay) {
    const std::vector<ReminderItem> items{
        item("late whole day", dayStart(-2), false, "Work"),
        item("late by time", at(0, 9), true, "Home"),
        item("later today", at(0, 20), true, "Work"),
        item("tomorrow", dayStart(1), false, "Home"),
        item("undated", std::nullopt, false, "집"),
        item("C++ sync", dayStart(3), false, "C++ sync"),
    };
    When none;
    EXPECT_EQ(titles(ReminderAsk::pick(items, "할 일", none, now, seoul)),
              (Titles{"late whole day", "late by time", "later today", "tomorrow", "undated", "C++ sync"}));
    EXPECT_EQ(titles(ReminderAsk::pick(items, "밀린 할 일", none, now, seoul)), (Titles{"late whole day", "late by time"}));
    EXPECT_EQ(titles(ReminderAsk::pick(items, "anything overdue on my work list", none, now, seoul)), (Titles{"late whole day"}));
    // A one-character list name is never taken as named.
    EXPECT_EQ(ReminderAsk::pick(items, "집 할 일", none, now, seoul).size(), items.size());
    // A list name with pattern metacharacters is found as text.
    EXPECT_EQ(titles(ReminderAsk::pick(items, "what's in c++ sync", none, now, seoul)), (Titles{"C++ sync"}));
    // Inside a longer word it is no list name.
    EXPECT_EQ(ReminderAsk::pick(items, "homework", none, now, seoul).size(), items.size());

    When tomorrow;
    tomorrow.days = {dayStart(1)};
    EXPECT_EQ(titles(ReminderAsk::pick(items, "내일 할 일", tomorrow, now, seoul)), (Titles{"tomorrow"}));
    When today;
    today.days = {dayStart(0)};
    EXPECT_EQ(titles(ReminderAsk::pick(items, "오늘 할 일", today, now, seoul)),
              (Titles{"late whole day", "late by time", "later today"}));
}

TEST(ReminderPicks, Lines) {
    const ReminderItem late = item("Pay rent\nnow", at(0, 15), true);
    EXPECT_TRUE(ReminderAsk::late(late, now, seoul));
    EXPECT_EQ(ReminderAsk::line(late, true, now, seoul), "- Pay rent, now (오늘 오후 3시, 지남)");
    EXPECT_EQ(ReminderAsk::line(late, false, now, seoul), "- Pay rent, now (today, 3 PM, overdue)");
    EXPECT_EQ(ReminderAsk::line(item("Call", dayStart(1)), false, now, seoul), "- Call (tomorrow)");
    EXPECT_EQ(ReminderAsk::line(item("Call", std::nullopt), true, now, seoul), "- Call");
    const ReminderItem wholeToday = item("Gym", dayStart(0));
    EXPECT_FALSE(ReminderAsk::late(wholeToday, now, seoul));
    EXPECT_EQ(ReminderAsk::line(wholeToday, true, now, seoul), "- Gym (오늘)");
    const std::string day = ReminderAsk::line(item("Trip", dayStart(5)), false, now, seoul);
    EXPECT_EQ(day.rfind("- Trip (", 0), 0u) << day;
    EXPECT_EQ(ReminderAsk::line(item(std::string(150, 'a'), std::nullopt), false, now, seoul), "- " + std::string(100, 'a'));
}

}  // namespace
}  // namespace velmoran
