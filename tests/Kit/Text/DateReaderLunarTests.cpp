/*
 * Checks DateReader's lunar dates in Seoul: named holidays, 음력 month-and-day phrases, and 정월 대보름.
 * icuLunarDays() takes the expected Gregorian day from ICU's dangi calendar by stepping through a
 * year. Fixed holiday dates for 2024 to 2027 and a table of Row cases cover the year chosen from
 * the reading time, the past flag, and phrases that must not be read. onlyDay() turns a reading
 * into one day string. When there is not exactly one mark with one day, it gives the full
 * description in parentheses instead, so a mismatch shows what was found.
 */
#include "VelmoranKit/Text/DateReader.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <unicode/calendar.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include "tests/Kit/Text/DateReaderSupport.hpp"
#include "tests/support/CaseNames.hpp"

using namespace velmoran;
using namespace velmoran::testing_dates;

namespace {

constexpr const char* seoulZone = "Asia/Seoul";

// Every day of a Gregorian year on which ICU's own dangi calendar (in Seoul)
// shows the lunar month and day, outside leap months: found by walking the
// year day by day rather than by converting, so the reader's conversion is
// checked against the calendar itself.
std::vector<std::string> icuLunarDays(int year, int lunarMonth, int lunarDay) {
    // One status serves every call. ICU functions do nothing once it holds an error, so the single
    // check at the end covers them all.
    UErrorCode status = U_ZERO_ERROR;
    // ICU takes ownership of the created TimeZone; the unique_ptr owns the calendar.
    std::unique_ptr<icu::Calendar> dangi(icu::Calendar::createInstance(
        icu::TimeZone::createTimeZone("Asia/Seoul"), icu::Locale("ko_KR@calendar=dangi"), status));
    const platform::CalendarMath cal(zone(seoulZone));
    std::vector<std::string> out;
    platform::Date day = *cal.date(year, 1, 1);
    while (cal.components(day).year == year) {
        // Noon keeps the instant well inside the same Seoul day; setTime takes milliseconds.
        dangi->setTime(day.adding(12 * 3600).unixSeconds() * 1000.0, status);
        // UCAL_MONTH counts from zero. Leap months are skipped so a repeated month number cannot
        // match twice.
        if (dangi->get(UCAL_MONTH, status) + 1 == lunarMonth && dangi->get(UCAL_DATE, status) == lunarDay &&
            dangi->get(UCAL_IS_LEAP_MONTH, status) == 0) {
            out.push_back(ymd(cal, day));
        }
        day = *cal.adding(1, platform::CalendarMath::Unit::day, day);
    }
    EXPECT_TRUE(U_SUCCESS(status));
    return out;
}

std::string onlyDay(const Dates& d) {
    const auto marks = d.marks();
    if (marks.size() != 1 || marks[0].days.size() != 1) return "(" + describe(marks, seoulZone) + ")";
    return ymd(platform::CalendarMath(zone(seoulZone)), marks[0].days[0]);
}

TEST(DateReaderLunar, NewYearAndChuseokOfNamedYearsMatchIcu) {
    // For each of the eleven years, each holiday must fall exactly once in the Gregorian year.
    for (int year = 2024; year <= 2034; ++year) {
        const auto newYear = icuLunarDays(year, 1, 1);
        const auto chuseok = icuLunarDays(year, 8, 15);
        ASSERT_EQ(newYear.size(), 1u) << year;
        ASSERT_EQ(chuseok.size(), 1u) << year;
        // The reading time is fixed, so only the named year decides the result.
        const platform::Date now = at(seoulZone, "2026-03-04 10:00");
        const std::string y = std::to_string(year);
        for (const std::string& text : {y + "년 설날", y + "년의 구정", y + " 음력 1월 1일"}) {
            const Dates d = DateReader(text, now, zone(seoulZone)).dates();
            EXPECT_EQ(onlyDay(d), newYear[0]) << text;
            // The full description also requires a single day marked absolute.
            EXPECT_EQ(describe(d.marks(), seoulZone), "day " + newYear[0] + " abs") << text;
        }
        for (const std::string& text : {y + "년 추석", y + "년 한가위", y + "년 음력 8월 15일"}) {
            EXPECT_EQ(onlyDay(DateReader(text, now, zone(seoulZone)).dates()), chuseok[0]) << text;
        }
    }
}

TEST(DateReaderLunar, KnownHolidaysOfRecentYears) {
    const platform::Date now = at(seoulZone, "2026-03-04 10:00");
    // These dates are pinned independently of the ICU walk above.
    EXPECT_EQ(onlyDay(DateReader("2024년 설날", now, zone(seoulZone)).dates()), "2024-02-10");
    EXPECT_EQ(onlyDay(DateReader("2025년 설날", now, zone(seoulZone)).dates()), "2025-01-29");
    EXPECT_EQ(onlyDay(DateReader("2026년 설날", now, zone(seoulZone)).dates()), "2026-02-17");
    EXPECT_EQ(onlyDay(DateReader("2027년 설날", now, zone(seoulZone)).dates()), "2027-02-07");
    EXPECT_EQ(onlyDay(DateReader("2024년 추석", now, zone(seoulZone)).dates()), "2024-09-17");
    EXPECT_EQ(onlyDay(DateReader("2025년 추석", now, zone(seoulZone)).dates()), "2025-10-06");
    EXPECT_EQ(onlyDay(DateReader("2026년 추석", now, zone(seoulZone)).dates()), "2026-09-25");
    EXPECT_EQ(onlyDay(DateReader("2027년 추석", now, zone(seoulZone)).dates()), "2027-09-15");
}

class LunarReads : public ::testing::TestWithParam<Row> {};

TEST_P(LunarReads, TheMarkedFindingsAndTheDoubt) {
    const Row& row = GetParam();
    // Each row supplies its own zone, reading time and past flag.
    const Dates dates = DateReader(row.text, at(row.zone, row.now), zone(row.zone), row.past).dates();
    EXPECT_EQ(describe(dates.marks(), row.zone), row.marks) << "rest: " << dates.rest;
    EXPECT_EQ(dates.unsure, row.unsure) << "rest: " << dates.rest;
}

std::string lunarLabel(const Row& r) {
    // Text plus expected marks names each instance, so rows with the same text stay distinct.
    return std::string(r.text) + " " + r.marks;
}

// With no year, the next occurrence is taken; past takes the previous one. A holiday still counts
// late on its own day. Words like 연휴, 선물 and 때 leave the holiday unread, and month 13 is unread
// but unsure.
INSTANTIATE_TEST_SUITE_P(WithoutAYear, LunarReads, ::testing::Values(
    Row{"음력 8월 15일", "2026-03-04", seoulZone, false, "day 2026-09-25 abs", false},
    Row{"음력 8월 15일", "2026-10-01", seoulZone, false, "day 2027-09-15 abs", false},
    Row{"음력 8월 15일", "2026-03-04", seoulZone, true, "day 2025-10-06 abs", false},
    Row{"음력으로 8월 15일", "2026-09-25 23:00", seoulZone, false, "day 2026-09-25 abs", false},
    Row{"추석", "2026-03-04", seoulZone, false, "day 2026-09-25 abs", false},
    Row{"한가위", "2026-09-26", seoulZone, false, "day 2027-09-15 abs", false},
    Row{"설날", "2026-03-04", seoulZone, false, "day 2027-02-07 abs", false},
    Row{"구정", "2026-01-10", seoulZone, false, "day 2026-02-17 abs", false},
    Row{"설날", "2026-01-10", seoulZone, true, "day 2025-01-29 abs", false},
    Row{"내년 음력 1월 1일", "2026-03-04", seoulZone, false, "day 2027-02-07 abs", false},
    Row{"내년 설날", "2026-01-10", seoulZone, false, "day 2027-02-07 abs", false},
    Row{"정월 대보름", "2026-03-01", seoulZone, false, "day 2026-03-03 abs", false},
    Row{"정월대보름", "2026-03-01", seoulZone, false, "day 2026-03-03 abs", false},
    Row{"추석 연휴", "2026-03-04", seoulZone, false, "", false},
    Row{"추석 선물", "2026-03-04", seoulZone, false, "", false},
    Row{"설 때", "2026-03-04", seoulZone, false, "", false},
    Row{"음력 13월 1일", "2026-03-04", seoulZone, false, "", true}),
    ::velmoran::testing::caseNamesBy(&lunarLabel));

TEST(DateReaderLunar, ThirtiethIsReadOnlyInAMonthThatHasIt) {
    // Lunar 2/30 exists in some years only; the reader must agree with ICU.
    const platform::Date now = at(seoulZone, "2026-01-01");
    std::optional<std::string> expected;
    // Because the reading time is 2026-01-01, the first year that has a lunar 2/30 is the one
    // expected.
    for (int year : {2026, 2027}) {
        const auto days = icuLunarDays(year, 2, 30);
        if (!days.empty() && !expected) expected = days[0];
    }
    const Dates d = DateReader("음력 2월 30일", now, zone(seoulZone)).dates();
    if (expected) {
        EXPECT_EQ(onlyDay(d), *expected);
        EXPECT_FALSE(d.unsure);
    } else {
        EXPECT_TRUE(d.marks().empty());
        EXPECT_TRUE(d.unsure);
    }
    // Where the first lunar month has 29 days the lunar pass leaves the words;
    // a later pass may still read '1월 30일' as a solar date, but the left-over
    // '음력' makes the reading unsure.
    for (int year = 2024; year <= 2030; ++year) {
        const auto days = icuLunarDays(year, 1, 30);
        const Dates read = DateReader(std::to_string(year) + "년 음력 1월 30일", now, zone(seoulZone)).dates();
        if (days.empty()) {
            EXPECT_TRUE(read.unsure) << year;
            EXPECT_NE(read.rest.find("음력"), std::string::npos) << year;
        } else {
            EXPECT_FALSE(read.unsure) << year;
            EXPECT_EQ(onlyDay(read), days[0]) << year;
        }
    }
}

TEST(DateReaderLunar, ReadInAnotherZoneGivesThatZonesDay) {
    const char* la = "America/Los_Angeles";
    // The holiday is read from Los Angeles at its local reading time.
    const Dates d = DateReader("2026년 추석", at(la, "2026-03-04"), zone(la)).dates();
    ASSERT_EQ(d.marks().size(), 1u);
    const platform::CalendarMath cal(zone(la));
    EXPECT_EQ(cal.components(d.marks()[0].days[0]).hour, 0);
    const std::string day = ymd(cal, d.marks()[0].days[0]);
    // Either neighbouring day is accepted; the test only requires a whole local day at midnight in
    // the reading's zone.
    EXPECT_TRUE(day == "2026-09-24" || day == "2026-09-25") << day;
}

}  // namespace
