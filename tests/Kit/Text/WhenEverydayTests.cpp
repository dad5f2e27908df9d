// Everyday requests that were read plainly wrong, each beside a near miss
// that must stay as it is. Read on Wednesday 4 March 2026, 10:00 in New
// York (midnight into Thursday 5 March in Seoul and Tokyo).
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Foundation/CalendarMath.hpp"
#include "VelmoranKit/Text/Find.hpp"
#include "VelmoranKit/Text/When.hpp"
#include "tests/Kit/Text/DateReaderSupport.hpp"

namespace velmoran {
namespace {

struct Case {
    const char* name;
    const char* text;
    const char* zone;
    const char* locale;
    std::vector<std::string> days;  // the first and the last day, or the one day
    std::size_t count;               // how many days
    std::optional<int> clock;
    bool unsure;
};

void PrintTo(const Case& c, std::ostream* os) { *os << "'" << c.text << "' in " << c.zone << " " << c.locale; }

constexpr const char* ny = "America/New_York";
constexpr const char* seoul = "Asia/Seoul";
constexpr const char* tokyo = "Asia/Tokyo";
constexpr const char* london = "Europe/London";

const std::vector<Case> cases = {
    // A lone "a" after a number is the article unless a clock makes it a time.
    {"articleAfterDate", "Is June 12 a holiday?", ny, "en_US", {"2026-06-12"}, 1, std::nullopt, false},
    {"articleAfterCount", "we ship 2 a day", ny, "en_US", {}, 0, std::nullopt, false},
    {"articleBeforeWeek", "2 a week", ny, "en_US", {}, 0, std::nullopt, false},
    {"clockWordMakesATime", "meet at 7 a tomorrow", ny, "en_US", {"2026-03-05"}, 1, 420, false},
    {"attachedAIsATime", "gym 7a", ny, "en_US", {}, 0, 420, false},
    {"spokenPIsStillATime", "call at 3 p", ny, "en_US", {}, 0, 900, false},
    // The named week of a month.
    {"lastWeekOfApril", "I'm out the last week of April", ny, "en_US", {"2026-04-27", "2026-05-03"}, 7, std::nullopt, false},
    {"firstWeekOfMay", "the first week of May", ny, "en_US", {"2026-05-04", "2026-05-10"}, 7, std::nullopt, false},
    {"lastWeekStaysLastWeek", "I was out last week", ny, "en_US", {"2026-02-23", "2026-03-01"}, 7, std::nullopt, false},
    // A week word after two weekdays carries the whole range.
    {"weekdaysOfNextWeek", "Tuesday to Thursday next week is fine", ny, "en_US", {"2026-03-10", "2026-03-12"}, 3,
     std::nullopt, false},
    {"nextWeekThenWeekdays", "next week, monday through wednesday", ny, "en_US", {"2026-03-09", "2026-03-11"}, 3,
     std::nullopt, false},
    {"oneWeekdayOfNextWeek", "Thursday next week", ny, "en_US", {"2026-03-12"}, 1, std::nullopt, false},
    // The day before or after a day is one day.
    {"dayAfterThanksgiving", "We fly back the day after Thanksgiving", ny, "en_US", {"2026-11-27"}, 1, std::nullopt,
     false},
    {"dayBeforeChristmas", "the day before Christmas", ny, "en_US", {"2026-12-24"}, 1, std::nullopt, false},
    {"afterThanksgivingIsASpan", "after Thanksgiving", ny, "en_US", {"2026-11-27", "2026-12-10"}, 14, std::nullopt, false},
    // Two day numbers joined are one range.
    {"dashBetweenDays", "Conference is Mar 9-11 in Denver", ny, "en_US", {"2026-03-09", "2026-03-11"}, 3, std::nullopt,
     false},
    {"enDashBetweenDays", "Jan 12–14", ny, "en_US", {"2027-01-12", "2027-01-14"}, 3, std::nullopt, false},
    {"betweenTwoDates", "between March 10 and March 12", ny, "en_US", {"2026-03-10", "2026-03-12"}, 3, std::nullopt,
     false},
    {"ninthThroughEleventh", "the 9th through the 11th", ny, "en_US", {"2026-03-09", "2026-03-11"}, 3, std::nullopt,
     false},
    {"dayThenClockRange", "Mar 9 3-4pm", ny, "en_US", {"2026-03-09"}, 1, std::nullopt, false},
    // Slash dates in the locale's order, with their year.
    {"slashMonthFirst", "4/3", ny, "en_US", {"2026-04-03"}, 1, std::nullopt, false},
    {"slashDayFirst", "4/3", london, "en_GB", {"2026-03-04"}, 1, std::nullopt, false},
    {"slashDayFirstGerman", "12/3", "Europe/Berlin", "de_DE", {"2026-03-12"}, 1, std::nullopt, false},
    {"slashWithYear", "due 1/15/2027", ny, "en_US", {"2027-01-15"}, 1, std::nullopt, false},
    {"slashWithYearDayFirst", "due 15/1/2027", london, "en_GB", {"2027-01-15"}, 1, std::nullopt, false},
    {"slashWithYearOnlyOneWay", "Payment due 15/1/2027", ny, "en_US", {"2027-01-15"}, 1, std::nullopt, false},
    {"fractionStaysAFraction", "1/2 cup of sugar", london, "en_GB", {}, 0, std::nullopt, false},
    {"quizScoreAsBefore", "She got 7/10 on the quiz", ny, "en_US", {"2026-07-10"}, 1, std::nullopt, false},
    // A clock with a zone word is moved into the reader's zone.
    {"pacificIntoNewYork", "3pm PT", ny, "en_US", {}, 0, 1080, false},
    {"utcIntoNewYork", "9:30 UTC", ny, "en_US", {}, 0, 270, false},
    {"cetIntoNewYork", "4pm CET", ny, "en_US", {}, 0, 600, false},
    {"pacificWordIntoNewYork", "2pm Pacific", ny, "en_US", {}, 0, 1020, false},
    {"noonGmtIntoNewYork", "noon GMT", ny, "en_US", {}, 0, 420, false},
    // Daylight saving time in California starts on 8 March 2026: the same
    // clock lands an hour apart in Seoul on either side of it.
    {"pacificBeforeSummerTime", "friday 9am PT", seoul, "ko_KR", {"2026-03-07"}, 1, 120, false},
    {"pacificInSummerTime", "monday 9am PT", seoul, "ko_KR", {"2026-03-10"}, 1, 60, false},
    {"unknownAbbreviation", "call at 3pm XYZT", ny, "en_US", {}, 0, 900, true},
    {"ownZoneStays", "3pm ET", ny, "en_US", {}, 0, 900, false},
    {"noZoneStays", "3pm", ny, "en_US", {}, 0, 900, false},
    // Japanese: a year with 年 stays with its date; から/まで join weekdays.
    {"japaneseYear", "2026年4月6日に戻ります", tokyo, "ja_JP", {"2026-04-06"}, 1, std::nullopt, false},
    {"japaneseWeekdayRange", "月曜から金曜まで出張です", tokyo, "ja_JP", {"2026-03-09", "2026-03-13"}, 5, std::nullopt,
     false},
    {"japaneseOneWeekday", "金曜日の夜はどうですか", tokyo, "ja_JP", {"2026-03-06"}, 1, std::nullopt, false},
    // Korean: a bracketed weekday after a bare day is a cue of that day.
    {"koreanBracketedWeekday", "20일(금) 오후 2시 어때요?", seoul, "ko_KR", {"2026-03-20"}, 1, 840, false},
    {"koreanWeekdayPicksMonth", "17일(금) 오후 2시", seoul, "ko_KR", {"2026-04-17"}, 1, 840, false},
    {"koreanWeekdayNoMonthFits", "18일(금) 오후 2시", seoul, "ko_KR", {"2026-03-18"}, 1, 840, true},
    {"koreanBareDay", "18일 오후 2시", seoul, "ko_KR", {"2026-03-18"}, 1, 840, false},
    // Words only the final judgement reads make a message unsure.
    {"fortnightAlone", "back in a fortnight", ny, "en_US", {}, 0, std::nullopt, true},
    {"easterAlone", "see you at easter", ny, "en_US", {}, 0, std::nullopt, true},
    {"lunarAlone", "음력 생일", seoul, "ko_KR", {}, 0, std::nullopt, true},
    {"lateIsNoDate", "sorry I am late", ny, "en_US", {}, 0, std::nullopt, false},
    {"sunAsBefore", "Sun is out, finally", ny, "en_US", {"2026-03-08"}, 1, std::nullopt, false},
};

class WhenEveryday : public ::testing::TestWithParam<Case> {};

TEST_P(WhenEveryday, ReadsAsAPersonWould) {
    const Case& c = GetParam();
    const platform::Calendar calendar{"gregorian", c.zone, c.locale};
    // Wednesday 4 March 2026, 10:00 in New York.
    const platform::Date now = testing_dates::at(ny, "2026-03-04 10:00");
    const When w = When::parse(c.text, now, calendar);
    const platform::CalendarMath math(calendar);
    std::vector<std::string> got;
    if (!w.days.empty()) {
        got.push_back(testing_dates::ymd(math, w.days.front()));
        if (w.days.size() > 1) got.push_back(testing_dates::ymd(math, w.days.back()));
    }
    EXPECT_EQ(got, c.days);
    EXPECT_EQ(w.days.size(), c.count);
    EXPECT_EQ(w.clock, c.clock);
    EXPECT_EQ(w.unsure, c.unsure);
}

INSTANTIATE_TEST_SUITE_P(Cases, WhenEveryday, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// A pattern that does not compile matches nothing: a typo in a date rule
// would silently switch it off.
TEST(DatePatterns, EveryRegisteredDatePatternCompiles) {
    std::size_t seen = 0;
    for (const Find::Registered& r : Find::registered()) {
        const std::string file = r.file;
        if (file.find("/Text/When") == std::string::npos && file.find("/Text/DateReader") == std::string::npos &&
            file.find("/Text/SpokenTime") == std::string::npos && file.find("/Text/Dates") == std::string::npos) {
            continue;
        }
        ++seen;
        EXPECT_NE(Find::cached(r.text, r.exactly), nullptr) << r.file << ":" << r.line << " " << r.text;
    }
    EXPECT_GT(seen, 200u);
}

}  // namespace
}  // namespace velmoran
