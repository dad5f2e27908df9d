#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "VelmoranKit/Engine/Asking.hpp"
#include "VelmoranKit/Engine/Terse.hpp"

namespace velmoran {
namespace {

using EventAsk = Job::EventAsk;

// Wednesday 2026-12-16, 10:00 in Seoul.
const platform::Date now = platform::Date::fromUnix(1797382800.0);
const platform::Calendar seoul{"gregorian", "Asia/Seoul", "ko_KR"};

std::optional<Asking::Plain> plain(const std::string& text) { return Asking::plain(text, now, seoul); }

Asking::Plain made(std::string text, bool question = false) {
    const bool korean = text.find("\xEA") != std::string::npos || text.find("\xEB") != std::string::npos ||
                        text.find("\xEC") != std::string::npos || text.find("\xED") != std::string::npos;
    return Asking::Plain{std::move(text), question, korean};
}

TEST(PlainQuestions, MarkersAndFlags) {
    struct Case {
        const char* text;
        std::optional<Asking::Plain> read;
    };
    const Case cases[] = {
        {"내일 일정 뭐야?", Asking::Plain{"¤ 일정 뭐야", true, true}},
        {"회의 어디서 하지", Asking::Plain{"회의 어디서 하지", false, true}},
        {"내일 오후 3시 회의 어디서 하지?", Asking::Plain{"¤ ◷ 회의 어디서 하지", true, true}},
        {"What's on my calendar tomorrow?", Asking::Plain{"what's on my calendar ¤", true, false}},
        {"am i free at 3pm", Asking::Plain{"am i free ◷", false, false}},
        {"lunch this afternoon ㅋㅋ", Asking::Plain{"lunch ◷", false, false}},
        {"뭐야? ㅋㅋ", Asking::Plain{"뭐야", true, true}},
        {"  my  agenda  ", Asking::Plain{"my agenda", false, false}},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"?!ㅋㅋ", std::nullopt},
        {"meeting\nnotes", std::nullopt},
        {"meeting\r\nnotes", std::nullopt},
        {"meeting\rnotes", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(plain(c.text), c.read) << c.text;
    EXPECT_EQ(plain(std::string(80, 'a')), (Asking::Plain{std::string(80, 'a'), false, false}));
    EXPECT_EQ(plain(std::string(81, 'a')), std::nullopt);
}

TEST(CalendarQuestions, KoreanAndEnglish) {
    struct Case {
        const char* text;
        std::optional<EventAsk> ask;
    };
    const Case cases[] = {
        {"내일 일정 뭐야?", EventAsk::agenda},
        {"what's on my calendar tomorrow?", EventAsk::agenda},
        {"my meeting", std::nullopt},
        {"첫 일정?", std::nullopt},
        {"내 첫 일정 몇 시야", EventAsk::first},
        {"다음 일정 뭐야", EventAsk::next},
        {"우리 다음 회의 언제지", std::nullopt},
        {"치과 예약 언제지?", EventAsk::time},
        {"회의 언제지?", std::nullopt},
        {"병원 주소 찾아줘", std::nullopt},
        {"팀장님 미팅 줌 링크 찾아줘", EventAsk::link},
        {"팀장님 미팅 줌 링크 알려줘", std::nullopt},
        {"when is my lunch with dana", EventAsk::time},
        {"where's my dentist appointment", EventAsk::place},
        {"when is dinner with my parents", std::nullopt},
        {"am i free tomorrow?", EventAsk::free},
        {"will i be free", std::nullopt},
        {"what's your schedule tomorrow", std::nullopt},
        {"my next meeting", EventAsk::next},
        {"내일 나 시간 되나", EventAsk::free},
        {"standup link", EventAsk::link},
    };
    for (const Case& c : cases) {
        const auto p = plain(c.text);
        ASSERT_TRUE(p) << c.text;
        EXPECT_EQ(Asking::events(*p), c.ask) << c.text << " as " << p->text;
    }
}

TEST(TerseQuestions, EventsAndReminders) {
    struct Case {
        Asking::Plain plain;
        std::optional<EventAsk> ask;
    };
    const Case cases[] = {
        {made("standup link"), EventAsk::link},
        {made("standup link", true), std::nullopt},
        {made("the meeting link"), std::nullopt},
        {made("meeting link"), std::nullopt},
        {made("interview time"), EventAsk::time},
        {made("dentist address"), EventAsk::place},
        {made("my next meeting"), EventAsk::next},
        {made("first call ¤"), EventAsk::first},
        {made("my schedule ¤"), EventAsk::agenda},
        {made("can you send the standup link"), std::nullopt},
        {made("치과 몇 시"), EventAsk::time},
        {made("다음 회의 링크"), std::nullopt},
        {made("팀장님 면담 장소"), EventAsk::place},
        {made("¤の予定は"), EventAsk::agenda},
        {made("次の会議は"), EventAsk::next},
        {made(std::string(41, 'a') + " link"), std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(Terse::events(c.plain), c.ask) << c.plain.text;

    EXPECT_TRUE(Terse::reminders(made("my to do list")));
    EXPECT_TRUE(Terse::reminders(made("whats left to do ¤")));
    EXPECT_TRUE(Terse::reminders(made("reminders for ¤")));
    EXPECT_TRUE(Terse::reminders(made("¤のタスク")));
    EXPECT_FALSE(Terse::reminders(made("my to do list", true)));
    EXPECT_FALSE(Terse::reminders(made("할 일 목록")));
}

TEST(FreeTimeQuestions, WhenAreYouFree) {
    struct Case {
        const char* text;
        std::optional<std::string> read;
    };
    const Case cases[] = {
        {"when r u free tmrw?", "when are you free tomorrow?"},
        {"When’s u free?", "when's you free?"},
        {"are you free?", std::nullopt},
        {"are you free tomorrow?", "are you free tomorrow?"},
        {"are you free monday?", "are you free monday?"},
        {"free?", std::nullopt},
        {"free tomorrow?", "free tomorrow?"},
        {"when can we grab coffee next week", "when can we grab coffee next week"},
        {"내일 언제 시간 돼?", "내일 언제 시간 돼?"},
        {"언제 시간 돼", "언제 시간 돼"},
        {"내일 시간 돼", std::nullopt},
        {"내일 시간 돼?", "내일 시간 돼?"},
        {"abc", std::nullopt},
        {"when are you free\ntomorrow?", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(Asking::whenFree(c.text), c.read) << c.text;
    EXPECT_EQ(Asking::whenFree("are you free tomorrow?" + std::string(39, ' ') + "x"), std::nullopt);
}

TEST(FreeTimeQuestions, MyFreeTime) {
    struct Case {
        Asking::Plain plain;
        bool free;
    };
    const Case cases[] = {
        {made("find a few times for a call"), true},
        {made("suggest two slots"), false},
        {made("find me two slots"), true},
        {made("find times"), false},
        {made("find times ¤"), true},
        {made("when am i free ¤"), true},
        {made("show me my availability"), true},
        {made("when are you free"), false},
        {made("빈 시간 알려줘"), false},
        {made("빈 시간 찾아줘"), true},
        {made("내 빈 시간 알려줘"), true},
        {made("¤ 언제 시간 돼"), true},
        {made("¤ 빈 시간"), true},
        {made("우리 빈 시간 알려줘"), false},
    };
    for (const Case& c : cases) EXPECT_EQ(Asking::freeTime(c.plain), c.free) << c.plain.text;
}

}  // namespace
}  // namespace velmoran
