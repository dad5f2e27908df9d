// Reading one event out of free text: time, day, people, place, title, zone.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/Calendar.hpp"
#include "Platform/Foundation/CalendarMath.hpp"
#include "VelmoranKit/Doing/EventReader.hpp"

namespace {

using velmoran::EventRead;
using velmoran::platform::Calendar;
using velmoran::platform::CalendarMath;
using velmoran::platform::Date;
namespace EventReader = velmoran::EventReader;

// Seoul is the zone passed to every table read, and New York is used only for the daylight-saving
// case. Expected dates must be built with the same calendar the reader is given, or the instants
// will not match.
const Calendar seoul{"gregorian", "Asia/Seoul", "ko_KR"};
const Calendar newYork{"gregorian", "America/New_York", "en_US"};

// Sets the date first and then the clock time on it, both in the calendar's zone. Hour and minute
// default to midnight, which is what the all-day rows expect. Both optionals are dereferenced
// unchecked, so only real calendar dates may be passed.
Date at(const Calendar& calendar, int y, int m, int d, int h = 0, int min = 0) {
    CalendarMath math(calendar);
    return *math.settingTime(h, min, *math.date(y, m, d));
}

// Tuesday 12 May 2026, 09:00 in Seoul.
const Date now = at(seoul, 2026, 5, 12, 9, 0);

// Each row holds one input text with its language and every field the reader should produce. The
// name becomes the gtest parameter name through rowName, so it must be unique and use only
// letters, digits and underscores.
struct Row {
    const char* name;
    const char* text;
    const char* language;
    std::string title;
    std::optional<Date> start;
    std::optional<double> minutes;  // end - start
    bool allDay = false;
    // In these rows guessed is true exactly when the text lacks a day or a clock time, as in "8시
    // 회의", "3pm review", "내일 저녁 민수랑" or "치과 예약".
    bool guessed = false;
    std::vector<std::string> people;
    std::optional<std::string> place;
};

std::string rowName(const testing::TestParamInfo<Row>& info) { return info.param.name; }

class Reads : public testing::TestWithParam<Row> {};
// The duration is compared only when the row gives minutes and the reader produced both start and
// end, so a missing end does not fail here by itself. unsure must stay false for every row,
// because ambiguous texts are tested separately in unsureAndSpans.
TEST_P(Reads, event) {
    const auto& row = GetParam();
    const auto read = EventReader::read(row.text, now, seoul, row.language);
    EXPECT_EQ(read.title, row.title);
    EXPECT_EQ(read.start, row.start);
    if (row.minutes && read.start && read.end) {
        // since yields seconds, so minutes are scaled by 60: a 90-minute dinner must measure 5400
        // and an all-day row 86400.
        EXPECT_EQ(read.end->since(*read.start), *row.minutes * 60);
    }
    EXPECT_EQ(read.allDay, row.allDay);
    EXPECT_EQ(read.guessed, row.guessed);
    EXPECT_FALSE(read.unsure);
    EXPECT_EQ(read.people, row.people);
    EXPECT_EQ(read.place, row.place);
}

// All rows resolve against Tuesday 12 May 09:00. "내일" gives 13 May, Friday gives 15 May and
// Saturday gives 16 May. A bare clock already past today moves to tomorrow ("8시" becomes 13 May
// 08:00), while a later one stays today ("3pm" becomes 12 May 15:00). Default lengths seen here
// are 60 minutes, 90 for dinner and 120 for a movie. A spoken duration such as 2시간 overrides the
// default.
INSTANTIATE_TEST_SUITE_P(
    Table, Reads,
    testing::Values(
        Row{"koPersonPlace", "내일 7시 강남에서 민수랑 저녁", "ko", "저녁 · 민수", at(seoul, 2026, 5, 13, 19), 90, false,
            false, {"민수"}, "강남"},
        Row{"koTwoPeopleInOrder", "내일 오후 3시 민수랑 지영이랑 회의", "ko", "회의 · 민수, 지영", at(seoul, 2026, 5, 13, 15),
            60, false, false, {"민수", "지영"}, std::nullopt},
        Row{"koOurDropped", "금요일 12시 우리 엄마랑 점심", "ko", "점심 · 엄마", at(seoul, 2026, 5, 15, 12), 60, false,
            false, {"엄마"}, std::nullopt},
        Row{"enLunch", "lunch with mina tomorrow at noon", "en", "Lunch with Mina", at(seoul, 2026, 5, 13, 12), 60,
            false, false, {"mina"}, std::nullopt},
        Row{"enTwoPeople", "coffee with my Sam and Joe tomorrow at 3pm", "en", "Coffee with Sam and Joe",
            at(seoul, 2026, 5, 13, 15), 60, false, false, {"Sam", "Joe"}, std::nullopt},
        Row{"enPlaceAt", "Dinner at Blue Hill tomorrow 7pm", "en", "Dinner", at(seoul, 2026, 5, 13, 19), 90, false,
            false, {}, "Blue Hill"},
        Row{"movieTwoHours", "토요일 2시 영화", "ko", "영화", at(seoul, 2026, 5, 16, 14), 120, false, false, {},
            std::nullopt},
        Row{"durationSaid", "내일 3시부터 2시간 회의", "ko", "회의", at(seoul, 2026, 5, 13, 15), 120, false, false, {},
            std::nullopt},
        Row{"pastClockIsTomorrow", "8시 회의", "ko", "회의", at(seoul, 2026, 5, 13, 8), 60, false, true, {},
            std::nullopt},
        Row{"aheadClockIsToday", "3pm review", "en", "Review", at(seoul, 2026, 5, 12, 15), 60, false, true, {},
            std::nullopt},
        Row{"noTimeAllDay", "치과 예약", "ko", "치과 예약", at(seoul, 2026, 5, 12), 1440, true, true, {}, std::nullopt},
        Row{"dayNoClockAllDay", "금요일 워크숍", "ko", "워크숍", at(seoul, 2026, 5, 15), 1440, true, true, {},
            std::nullopt},
        Row{"partOfDayDefault", "내일 저녁 민수랑", "ko", "저녁 · 민수", at(seoul, 2026, 5, 13, 19), 90, false, true,
            {"민수"}, std::nullopt},
        Row{"emptyLunchTitle", "tomorrow lunch", "en", "Lunch", at(seoul, 2026, 5, 13, 12), 60, false, true, {},
            std::nullopt},
        Row{"placeLabel", "내일 3시 회의, 장소: 본사 3층", "ko", "회의", at(seoul, 2026, 5, 13, 15), 60, false, false, {},
            "본사 3층"},
        Row{"leap29February", "2028년 2월 29일 3시 회의", "ko", "회의", at(seoul, 2028, 2, 29, 15), 60, false, false,
            {}, std::nullopt}),
    rowName);

// The PST abbreviation sets the reported zone and also moves relative words to Los Angeles's own
// date. Tomorrow there is therefore 12 May, not Seoul's 13th.
TEST(EventReader, namedZoneReadsTimesThere) {
    const auto read = EventReader::read("call tomorrow at 10am PST", now, seoul, "en");
    ASSERT_EQ(read.zone, "America/Los_Angeles");
    // Now is 11 May, 17:00 in Los Angeles: tomorrow there is 12 May.
    EXPECT_EQ(read.start, at(Calendar{"gregorian", "America/Los_Angeles", "en_US"}, 2026, 5, 12, 10));
    EXPECT_EQ(read.title, "Call");
    // An offset such as UTC+9 must not be reported as plain "UTC".
    EXPECT_FALSE(EventReader::read("UTC+9 3pm call", now, seoul, "en").zone == std::optional<std::string>("UTC"));
}

// The event falls on the day the clock jumps forward. Start must be 10:00 local after the jump,
// and the one-hour default must measure 3600 real seconds.
TEST(EventReader, daylightSavingDayInNewYork) {
    // 8 March 2026 skips 02:00 to 03:00 in New York.
    const auto nyNow = at(newYork, 2026, 3, 7, 12);
    const auto read = EventReader::read("March 8 at 10am brunch", nyNow, newYork, "en");
    EXPECT_EQ(read.start, at(newYork, 2026, 3, 8, 10));
    ASSERT_TRUE(read.end);
    EXPECT_EQ(read.end->since(*read.start), 3600);
}

// Two candidate days, or a whole week, give no single start. The reader then sets unsure and
// leaves start empty instead of picking one.
TEST(EventReader, unsureAndSpans) {
    const auto twoDays = EventReader::read("월요일이랑 수요일 3시 회의", now, seoul, "ko");
    EXPECT_TRUE(twoDays.unsure);
    EXPECT_FALSE(twoDays.start);
    const auto week = EventReader::read("다음 주 워크숍", now, seoul, "ko");
    EXPECT_TRUE(week.unsure);
    EXPECT_FALSE(week.start);
}

// Weekly or daily words in Korean, English and Japanese set repeats, and the repeat word does not
// stay in the title. A plain dated event leaves repeats false.
TEST(EventReader, repeats) {
    EXPECT_TRUE(EventReader::read("매주 화요일 7시 요가", now, seoul, "ko").repeats);
    EXPECT_EQ(EventReader::read("매주 화요일 7시 요가", now, seoul, "ko").title, "요가");
    EXPECT_TRUE(EventReader::read("standup every day at 9am", now, seoul, "en").repeats);
    EXPECT_TRUE(EventReader::read("毎週月曜 会議", now, seoul, "ja").repeats);
    EXPECT_FALSE(EventReader::read("내일 7시 요가", now, seoul, "ko").repeats);
}

// bare replaces the date and time words with ¦ marks and keeps the other words in their order. The
// Korean example yields two marks before "민수랑 회의", and empty input stays empty.
TEST(EventReader, bareTakesTimesOut) {
    EXPECT_EQ(EventReader::bare("내일 오후 3시에 민수랑 회의", now, seoul), "¦ ¦ 민수랑 회의");
    EXPECT_EQ(EventReader::bare("Call Mom tomorrow at 5pm", now, seoul), "Call Mom ¦ ¦");
    EXPECT_EQ(EventReader::bare("", now, seoul), "");
}

// With no text left, people become "Meet Mina, Joe" in English or "part of day · person" in
// Korean. A part of day alone names lunch in Japanese and Chinese but gives nothing for evening in
// English. A place alone becomes the title, and Japanese puts people in full-width brackets.
// Filler words and a trailing "at" are dropped and the first letter is capitalised. A
// 100-character text is cut to 80.
TEST(EventReader, title) {
    using velmoran::When;
    EXPECT_EQ(EventReader::title("", {"Mina", "Joe"}, std::nullopt, "en", std::nullopt), "Meet Mina, Joe");
    EXPECT_EQ(EventReader::title("", {"민수"}, std::nullopt, "ko", When::Part::evening), "저녁 · 민수");
    EXPECT_EQ(EventReader::title("", {}, std::nullopt, "en", When::Part::evening), "");
    EXPECT_EQ(EventReader::title("", {}, std::nullopt, "ja", When::Part::lunch), "ランチ");
    EXPECT_EQ(EventReader::title("", {}, std::nullopt, "zh", When::Part::lunch), "午饭");
    EXPECT_EQ(EventReader::title("", {}, "Blue Hill", "en", std::nullopt), "Blue Hill");
    EXPECT_EQ(EventReader::title("会議", {"田中さん"}, std::nullopt, "ja", std::nullopt), "会議（田中さん）");
    EXPECT_EQ(EventReader::title("저녁 회식", {}, std::nullopt, "ko", std::nullopt), "회식");
    EXPECT_EQ(EventReader::title("i have dinner at", {}, std::nullopt, "en", std::nullopt), "Dinner");
    EXPECT_EQ(EventReader::title(std::string(100, 'x'), {}, std::nullopt, "en", std::nullopt),
              "X" + std::string(79, 'x'));
}

// Korean 이랑 removes the 이 only after a closed syllable. 하고 is only taken before a known person or
// a title word, and otherwise the text is returned unchanged. Japanese と is read only when the
// language is "ja".
TEST(EventPeople, korean) {
    EXPECT_EQ(EventReader::people("수진이랑 커피", "ko").people, std::vector<std::string>{"수진"});
    // After an open syllable the 이 is part of the name.
    EXPECT_EQ(EventReader::people("미나이랑 커피", "ko").people, std::vector<std::string>{"미나이"});
    // 하고 needs a known person or a title word.
    const auto unknown = EventReader::people("빨래하고 청소", "ko");
    EXPECT_TRUE(unknown.people.empty());
    EXPECT_EQ(unknown.rest, "빨래하고 청소");
    EXPECT_EQ(EventReader::people("김 팀장님하고 미팅", "ko").people, std::vector<std::string>{"김 팀장님"});
    // The Japanese rule is not tried for Korean or English text.
    EXPECT_TRUE(EventReader::people("田中と会議", "en").people.empty());
    EXPECT_EQ(EventReader::people("田中と会議", "ja").people, std::vector<std::string>{"田中"});
}

// "my" is dropped, "and" splits the names, and "me" is not a person, so that text stays whole. A
// 40-letter name is cut to 30 characters.
TEST(EventPeople, english) {
    const auto two = EventReader::people("dinner with my Sam and Joe", "en");
    EXPECT_EQ(two.people, (std::vector<std::string>{"Sam", "Joe"}));
    EXPECT_EQ(two.rest, "dinner");
    const auto me = EventReader::people("dinner with me", "en");
    EXPECT_TRUE(me.people.empty());
    EXPECT_EQ(me.rest, "dinner with me");
    EXPECT_EQ(EventReader::people("with " + std::string(40, 'a'), "en").people.front().size(), 30u);
}

// Each case checks both the place found and the text left behind. In the first case the labelled
// slot before ¦ is kept and the later 에서 phrase is taken. A 에서 phrase wins over an earlier bare 서.
// Korean text ignores English "at". "at the moment" and "in room 4" are not places, "the" is
// dropped from "the lobby", and "@" takes several words.
TEST(EventPlace, rules) {
    struct Case {
        const char* text;
        const char* language;
        std::optional<std::string> place;
        std::string rest;
    };
    const Case cases[] = {
        {"장소: 미정 ¦ 강남에서 저녁", "ko", "강남", "장소: 미정 ¦ 저녁"},
        {"집에서 저녁", "ko", "집", "저녁"},
        {"집서 쉬고 카페에서 공부", "ko", "카페", "집서 쉬고 공부"},
        {"회사서 회의 at Blue Hill", "ko", std::nullopt, "회사서 회의 at Blue Hill"},
        {"강남서 저녁", "ko", "강남", "저녁"},
        {"스타벅스 강남점에서 커피", "ko", "스타벅스 강남점", "커피"},
        {"coffee at the moment", "en", std::nullopt, "coffee at the moment"},
        {"meeting in room 4", "en", std::nullopt, "meeting in room 4"},
        {"meeting in the lobby", "en", "lobby", "meeting"},
        {"dinner in gangnam with Sam", "en", "gangnam", "dinner with Sam"},
        {"@Blue Hill Farm dinner", "en", "Blue Hill Farm", "dinner"},
        {"在星巴克喝咖啡", "zh", "星巴克", "喝咖啡"},
        {"渋谷で会議", "ja", "渋谷", "会議"},
    };
    for (const auto& c : cases) {
        const auto found = EventReader::place(c.text, c.language);
        EXPECT_EQ(found.place, c.place) << c.text;
        EXPECT_EQ(found.rest, c.rest) << c.text;
    }
    // A 70-character place is cut to 60 characters.
    EXPECT_EQ(EventReader::place("at " + std::string(70, 'b'), "en").place, std::string(60, 'b'));
}

// Surrounding spaces and punctuation are ignored when checking for a single activity phrase. A
// phrase joined with "and" is not one activity.
TEST(EventPeople, activityWords) {
    EXPECT_TRUE(EventReader::isActivity(" 저녁 약속, "));
    EXPECT_TRUE(EventReader::isActivity("Coffee!"));
    EXPECT_FALSE(EventReader::isActivity("coffee and cake"));
}

}  // namespace
