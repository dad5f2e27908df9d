#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "VelmoranKit/Text/When.hpp"
#include "tests/Kit/Text/DateReaderSupport.hpp"

namespace velmoran {
namespace {

using testing_dates::at;
using Range = When::Range;

const platform::Calendar readingSeoul{"gregorian", "Asia/Seoul", "en_US_POSIX"};
// A weekday morning: Monday 5 January 2026, 9:30 in Seoul.
const platform::Date readingNow = at("Asia/Seoul", "2026-01-05 09:30");

platform::Date day(const std::string& ymd) { return at("Asia/Seoul", ymd); }

When readWhen(const std::string& text) { return When::parse(text, readingNow, readingSeoul); }

TEST(WhenParse, ClockTimesAndDays) {
    struct Case {
        std::string text;
        std::vector<platform::Date> days;
        std::optional<int> clock;
    };
    const std::vector<Case> cases = {
        {"tomorrow 3pm", {day("2026-01-06")}, 900},
        {"다음 주 화요일 오후 2시 반", {day("2026-01-13")}, 870},
        {"dinner at 7", {}, 1140},
        {"breakfast at 2", {}, 840},
        {"07:30", {}, 450},
        {"9:30", {}, 570},
        {"7:30", {}, 1170},
        {"밤 12시", {}, 1440},
        {"밤 2시", {}, 1560},
        {"새벽 2시", {}, 120},
        {"12am", {}, 0},
        {"12pm", {}, 720},
        // The half-day word with or without its final stop, as a reader that
        // trims a closing full stop hands it on.
        {"call mom 3 p.m.", {}, 900},
        {"call mom 3 p.m", {}, 900},
        {"call mom 3p.m", {}, 900},
        {"call mom 7 a.m", {}, 420},
        {"call mom 2:30 p.m", {}, 870},
        {"noon", {}, 720},
        {"at 5 tomorrow", {day("2026-01-06")}, 1020},
        {"明日の朝9時半", {day("2026-01-06")}, 570},
        {"at 5 people", {}, std::nullopt},
        {"noon hour", {}, std::nullopt},
    };
    for (const Case& c : cases) {
        const When w = readWhen(c.text);
        EXPECT_EQ(w.days, c.days) << c.text;
        EXPECT_EQ(w.clock, c.clock) << c.text;
        EXPECT_FALSE(w.between) << c.text;
    }
    const When full = readWhen("tomorrow 3pm");
    EXPECT_FALSE(full.part || full.duration || full.wholeWeek || full.unsure);
}

TEST(WhenParse, Stretches) {
    const std::vector<std::pair<std::string, std::optional<Range>>> cases = {
        {"after 5", Range{1020, 1440}},
        {"by 5", Range{0, 1020}},
        {"between 2 and 4", Range{840, 960}},
        {"from 9 to 11", Range{540, 660}},
        {"11-2pm", Range{660, 840}},
        {"오후 3시~5시", Range{900, 1020}},
        {"3~5시", Range{900, 1020}},
        {"2시랑 4시 사이", Range{840, 960}},
        {"3시 이후", Range{900, 1440}},
        {"오후 6시 전까지", Range{0, 1080}},
        {"send the form by 3 p.m", Range{0, 900}},
        {"11-2p.m", Range{660, 840}},
        // A stretch never ends before it starts, nor leaves the day.
        {"밤 1시부터 3시", std::nullopt},
        {"9pm-2am", std::nullopt},
        {"10pm-1am", std::nullopt},
    };
    for (const auto& [text, range] : cases) {
        const When w = readWhen(text);
        EXPECT_EQ(w.between, range) << text;
        if (w.between) {
            EXPECT_FALSE(w.clock) << text;
            EXPECT_LT(w.between->lower, w.between->upper) << text;
            EXPECT_LE(w.between->upper, 1440) << text;
        }
    }
    // A span that cannot be held within the day keeps its start as the time.
    for (const auto& [text, start] : std::vector<std::pair<std::string, int>>{
             {"밤 2시 이후", 1560}, {"밤 1시부터 3시", 1500}, {"10pm-1am", 1320}}) {
        const When late = readWhen(text);
        EXPECT_FALSE(late.between) << text;
        EXPECT_EQ(late.clock, start) << text;
    }
    // Past midnight said with "밤" runs to the end of the day.
    EXPECT_EQ(readWhen("밤 10시~1시").between, (Range{1320, 1440}));
    // "After" a late time runs to the end of the day, not past it.
    EXPECT_EQ(readWhen("after 11:30pm").between, (Range{1410, 1440}));
}

TEST(WhenParse, RelativeTimesOnlyWithoutADate) {
    const When soon = readWhen("in 2 hours");
    EXPECT_EQ(soon.days, std::vector<platform::Date>{day("2026-01-05")});
    EXPECT_EQ(soon.clock, 690);
    EXPECT_FALSE(soon.duration);

    const When korean = readWhen("1시간 반 뒤에");
    EXPECT_EQ(korean.clock, 660);

    const When overnight = readWhen("30분 후");
    EXPECT_EQ(overnight.clock, 600);

    const When dated = readWhen("in 2 hours on friday");
    EXPECT_EQ(dated.days, std::vector<platform::Date>{day("2026-01-09")});
    EXPECT_EQ(dated.duration, 120);
    EXPECT_FALSE(dated.clock);
}

TEST(WhenParse, PartsOfTheDayAndLengths) {
    EXPECT_EQ(readWhen("lunch tomorrow").part, When::Part::lunch);
    EXPECT_EQ(readWhen("dinner tomorrow").part, When::Part::evening);
    EXPECT_EQ(readWhen("afternoon meeting").part, When::Part::afternoon);
    EXPECT_EQ(readWhen("내일 아침").part, When::Part::morning);
    EXPECT_EQ(readWhen("tonight").part, When::Part::evening);
    EXPECT_FALSE(readWhen("dinner at 7").part);
    EXPECT_EQ(readWhen("2시간 회의").duration, 120);
    EXPECT_EQ(readWhen("half an hour call").duration, 30);
    EXPECT_EQ(readWhen("45 min call").duration, 45);
    EXPECT_EQ(When::minutes(When::Part::lunch), (Range{690, 810}));
}

TEST(WhenParse, RuledOutDaysAndSpans) {
    EXPECT_EQ(readWhen("목요일 말고 금요일").days, std::vector<platform::Date>{day("2026-01-09")});
    EXPECT_EQ(readWhen("not on friday, thursday works").days, std::vector<platform::Date>{day("2026-01-08")});
    EXPECT_TRUE(readWhen("next week").wholeWeek);
    EXPECT_FALSE(readWhen("tomorrow").wholeWeek);
}

TEST(WhenParse, MinutesFromHourAndWord) {
    using H = When::Half;
    EXPECT_EQ(When::minutes(25, 0, std::nullopt, std::nullopt), std::nullopt);
    EXPECT_EQ(When::minutes(3, 60, std::nullopt, std::nullopt), std::nullopt);
    EXPECT_EQ(When::minutes(24, 0, std::nullopt, std::nullopt), 1440);
    EXPECT_EQ(When::minutes(12, 30, "밤", std::nullopt), 1470);
    EXPECT_EQ(When::minutes(5, 0, "밤", std::nullopt), 1020);
    EXPECT_EQ(When::minutes(12, 0, "a.m", std::nullopt), 0);
    EXPECT_EQ(When::minutes(7, 0, "점심", std::nullopt), 1140);
    EXPECT_EQ(When::minutes(9, 0, "24", H::pm), 540);
    EXPECT_EQ(When::minutes(12, 0, std::nullopt, H::pm), 1440);
    EXPECT_EQ(When::minutes(3, 0, std::nullopt, H::am), 900);
}

TEST(WhenParse, MomentsPastTheDay) {
    EXPECT_EQ(When::moment(day("2026-01-05"), 1560, readingSeoul), at("Asia/Seoul", "2026-01-06 02:00"));
    EXPECT_EQ(When::moment(day("2026-01-05"), 570, readingSeoul), at("Asia/Seoul", "2026-01-05 09:30"));
    // A time a clock change skips becomes the next time that exists: 2:30
    // falls in the hour New York skips, so the moment is 3:00.
    const platform::Calendar newYork{"gregorian", "America/New_York", "en_US_POSIX"};
    EXPECT_EQ(When::moment(at("America/New_York", "2026-03-08"), 150, newYork), at("America/New_York", "2026-03-08 03:00"));
}

TEST(WhenParse, HugeAndOddTextsReadQuietly) {
    std::string big(1 << 20, 'a');
    big += " tomorrow 3pm";
    const When w = readWhen(big);
    EXPECT_EQ(w.clock, 900);
    EXPECT_EQ(readWhen(std::string(5000, '(')), When{});
    EXPECT_EQ(readWhen("\xff\xfe 3pm"), readWhen("? 3pm"));
}

}  // namespace
}  // namespace velmoran
