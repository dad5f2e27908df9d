// The order grammar: which requests are calendar or reminder orders, and the
// words each gives; every refusal that stops a form.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "Platform/Foundation/Calendar.hpp"
#include "Platform/Foundation/CalendarMath.hpp"
#include "VelmoranKit/Doing/DoingGrammar.hpp"

namespace {

using velmoran::platform::Calendar;
using velmoran::platform::CalendarMath;
using velmoran::platform::Date;
namespace DoingGrammar = velmoran::DoingGrammar;

struct Case {
    const char* name;
    const char* text;
    std::optional<std::string> words;
};

std::string caseName(const testing::TestParamInfo<Case>& info) { return info.param.name; }

class EventForms : public testing::TestWithParam<Case> {};
TEST_P(EventForms, read) { EXPECT_EQ(DoingGrammar::event(GetParam().text), GetParam().words) << GetParam().text; }

INSTANTIATE_TEST_SUITE_P(
    Table, EventForms,
    testing::Values(
        Case{"koObjectFirst", "내일 3시 치과 캘린더에 추가해줘", "내일 3시 치과"},
        Case{"koObjectFirstAddressed", "우리 캘린더에 추가해줘", std::nullopt},
        Case{"koObjectFirstAsked", "혹시 내일 회의 일정에 넣어줘", std::nullopt},
        Case{"koCalendarFirst", "캘린더에 내일 3시 치과 추가해줘", "내일 3시 치과"},
        Case{"koCalendarFirstNoTime", "캘린더에 치과 예약 추가해줘", std::nullopt},
        Case{"koCommandThenEvent", "일정 추가 내일 3시 치과", "내일 3시 치과"},
        Case{"koCommandThenEventLeadLast", "급하게 일정 추가 내일 3시 치과", "내일 3시 치과 급하게"},
        Case{"koCommandThenEventEnding", "일정 추가 내일 3시에 해", std::nullopt},
        Case{"koCommandThenEventTeam", "팀 일정 추가 내일 3시 회의", std::nullopt},
        Case{"koLabel", "새 일정: 금요일 저녁 회식", "금요일 저녁 회식"},
        Case{"koMeeting", "금요일 3시 미팅 잡아줘", "금요일 3시 미팅"},
        Case{"koMeetingNoTime", "팀 미팅 잡아줘", std::nullopt},
        Case{"enAddToCalendar", "Add dentist Friday at 3pm to my calendar", "dentist Friday at 3pm"},
        Case{"enPronounMyCalendar", "put it on my calendar", "it"},
        Case{"enPronounTheCalendar", "put it on the calendar", std::nullopt},
        Case{"enSchedule", "schedule a team meeting tomorrow at 10am", "team meeting tomorrow at 10am"},
        Case{"enScheduleNoTime", "schedule a team meeting", std::nullopt},
        Case{"enScheduleChat", "schedule a call with you tomorrow", std::nullopt},
        Case{"enLabel", "New event: Demo day on Friday", "Demo day on Friday"},
        Case{"jaEvent", "明日の会議をカレンダーに追加して", "明日の会議"},
        Case{"zhEvent", "把明天开会加到日历里", "明天开会"},
        Case{"relayKorean", "민수한테 내일 3시 캘린더에 추가하라고 해줘", std::nullopt},
        Case{"relayEnglish", "tell Sam to add lunch to my calendar", std::nullopt},
        Case{"tellMePasses", "tell me to add lunch to my calendar", std::nullopt},
        Case{"question", "add lunch tomorrow to my calendar?", std::nullopt},
        Case{"questionFullWidth", "add lunch tomorrow to my calendar？", std::nullopt},
        Case{"oneCharacter", "a", std::nullopt},
        Case{"chat", "how are you doing today", std::nullopt}),
    caseName);

class ReminderForms : public testing::TestWithParam<Case> {};
TEST_P(ReminderForms, read) { EXPECT_EQ(DoingGrammar::reminder(GetParam().text), GetParam().words) << GetParam().text; }

INSTANTIATE_TEST_SUITE_P(
    Table, ReminderForms,
    testing::Values(
        Case{"koTellMeTo", "내일 아침에 우유 사라고 알려줘", "내일 아침에 우유 사기"},
        Case{"koTellMeToNoTime", "우유 사라고 알려줘", std::nullopt},
        Case{"koNounGi", "내일 빨래하기 알려줘", "내일 빨래하기"},
        Case{"koNounGiMereNoun", "내일 날씨 이야기 알려줘", std::nullopt},
        Case{"koToList", "우유 사기 할 일에 추가해줘", "우유 사기"},
        Case{"koToListOthers", "우리 할 일에 추가해줘", std::nullopt},
        Case{"koLabel", "할 일: 보고서 제출", "보고서 제출"},
        Case{"koListFirst", "할 일 목록에 보고서 제출 추가해줘", "보고서 제출"},
        Case{"koDontForget", "약 먹는 거 잊지 않게 알려줘", "약 먹"},
        Case{"koMustDo", "내일 보고서 내야 하는 거 알려줘", "내일 보고서 내기"},
        Case{"koSetReminder", "회의 준비 알림 설정해줘", "회의 준비"},
        Case{"enRemindMe", "remind me to call mom tomorrow", "call mom tomorrow"},
        Case{"enRemindMeWhen", "remind me when you get home", std::nullopt},
        Case{"enRemindMeToNever", "remind me to never do that again", std::nullopt},
        Case{"enSetReminder", "set a reminder to pay rent on Friday", "pay rent on Friday"},
        Case{"enSetReminderForYou", "set a reminder for you to call", std::nullopt},
        Case{"enAddToList", "add milk to my to-do list", "milk"},
        Case{"enTaskLabel", "Task: renew passport", "renew passport"},
        Case{"jaReminder", "薬を飲むのをリマインドして", "薬を飲む"},
        Case{"zhReminder", "提醒我明天交报告", "明天交报告"},
        Case{"zhReminderRefused", "提醒我一下", std::nullopt},
        Case{"alarmKorean", "내일 7시 알람 알려줘", std::nullopt},
        Case{"timerEnglish", "remind me to set a timer for pasta", std::nullopt},
        Case{"forSomeone", "민수에게 우유 사라고 알려줘", std::nullopt},
        Case{"question", "remind me to call mom?", std::nullopt}),
    caseName);

TEST(DoingGrammar, lengthLimitsCountCharacters) {
    // 158 Hangul syllables and the two-syllable ending: 160 characters pass,
    // one more is refused, however many bytes they take.
    std::string words;
    for (int i = 0; i < 153; ++i) words += "가";
    const auto at160 = words + " 일정에 추가";  // 153 + 1 + 6 = 160
    EXPECT_TRUE(DoingGrammar::event(at160).has_value());
    EXPECT_FALSE(DoingGrammar::event("가" + at160).has_value());
}

TEST(DoingGrammar, noun) {
    EXPECT_EQ(DoingGrammar::noun(" 우유 사라고 "), "우유 사기");
    EXPECT_EQ(DoingGrammar::noun("책 읽으라고"), "책 읽기");
    EXPECT_EQ(DoingGrammar::noun("보고서 제출해야 하는"), "보고서 제출하기");
    EXPECT_EQ(DoingGrammar::noun("약 먹어야 되는"), "약 먹기");
    // Only 어/아 itself before 기 is dropped: 워 stays.
    EXPECT_EQ(DoingGrammar::noun("방 치워야 하는"), "방 치워기");
}

Date seoulAt(int y, int m, int d, int h, int min) {
    CalendarMath math(Calendar{"gregorian", "Asia/Seoul", "ko_KR"});
    return *math.settingTime(h, min, *math.date(y, m, d));
}

TEST(DoingGrammar, isNote) {
    const Calendar seoul{"gregorian", "Asia/Seoul", "ko_KR"};
    const auto now = seoulAt(2026, 5, 12, 9, 0);
    struct Row {
        const char* text;
        const char* language;
        bool note;
    };
    const Row rows[] = {
        {"내일 7시 민수랑 저녁", "ko", true},
        {"5/14 3pm coffee with Mina", "en", true},
        {"내일 7시 강남에서 저녁", "ko", true},
        {"내일 저녁 민수랑 밥", "ko", false},           // no clock time
        {"내일 7시 민수랑 저녁 먹고 영화", "ko", false},  // more than one activity
        {"내일이랑 모레 7시 민수랑 저녁", "ko", false},    // two days
        {"매주 화요일 7시 민수랑 저녁", "ko", false},      // repeats
        {"내일 7시 저녁 식사 예약", "ko", false},          // neither people nor place
        {"내일 7시 민수랑 저녁?", "ko", false},
        {"내일 7시 민수랑 저녁 🍜", "ko", false},
        {"나 내일 7시 민수랑 저녁", "ko", false},
        {"7시 저녁", "ko", false},  // too short
    };
    for (const auto& row : rows)
        EXPECT_EQ(DoingGrammar::isNote(row.text, now, seoul, row.language), row.note) << row.text;
}

}  // namespace
