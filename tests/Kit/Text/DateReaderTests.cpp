/*
 * Checks a reader that turns Korean, English and Japanese text into dated findings, relative to a
 * given moment, a time zone and a flag that leans readings toward the past. The table tests pass
 * each Row through read(), which builds a DateReader and takes its Dates. They then compare the
 * described marks and the unsure flag with the row. The pipeline tests check the normalised rest
 * text, in which each finding becomes a numbered ⟦n⟧ marker, and also the reading window, merging
 * and said(). The last group calls DateReading's shared helpers directly, with small hand-picked
 * dates.
 */
#include "VelmoranKit/Text/DateReader.hpp"
#include "VelmoranKit/Text/DateReader+Passes.hpp"

#include <gtest/gtest.h>

#include <string>

#include "tests/Kit/Text/DateReaderSupport.hpp"
#include "tests/support/CaseNames.hpp"

using namespace velmoran;
using namespace velmoran::testing_dates;

namespace {

// Each zone name feeds both at(), which makes the moment, and zone(), which does the calendar
// arithmetic. New York is the zone whose March 2026 rows cross a daylight-saving change.
constexpr const char* seoul = "Asia/Seoul";
constexpr const char* newYork = "America/New_York";
constexpr const char* tokyo = "Asia/Tokyo";
// A Wednesday; its week's Monday is 2 March.
constexpr const char* wed = "2026-03-04 10:00";
// These are reference moments for each day of the week of 2 March 2026. Weekday rows differ only
// by which one is "now". For example, "月曜" read on mon gives that same day, 2 March, but read on
// tue it jumps to 9 March.
constexpr const char* mon = "2026-03-02 09:00";
constexpr const char* tue = "2026-03-03 09:00";
constexpr const char* thu = "2026-03-05 09:00";
constexpr const char* fri = "2026-03-06 09:00";
constexpr const char* sat = "2026-03-07 09:00";
constexpr const char* sun = "2026-03-08 09:00";

// The Row fields are used in the order of each row literal: text, now, zone, past, the expected
// marks and the expected unsure. The past flag reaches the reader, so the same text can resolve
// backward, as "월요일" does: 9 March normally, 2 March with past set.
Dates read(const Row& row) {
    return DateReader(row.text, at(row.zone, row.now), zone(row.zone), row.past).dates();
}

// Every INSTANTIATE below runs its rows through this one test body. The tables below show how
// spans are cut. "in march" read on 4 March runs 03-04..03-31, 28 days, because the current month
// is clipped to today unless past is set; "이번 달" on 13 March gives 19 days, or all 31 with past
// set. "after friday" starts the day after Friday, but "from friday" starts on it, and both span
// 14 days. "2026-03-05 to 2026-05-06" joins into a 63-day range, while one more day leaves two
// separate dates.
class Reads : public ::testing::TestWithParam<Row> {};

// The week rows show the same split between today and whole weeks. On Wednesday, "이번 주" runs
// 03-04..03-08 (5), starting today, while "지난주" covers all seven days. "다음 월요일" on its own is left
// unmarked and in doubt, and "last monday" on a Wednesday is marked but also in doubt.
TEST_P(Reads, TheMarkedFindingsAndTheDoubt) {
    const Row& row = GetParam();
    const Dates dates = read(row);
    // In the expected strings, marks are joined by "; " in text order. Each mark is written as its
    // kind and its local day or span. "abs" appears on dates fixed by calendar numbers. "yl"
    // appears where the text named no year, as in "3월 5일" or "christmas". The leftover rest is
    // printed on failure to show which words went unread.
    EXPECT_EQ(describe(dates.marks(), row.zone), row.marks) << "rest: " << dates.rest;
    EXPECT_EQ(dates.unsure, row.unsure) << "rest: " << dates.rest;
}

// Relative day words, Korean, English and Japanese.
std::string readsLabel(const Row& r) {
    // Joining the text with the expected marks keeps names distinct when one text appears twice
    // with different moments or past flags, as "月曜" on mon and tue does.
    return std::string(r.text) + " " + r.marks;
}

// Rows that expect no mark and no doubt are words that merely contain a day word: "보낼" holds "낼"
// and "그제야" holds "그제". In contrast, "엊그제" is unmarked but in doubt. "2nite or tmrw" yields two
// marks in text order. Misspellings such as "tommorow" still read as 5 March. "明日" with past set
// stays 5 March, because only readings with a choice of direction move.
INSTANTIATE_TEST_SUITE_P(DayWords, Reads, ::testing::Values(
    Row{"내일 모레 회의", wed, seoul, false, "day 2026-03-06", false},
    Row{"낼 봐요", wed, seoul, false, "day 2026-03-05", false},
    Row{"보낼 거야", wed, seoul, false, "", false},
    Row{"내일도 좋아", wed, seoul, false, "day 2026-03-05", false},
    Row{"오늘밤", wed, seoul, false, "day 2026-03-04", false},
    Row{"어제회의", wed, seoul, false, "day 2026-03-03", false},
    Row{"내일같이 가자", wed, seoul, false, "", false},
    Row{"그제야 알았다", wed, seoul, false, "", false},
    Row{"그제서야", wed, seoul, false, "", false},
    Row{"엊그제", wed, seoul, false, "", true},
    Row{"그글피", wed, seoul, false, "day 2026-03-08", false},
    Row{"글피", wed, seoul, false, "day 2026-03-07", false},
    Row{"그저께", wed, seoul, false, "day 2026-03-02", false},
    Row{"그끄저께", wed, seoul, false, "day 2026-03-01", false},
    Row{"the day after tomorrow", wed, newYork, false, "day 2026-03-06", false},
    Row{"the day before yesterday", wed, newYork, false, "day 2026-03-02", false},
    Row{"tonight", wed, newYork, false, "day 2026-03-04", false},
    Row{"2nite or tmrw", wed, newYork, false, "day 2026-03-04; day 2026-03-05", false},
    Row{"tommorow", wed, newYork, false, "day 2026-03-05", false},
    Row{"tomorow", wed, newYork, false, "day 2026-03-05", false},
    Row{"今夜", wed, tokyo, false, "day 2026-03-04", false},
    Row{"一昨日", wed, tokyo, false, "day 2026-03-02", false},
    Row{"明日の会議", wed, tokyo, false, "day 2026-03-05", false},
    Row{"あさって", wed, tokyo, false, "day 2026-03-06", false},
    Row{"月曜", mon, tokyo, false, "day 2026-03-02", false},
    Row{"月曜", tue, tokyo, false, "day 2026-03-09", false},
    Row{"今週の月曜", wed, tokyo, false, "day 2026-03-02", false},
    Row{"来週の月曜日", sun, tokyo, false, "day 2026-03-09", false},
    Row{"来週の日曜日", sun, tokyo, false, "day 2026-03-15", false},
    Row{"明日", wed, tokyo, true, "day 2026-03-05", false}),
    ::velmoran::testing::caseNamesBy(&readsLabel));

// Weeks, weekends and weekdays.
INSTANTIATE_TEST_SUITE_P(Weeks, Reads, ::testing::Values(
    Row{"2주 뒤 월요일", wed, seoul, false, "day 2026-03-16", false},
    Row{"한 주 전 금요일", wed, seoul, false, "day 2026-02-27", false},
    Row{"friday in 3 weeks", wed, newYork, false, "day 2026-03-27", false},
    Row{"in a week on monday", wed, newYork, false, "day 2026-03-09", false},
    Row{"다음 주 월요일", wed, seoul, false, "day 2026-03-09", false},
    Row{"이번 주 금요일", wed, seoul, false, "day 2026-03-06", false},
    Row{"지난주 월요일", wed, seoul, false, "day 2026-02-23", false},
    Row{"차주 화요일", wed, seoul, false, "day 2026-03-10", false},
    Row{"담주 금욜", wed, seoul, false, "day 2026-03-13", false},
    Row{"다다음 주 수요일", wed, seoul, false, "day 2026-03-18", false},
    Row{"지난 월요일", wed, seoul, false, "day 2026-03-02", false},
    Row{"지난 월요일", mon, seoul, false, "day 2026-02-23", false},
    Row{"오는 월요일", mon, seoul, false, "day 2026-03-02", false},
    Row{"오는 월요일", tue, seoul, false, "day 2026-03-09", false},
    Row{"이번 월요일", wed, seoul, false, "day 2026-03-02", false},
    Row{"다음 월요일", wed, seoul, false, "", true},
    Row{"월요일", wed, seoul, false, "day 2026-03-09", false},
    Row{"월요일", wed, seoul, true, "day 2026-03-02", false},
    Row{"다음 주 월요일이나 화요일", wed, seoul, false, "day 2026-03-09; day 2026-03-10", false},
    Row{"주말", sun, seoul, false, "weekend 2026-03-08", false},
    Row{"주말에 보자", wed, seoul, false, "weekend 2026-03-07..2026-03-08 (2)", false},
    Row{"지난 주말", wed, seoul, false, "weekend 2026-02-28..2026-03-01 (2)", false},
    Row{"다음 주 주말", wed, seoul, false, "weekend 2026-03-14..2026-03-15 (2)", false},
    Row{"주말농장", wed, seoul, false, "", false},
    Row{"이번 주", wed, seoul, false, "week 2026-03-04..2026-03-08 (5)", false},
    Row{"지난주", wed, seoul, false, "week 2026-02-23..2026-03-01 (7)", false},
    Row{"금주 일정", wed, seoul, false, "week 2026-03-04..2026-03-08 (5)", false},
    Row{"월수금 중에", thu, seoul, false, "range 2026-03-06..2026-03-11 (3)", false},
    Row{"next monday", fri, newYork, false, "day 2026-03-09", false},
    Row{"next monday", sun, newYork, false, "day 2026-03-09", false},
    Row{"this monday", wed, newYork, false, "day 2026-03-02", false},
    Row{"last monday", wed, newYork, false, "day 2026-02-23", true},
    Row{"last monday", mon, newYork, false, "day 2026-02-23", false},
    Row{"this coming friday", sat, newYork, false, "day 2026-03-13", false},
    Row{"i sat down", wed, newYork, false, "", false},
    Row{"the sun is out", wed, newYork, false, "", false},
    Row{"meet on sat at 3", wed, newYork, false, "day 2026-03-07", false},
    Row{"meet sat", wed, newYork, false, "day 2026-03-07", false},
    Row{"thu works", wed, newYork, false, "day 2026-03-05", false},
    Row{"mondays", wed, newYork, false, "day 2026-03-09", false},
    Row{"next week wednesday or thursday", wed, newYork, false, "day 2026-03-11; day 2026-03-12", false},
    Row{"the week after next", wed, newYork, false, "week 2026-03-16..2026-03-22 (7)", false},
    Row{"the week before last", wed, newYork, false, "", true},
    Row{"next weekend", wed, newYork, false, "weekend 2026-03-14..2026-03-15 (2)", false},
    Row{"next week, maybe the weekend", wed, newYork, false,
        "week 2026-03-09..2026-03-15 (7); weekend 2026-03-14..2026-03-15 (2)", false}),
    ::velmoran::testing::caseNamesBy(&readsLabel));

// Offsets from today and from a day already read.
INSTANTIATE_TEST_SUITE_P(Offsets, Reads, ::testing::Values(
    Row{"3일 뒤", wed, seoul, false, "day 2026-03-07", false},
    Row{"3일 후에", wed, seoul, false, "day 2026-03-07", false},
    Row{"3일 지나서", wed, seoul, false, "day 2026-03-07", false},
    Row{"3일 전", wed, seoul, false, "day 2026-03-01", false},
    Row{"보름 뒤", wed, seoul, false, "day 2026-03-19", false},
    Row{"일주일 후", wed, seoul, false, "day 2026-03-11", false},
    Row{"한 주 뒤", wed, seoul, false, "day 2026-03-11", false},
    Row{"반년 후", wed, seoul, false, "day 2026-09-04", false},
    Row{"1년 2개월 후", wed, seoul, false, "day 2027-05-04", false},
    Row{"두 달 반 뒤", wed, seoul, false, "", false},
    Row{"3일 뒤날씨", wed, seoul, false, "day 2026-03-07", false},
    Row{"하루 뒤", wed, seoul, false, "day 2026-03-05", false},
    Row{"닷새 후에", wed, seoul, false, "day 2026-03-09", false},
    Row{"아흐레 전", wed, seoul, false, "day 2026-02-23", false},
    Row{"3일 뒤쪽", wed, seoul, false, "", false},
    Row{"내일부터 사흘 뒤", wed, seoul, false, "day 2026-03-08", false},
    Row{"in 2 weeks", wed, newYork, false, "day 2026-03-18", false},
    Row{"in a month", wed, newYork, false, "day 2026-04-04", false},
    Row{"in 2 weeks' time", wed, newYork, false, "", false},
    Row{"3 days ago", wed, newYork, false, "day 2026-03-01", false},
    Row{"3 days before today", wed, newYork, false, "day 2026-03-01", false},
    Row{"2 days later", wed, newYork, false, "day 2026-03-06", false},
    Row{"a week from now", wed, newYork, false, "day 2026-03-11", false},
    Row{"1 year from today", wed, newYork, false, "day 2027-03-04", false},
    Row{"a year and 2 months from now", wed, newYork, false, "day 2027-05-04", false},
    Row{"3 weeks 2 days ago", wed, newYork, false, "day 2026-02-09", false},
    Row{"2 weeks before 2026-05-20", wed, newYork, false, "day 2026-05-06", false},
    Row{"10 days since march 1 2026", wed, newYork, false, "day 2026-03-11", false},
    Row{"in 1.5 years", wed, newYork, false, "day 2027-09-04", false},
    Row{"1.5 years from now", wed, newYork, false, "day 2027-09-04", false},
    Row{"2.5 years ago", wed, newYork, false, "day 2023-09-04", false},
    Row{"1.5 years", wed, newYork, false, "", false}),
    ::velmoran::testing::caseNamesBy(&readsLabel));

// Dates with a year, days of months, n-th weekdays, month and day, bare days.
INSTANTIATE_TEST_SUITE_P(CalendarDays, Reads, ::testing::Values(
    Row{"2026-03-05", wed, newYork, false, "day 2026-03-05 abs", false},
    Row{"2026.3.5.", wed, newYork, false, "day 2026-03-05 abs", false},
    Row{"2026/03/05", wed, newYork, false, "day 2026-03-05 abs", false},
    Row{"2026년 3월 5일", wed, seoul, false, "day 2026-03-05 abs", false},
    Row{"내년 3월 5일", wed, seoul, false, "day 2027-03-05 abs", false},
    Row{"2026년 2월 30일", wed, seoul, false, "", true},
    Row{"march 5th, 2027", wed, newYork, false, "day 2027-03-05 abs", false},
    Row{"mar 5 2027", wed, newYork, false, "day 2027-03-05 abs", false},
    Row{"the 5th of march 2027", wed, newYork, false, "day 2027-03-05 abs", false},
    Row{"march 5 next year", wed, newYork, false, "day 2027-03-05 abs", false},
    Row{"다음 달 5일", wed, seoul, false, "day 2026-04-05 abs", false},
    Row{"다음 달 5일 동안", wed, seoul, false, "", true},
    Row{"다음 달 말일", wed, seoul, false, "day 2026-04-30 abs", false},
    Row{"3월 첫날", wed, seoul, false, "day 2026-03-01 abs", false},
    Row{"3월 첫날", "2026-04-10", seoul, false, "day 2027-03-01 abs", false},
    Row{"3월 첫날", "2026-02-10", seoul, true, "day 2025-03-01 abs", false},
    Row{"the 5th of next month", wed, newYork, false, "day 2026-04-05 abs", false},
    Row{"next month on the 5th", wed, newYork, false, "day 2026-04-05 abs", false},
    Row{"the last day of this month", wed, newYork, false, "day 2026-03-31 abs", false},
    Row{"3월 둘째 월요일", wed, seoul, false, "day 2026-03-09 abs", false},
    Row{"다음 달 마지막 금요일", wed, seoul, false, "day 2026-04-24 abs", false},
    Row{"the last friday of march 2026", wed, newYork, false, "day 2026-03-27 abs", false},
    Row{"3월 둘째 주 수요일", "2023-01-10", seoul, false, "day 2023-03-08 abs", false},
    // The weeks disagree: no ordinal; the weekday alone is read, in doubt.
    Row{"3월 둘째 주 월요일", "2023-01-10", seoul, false, "day 2023-01-16", true},
    Row{"3월 5일", wed, seoul, false, "day 2026-03-05 abs yl", false},
    Row{"3월 5일", fri, seoul, false, "day 2027-03-05 abs yl", false},
    Row{"3월 5일", fri, seoul, true, "day 2026-03-05 abs yl", false},
    Row{"3/15", wed, newYork, false, "day 2026-03-15 abs yl", false},
    Row{"1/2 cup", wed, newYork, false, "", false},
    Row{"3/4 off", wed, newYork, false, "", false},
    Row{"2/3 정도", wed, seoul, false, "", false},
    Row{"12:30/45", wed, newYork, false, "", false},
    Row{"10/20 people", wed, newYork, false, "day 2026-10-20 abs yl", false},
    Row{"march 5", wed, newYork, false, "day 2026-03-05 abs yl", false},
    Row{"march 5 people", wed, newYork, false, "", true},
    Row{"may 5 times", wed, newYork, false, "", false},
    Row{"the 2nd of march", wed, newYork, false, "day 2027-03-02 abs yl", false},
    Row{"15일에", wed, seoul, false, "day 2026-03-15 abs", false},
    Row{"3일에", wed, seoul, false, "day 2026-04-03 abs", false},
    Row{"15일 동안", wed, seoul, false, "", false},
    Row{"2주 15일", wed, seoul, false, "", false},
    Row{"31일에", "2026-04-10", seoul, false, "day 2026-05-31 abs", false},
    Row{"31일에", "2026-01-31", seoul, false, "day 2026-01-31 abs", false},
    Row{"31일에", "2026-02-10", seoul, false, "day 2026-03-31 abs", false},
    Row{"after the 5th", wed, newYork, false, "day 2026-03-05 abs", false},
    Row{"on the 5th floor", wed, newYork, false, "", false},
    Row{"by the 2nd page", wed, newYork, false, "", false}),
    ::velmoran::testing::caseNamesBy(&readsLabel));

// Fixed-date holidays and Thanksgiving.
INSTANTIATE_TEST_SUITE_P(Holidays, Reads, ::testing::Values(
    Row{"크리스마스", wed, seoul, false, "day 2026-12-25 abs yl", false},
    Row{"내년 크리스마스", wed, seoul, false, "day 2027-12-25 abs", false},
    Row{"christmas eve", wed, newYork, false, "day 2026-12-24 abs yl", false},
    Row{"xmas", wed, newYork, false, "day 2026-12-25 abs yl", false},
    Row{"christmas 2030", wed, newYork, false, "day 2030-12-25 abs", false},
    Row{"christmas", "2026-12-25 18:00", newYork, false, "day 2026-12-25 abs yl", false},
    Row{"christmas", "2026-12-26", newYork, false, "day 2027-12-25 abs yl", false},
    Row{"christmas", wed, newYork, true, "day 2025-12-25 abs yl", false},
    Row{"new year's eve", wed, newYork, false, "day 2026-12-31 abs yl", false},
    Row{"happy new year", wed, newYork, false, "day 2027-01-01 abs yl", false},
    Row{"thanksgiving", "2026-11-02", newYork, false, "day 2026-11-26 abs", false},
    Row{"thanksgiving", "2026-12-01", newYork, false, "day 2027-11-25 abs", false},
    Row{"thanksgiving 2026", wed, newYork, false, "day 2026-11-26 abs", false},
    Row{"노동절", wed, seoul, false, "day 2026-05-01 abs yl", false},
    Row{"노동절 오후 3시", wed, seoul, false, "day 2026-05-01 abs yl", false},
    Row{"근로자의 날", wed, seoul, false, "day 2026-05-01 abs yl", false},
    Row{"2027년 어린이날", wed, seoul, false, "day 2027-05-05 abs", false},
    Row{"halloween of next year", wed, newYork, false, "day 2027-10-31 abs", false}),
    ::velmoran::testing::caseNamesBy(&readsLabel));

// Whole months and ranges.
INSTANTIATE_TEST_SUITE_P(MonthsAndRanges, Reads, ::testing::Values(
    Row{"next month", wed, newYork, false, "month 2026-04-01..2026-04-30 (30)", false},
    Row{"in march", wed, newYork, false, "month 2026-03-04..2026-03-31 (28)", false},
    Row{"for december", wed, newYork, false, "month 2026-12-01..2026-12-31 (31)", false},
    Row{"이번 달", "2026-03-13", seoul, false, "month 2026-03-13..2026-03-31 (19)", false},
    Row{"이번 달", "2026-03-13", seoul, true, "month 2026-03-01..2026-03-31 (31)", false},
    Row{"지난달", wed, seoul, false, "month 2026-02-01..2026-02-28 (28)", false},
    Row{"다다음 달", wed, seoul, false, "month 2026-05-01..2026-05-31 (31)", false},
    Row{"다음 달 말", wed, seoul, false, "", true},
    Row{"다음 달 초", wed, seoul, false, "", true},
    Row{"3월 첫째 주", wed, seoul, false, "", true},
    Row{"3월", "2026-12-10", seoul, false, "month 2027-03-01..2027-03-31 (31)", false},
    Row{"3월", "2026-12-10", seoul, true, "month 2026-03-01..2026-03-31 (31)", false},
    Row{"작년 3월", wed, seoul, false, "month 2025-03-01..2025-03-31 (31)", false},
    Row{"2025년 3월", wed, seoul, false, "month 2025-03-01..2025-03-31 (31)", false},
    Row{"13월", wed, seoul, false, "", false},
    Row{"내일부터 모레까지", wed, seoul, false,
        "range 2026-03-05..2026-03-06 (2) said 2026-03-05,2026-03-06", false},
    Row{"금요일 ~ 내일", wed, seoul, false, "day 2026-03-06; day 2026-03-05", false},
    Row{"내일 ~ 다음 주 수요일", wed, seoul, false,
        "range 2026-03-05..2026-03-11 (7) said 2026-03-05,2026-03-11", false},
    Row{"2026-03-05 to 2026-05-06", wed, newYork, false,
        "range 2026-03-05..2026-05-06 (63) said 2026-03-05,2026-05-06", false},
    Row{"2026-03-05 to 2026-05-07", wed, newYork, false, "day 2026-03-05 abs; day 2026-05-07 abs", false},
    Row{"내일 ~ 다음 주", wed, seoul, false, "day 2026-03-05; week 2026-03-09..2026-03-15 (7)", false},
    Row{"after friday", wed, newYork, false, "range 2026-03-07..2026-03-20 (14) said 2026-03-06", false},
    Row{"from friday", wed, newYork, false, "range 2026-03-06..2026-03-19 (14) said 2026-03-06", false},
    Row{"금요일 이후", wed, seoul, false, "range 2026-03-06..2026-03-19 (14) said 2026-03-06", false},
    Row{"after next week", wed, newYork, false, "range 2026-03-16..2026-03-29 (14)", false},
    Row{"by march 9", wed, newYork, false, "range 2026-03-04..2026-03-09 (6) said 2026-03-09", false},
    Row{"before march 9", wed, newYork, false, "range 2026-03-04..2026-03-08 (5) said 2026-03-09", false},
    Row{"다음 주까지", wed, seoul, false, "range 2026-03-04..2026-03-15 (12)", false},
    Row{"다음 달까지", wed, seoul, false, "month 2026-04-01..2026-04-30 (30)", false},
    Row{"until yesterday", wed, newYork, false, "day 2026-03-03", false},
    Row{"before today", wed, newYork, false, "day 2026-03-04", false}),
    ::velmoran::testing::caseNamesBy(&readsLabel));

// Where the plain reading would be wrong, the reader reads what is meant.
INSTANTIATE_TEST_SUITE_P(SoundReadings, Reads, ::testing::Values(
    // One range, not the fortnight after it.
    Row{"from tomorrow to friday", wed, newYork, false,
        "range 2026-03-05..2026-03-06 (2) said 2026-03-05,2026-03-06", false},
    // A span read "from" starts where the span starts.
    Row{"from next week", wed, newYork, false, "range 2026-03-09..2026-03-22 (14)", false},
    Row{"다음 주부터", wed, seoul, false, "range 2026-03-09..2026-03-22 (14)", false},
    Row{"다음 주 이후", wed, seoul, false, "range 2026-03-16..2026-03-29 (14)", false},
    // Before a week ends the day before the week begins.
    Row{"before next week", wed, newYork, false, "range 2026-03-04..2026-03-08 (5)", false},
    Row{"다음 주 전에", wed, seoul, false, "range 2026-03-04..2026-03-08 (5)", false},
    Row{"by next week", wed, newYork, false, "range 2026-03-04..2026-03-15 (12)", false}),
    ::velmoran::testing::caseNamesBy(&readsLabel));

// Days are starts of local days on and around a daylight-saving change.
INSTANTIATE_TEST_SUITE_P(DaylightSaving, Reads, ::testing::Values(
    Row{"tomorrow", "2026-03-08 12:00", newYork, false, "day 2026-03-09", false},
    Row{"yesterday", "2026-03-08 12:00", newYork, false, "day 2026-03-07", false},
    Row{"this week", "2026-03-08 12:00", newYork, false, "week 2026-03-08", false},
    Row{"next week", "2026-03-07 23:30", newYork, false, "week 2026-03-09..2026-03-15 (7)", false},
    Row{"from saturday to monday", "2026-03-05 12:00", newYork, false,
        "range 2026-03-07..2026-03-09 (3) said 2026-03-07,2026-03-09", false},
    Row{"in 3 days", "2026-03-08 12:00", newYork, false, "day 2026-03-11", false},
    Row{"tomorrow", "2026-11-01 12:00", newYork, false, "day 2026-11-02", false},
    Row{"next week", "2026-11-01 12:00", newYork, false, "week 2026-11-02..2026-11-08 (7)", false}),
    ::velmoran::testing::caseNamesBy(&readsLabel));

// The range is 7, 8 and 9 March. Sunday 8 March loses an hour in New York, so the step from its
// midnight to Monday's midnight is 23 × 3600 = 82,800 seconds. That step proves each day is a
// local midnight and not a fixed 24-hour step from the first day.
TEST(DateReader, DaysOnADaylightSavingWeekAreAllMidnights) {
    const auto dates =
        DateReader("from saturday to monday", at(newYork, "2026-03-05 12:00"), zone(newYork)).dates();
    const auto marks = dates.marks();
    ASSERT_EQ(marks.size(), 1u);
    ASSERT_EQ(marks[0].days.size(), 3u);
    const platform::CalendarMath cal(zone(newYork));
    // Each day must pass two checks: its local hour is 0, and it equals its own startOfDay.
    for (const platform::Date day : marks[0].days) {
        EXPECT_EQ(cal.components(day).hour, 0);
        EXPECT_EQ(cal.startOfDay(day), day);
    }
    // Sunday 8 March has 23 hours.
    EXPECT_EQ(marks[0].days[2].since(marks[0].days[1]), 23 * 3600.0);
}

// --- the pipeline ----------------------------------------------------------------

TEST(DateReader, TextWithoutDatesIsLeftAsNormalised) {
    // The empty string is included: it gives no findings and does not set unsure.
    for (const char* text : {"", "hello there", "Hello   THERE"}) {
        const Dates d = DateReader(text, at(seoul, wed), zone(seoul)).dates();
        EXPECT_TRUE(d.found.empty()) << text;
        EXPECT_FALSE(d.unsure) << text;
    }
    // rest() lowercases the text and collapses the run of three spaces into one.
    EXPECT_EQ(DateReader("Hello   THERE", at(seoul, wed), zone(seoul)).rest(), "hello there");
}

TEST(DateReader, NormalisesCaseQuotesSpacesAndKeepsLineBreaks) {
    // The curly apostrophe becomes a straight one, and the tab and the repeated spaces become
    // single spaces. "\n" survives. "tomorrow" is replaced by marker ⟦0⟧.
    const DateReader r("Let’s   MEET\ttomorrow\nOK", at(newYork, wed), zone(newYork));
    EXPECT_EQ(r.rest(), "let's meet ⟦0⟧\nok");
    ASSERT_EQ(r.found().size(), 1u);
}

TEST(DateReader, BracketsInTheInputNeverPassForMarkers) {
    // Brackets typed in the input do not survive into rest; only their digits remain. The real
    // finding therefore still takes number 0 and cannot be confused with the typed ones.
    const Dates d = DateReader("⟦0⟧ ⟦7⟧ tomorrow", at(newYork, wed), zone(newYork)).dates();
    EXPECT_EQ(d.rest, " 0 7 ⟦0⟧");
    EXPECT_EQ(describe(d.marks(), newYork), "day 2026-03-05");
}

TEST(DateReader, ReadsOnlyTheLast1200Characters) {
    // The input is 9 + 1200 = 1209 characters. Only the last 1200, the x's, are read, so "tomorrow
    // " is dropped from rest as well as from the findings.
    const std::string tail(1200, 'x');
    const DateReader early("tomorrow " + tail, at(newYork, wed), zone(newYork));
    EXPECT_TRUE(early.found().empty());
    EXPECT_EQ(early.rest(), tail);
    // Characters, not bytes: 1199 Hangul syllables and a space keep the date.
    std::string korean;
    // The input is 9 + 1199 = 1208 characters. The window keeps the space and the 1199 syllables
    // but cuts off "tomorrow". Counted in UTF-8 bytes, where each syllable takes three, the window
    // would hold only 400 syllables.
    for (int i = 0; i < 1199; ++i) korean += "가";
    const DateReader kept("tomorrow " + korean, at(newYork, wed), zone(newYork));
    EXPECT_TRUE(kept.found().empty());
    // The input is 1 + 10 + 1190 = 1201 characters, so only the leading "x" falls outside the
    // window and "tomorrow" is found.
    const DateReader inside("x" + std::string(" tomorrow ") + std::string(1190, 'y'), at(newYork, wed), zone(newYork));
    EXPECT_EQ(inside.found().size(), 1u);
}

TEST(DateReader, MarkersAreNumberedInTheOrderFindingsWereMade) {
    // The month-day pass runs before the day words, the weeks after them.
    const DateReader r("friday, tomorrow and 3월 10일", at(seoul, wed), zone(seoul));
    // "3월 10일" is found first and takes ⟦0⟧, then "tomorrow" takes ⟦1⟧ and "friday" takes ⟦2⟧.
    // marks() below follows the markers' positions in the text, not their numbers.
    EXPECT_EQ(r.rest(), "⟦2⟧, ⟦1⟧ and ⟦0⟧");
    EXPECT_EQ(describe(r.dates().marks(), seoul), "day 2026-03-06; day 2026-03-05; day 2026-03-10 abs yl");
}

TEST(DateReader, MergesADateWithTheWeekdayThatNamesIt) {
    // 5 March 2026 is a Thursday (목), so the weekday agrees with the date. The two findings share
    // one marker, ⟦1⟧, and a single mark, with no doubt.
    const Dates bracket = DateReader("3월 5일 (목)", at(seoul, wed), zone(seoul)).dates();
    EXPECT_EQ(bracket.found.size(), 2u);
    EXPECT_EQ(bracket.rest, "⟦1⟧");
    EXPECT_EQ(describe(bracket.marks(), seoul), "day 2026-03-05 abs yl");
    EXPECT_FALSE(bracket.unsure);

    // 월 is Monday, which does not match 5 March. The date keeps its own marker ⟦0⟧ and "(월)" stays
    // as plain text. The reading becomes unsure, and so said() returns nothing.
    const Dates wrong = DateReader("3월 5일 (월)", at(seoul, wed), zone(seoul)).dates();
    EXPECT_TRUE(wrong.unsure);
    EXPECT_EQ(wrong.rest, "⟦0⟧ (월)");
    EXPECT_TRUE(wrong.said().empty());

    // The found list holds three entries, yet the rest is a single marker ⟦2⟧ covering "friday,
    // march 6". 6 March 2026 is a Friday, so only one mark remains.
    const Dates english = DateReader("friday, march 6", at(newYork, wed), zone(newYork)).dates();
    EXPECT_EQ(english.found.size(), 3u);
    EXPECT_EQ(english.rest, "⟦2⟧");
    EXPECT_EQ(describe(english.marks(), newYork), "day 2026-03-06 abs yl");

    // A full weekday word in parentheses after a numeric date merges the same way. A wrong one,
    // 목요일 for a Friday, leaves two separate marks and sets unsure.
    const Dates word = DateReader("2026-03-06(금요일)", at(seoul, wed), zone(seoul)).dates();
    EXPECT_EQ(describe(word.marks(), seoul), "day 2026-03-06 abs");
    EXPECT_FALSE(word.unsure);
    const Dates clash = DateReader("2026-03-06(목요일)", at(seoul, wed), zone(seoul)).dates();
    EXPECT_TRUE(clash.unsure);
    EXPECT_EQ(clash.marks().size(), 2u);
}

TEST(DateReader, SaidGivesDistinctSortedDaysAndNothingWhenUnsure) {
    // "내일" and "tomorrow" name the same day, and said() keeps only one copy of it. The days are
    // sorted, so 5 March comes before 모레's 6 March even though 모레 is written first.
    const Dates d = DateReader("모레 말고 내일, tomorrow", at(seoul, wed), zone(seoul)).dates();
    const platform::CalendarMath cal(zone(seoul));
    ASSERT_EQ(d.said().size(), 2u);
    EXPECT_EQ(ymd(cal, d.said()[0]), "2026-03-05");
    EXPECT_EQ(ymd(cal, d.said()[1]), "2026-03-06");

    const Dates range = DateReader("내일부터 모레까지", at(seoul, wed), zone(seoul)).dates();
    EXPECT_EQ(range.said().size(), 2u);  // the days the range runs between

    // "음력" makes the whole reading unsure while "내일" is still marked. said() is empty whenever
    // unsure is set.
    const Dates unsure = DateReader("내일 음력 생일", at(seoul, wed), zone(seoul)).dates();
    EXPECT_TRUE(unsure.unsure);
    EXPECT_EQ(unsure.marks().size(), 1u);
    EXPECT_TRUE(unsure.said().empty());
}

TEST(DateReader, LunarWordLeftOverIsUnsure) {
    // The word alone sets unsure even when nothing at all is found.
    const Dates d = DateReader("음력 생일", at(seoul, wed), zone(seoul)).dates();
    EXPECT_TRUE(d.found.empty());
    EXPECT_TRUE(d.unsure);
}

TEST(DateReader, DaysAreGregorianWhateverTheCallersCalendarSystem) {
    const platform::Calendar japanese{"japanese", seoul, "ja_JP"};
    // The reader is given a calendar whose system is "japanese", yet both marks come out as
    // Gregorian 2026-03-05. "2026年" is not read as a date, so only two marks remain.
    const Dates d = DateReader("2026年 내일 or 2026-03-05", at(seoul, wed), japanese).dates();
    EXPECT_EQ(describe(d.marks(), seoul), "day 2026-03-05; day 2026-03-05 abs");
}

// --- the shared operations --------------------------------------------------------

TEST(DateReaderOperations, ExactRefusesDaysThatDoNotExist) {
    // The reader's text is empty, so only its moment and zone matter for the helpers.
    const DateReading r("", at(seoul, wed), zone(seoul));
    EXPECT_FALSE(r.exact(2025, 2, 29));
    EXPECT_FALSE(r.exact(2025, 4, 31));
    // The year bounds show 1899 and 2201 refused, while 2200-12-31 is accepted. Month 0 is refused
    // as well.
    EXPECT_FALSE(r.exact(1899, 1, 1));
    EXPECT_FALSE(r.exact(2201, 1, 1));
    EXPECT_FALSE(r.exact(2026, 0, 1));
    EXPECT_EQ(r.exact(2024, 2, 29), at(seoul, "2024-02-29"));
    EXPECT_EQ(r.exact(2200, 12, 31), at(seoul, "2200-12-31"));
}

TEST(DateReaderOperations, YearlessCountsTodayAndLooksAheadForLeapDays) {
    // Today still counts late in the day: at 23:00 on 10 March, 3/10 gives this year. One day
    // later it gives 2027, and with past set on 9 March it gives 2025.
    EXPECT_EQ(DateReading("", at(seoul, "2026-03-10 23:00"), zone(seoul)).yearless(3, 10), at(seoul, "2026-03-10"));
    EXPECT_EQ(DateReading("", at(seoul, "2026-03-11"), zone(seoul)).yearless(3, 10), at(seoul, "2027-03-10"));
    EXPECT_EQ(DateReading("", at(seoul, "2026-03-09"), zone(seoul), true).yearless(3, 10), at(seoul, "2025-03-10"));
    // 29 February moves to the nearest year that has one in the leaning direction: from 2025-03-01
    // that is 2028, and looking back from 2027 it is 2024. 31 April does not exist, so it gives
    // nothing.
    EXPECT_EQ(DateReading("", at(seoul, "2025-03-01"), zone(seoul)).yearless(2, 29), at(seoul, "2028-02-29"));
    EXPECT_EQ(DateReading("", at(seoul, "2027-01-01"), zone(seoul), true).yearless(2, 29), at(seoul, "2024-02-29"));
    EXPECT_FALSE(DateReading("", at(seoul, wed), zone(seoul)).yearless(4, 31));
}

TEST(DateReaderOperations, MonthStartChoosesTheComingOrThePastMonth) {
    // January read in November is next year's January. December read in March with past set is
    // last December. The current month stays in its own year whichever way the reader leans. An
    // explicit year wins, and month 13 gives nothing.
    EXPECT_EQ(DateReading("", at(seoul, "2026-11-05"), zone(seoul)).monthStart(1, std::nullopt), at(seoul, "2027-01-01"));
    EXPECT_EQ(DateReading("", at(seoul, "2026-03-05"), zone(seoul), true).monthStart(12, std::nullopt),
              at(seoul, "2025-12-01"));
    EXPECT_EQ(DateReading("", at(seoul, "2026-03-05"), zone(seoul)).monthStart(3, std::nullopt), at(seoul, "2026-03-01"));
    EXPECT_EQ(DateReading("", at(seoul, "2026-03-05"), zone(seoul), true).monthStart(3, std::nullopt),
              at(seoul, "2026-03-01"));
    EXPECT_EQ(DateReading("", at(seoul, wed), zone(seoul)).monthStart(7, 2031), at(seoul, "2031-07-01"));
    EXPECT_FALSE(DateReading("", at(seoul, wed), zone(seoul)).monthStart(13, std::nullopt));
}

TEST(DateReaderOperations, WordsToNumbers) {
    const DateReading r("", at(seoul, wed), zone(seoul));
    // Relative year words are counted from the reader's year, 2026.
    EXPECT_EQ(r.year("지난 해"), 2025);
    EXPECT_EQ(r.year("재작년"), 2024);
    EXPECT_EQ(r.year("내후년"), 2028);
    EXPECT_EQ(r.year("2031"), 2031);
    EXPECT_EQ(r.year("올해"), 2026);
    EXPECT_EQ(r.enYear("this year"), 2026);
    EXPECT_EQ(r.enYear("next year"), 2027);
    // shift turns Korean relative words into a step count: "다 다음" gives +2, "이번" gives 0 and "저저번"
    // gives -2.
    EXPECT_EQ(DateReading::shift("다 다음"), 2);
    EXPECT_EQ(DateReading::shift("이번"), 0);
    EXPECT_EQ(DateReading::shift("저저번"), -2);
    EXPECT_EQ(DateReading::number("열"), 10);
    // number reads digits and Korean numerals. It returns 0 for an English word, an empty string
    // or a value too large to hold.
    EXPECT_EQ(DateReading::number("eleven"), 0);
    EXPECT_EQ(DateReading::number("12"), 12);
    EXPECT_EQ(DateReading::number(""), 0);
    EXPECT_EQ(DateReading::number("99999999999999999999999"), 0);
    // month accepts full and shortened English names regardless of case. "ju" gives no month.
    EXPECT_EQ(DateReading::month("september"), 9);
    EXPECT_EQ(DateReading::month("Sept"), 9);
    EXPECT_FALSE(DateReading::month("ju"));
}

TEST(DateReaderOperations, IsDayTellsWeekdaysFromOrdinaryWords) {
    // The lambda passes the word's first position as a start-and-length range, so isDay can judge
    // the word by what surrounds it in text.
    const auto check = [](const std::string& text, const std::string& word) {
        const auto at8 = text.find(word);
        return DateReading::isDay(word, Find::Range{at8, word.size()}, text);
    };
    // "sat" after "i" reads as a verb, and "the sun" as a noun. "this sat", "meet sat" and a
    // marker before "sat" all count as days.
    EXPECT_FALSE(check("i sat down", "sat"));
    EXPECT_TRUE(check("this sat", "sat"));
    EXPECT_TRUE(check("meet sat at 3", "sat"));
    EXPECT_TRUE(check("meet sat", "sat"));
    EXPECT_TRUE(check("sun is out", "sun"));
    EXPECT_FALSE(check("the sun is out", "sun"));
    EXPECT_TRUE(check("i want thu", "thu"));
    EXPECT_TRUE(check("⟦0⟧ sat", "sat"));
}

TEST(DateReaderOperations, OrdinalReadsWeeksOnlyWhenBothCountsAgree) {
    // 1 March 2023 is a Wednesday. Weekday numbers count from Monday as 0, so 2 means Wednesday
    // and 4 means Friday.
    const DateReading r("", at(seoul, "2023-01-10"), zone(seoul));
    const platform::Date march = at(seoul, "2023-03-01");  // a Wednesday
    // With weeks counted, the second week's Wednesday is 8 March.
    EXPECT_EQ(r.ordinal(2, 2, march, true), at(seoul, "2023-03-08"));
    // Counting weeks, the second week's Monday would be 6 March, but the second Monday of the
    // month is 13 March. The two counts disagree, so nothing is returned.
    EXPECT_FALSE(r.ordinal(2, 0, march, true));
    EXPECT_EQ(r.ordinal(2, 0, march, false), at(seoul, "2023-03-13"));
    // -1 picks the last match, here Friday 31 March.
    EXPECT_EQ(r.ordinal(-1, 4, march, false), at(seoul, "2023-03-31"));
    // March 2023 has Mondays on the 6th, 13th, 20th and 27th, so asking for a fifth gives nothing.
    // Ordinal 0 is refused too.
    EXPECT_FALSE(r.ordinal(5, 0, march, false));
    EXPECT_FALSE(r.ordinal(0, 0, march, false));
}

TEST(DateReaderOperations, PartsReadsKoreanAmounts) {
    using Step = DateReading::Step;
    using Unit = DateReading::Unit;
    // parts splits an amount into unit steps. Weeks become days, so "두 주" is 14 days. "보름" is 15
    // days, and "반년" is 6 months.
    EXPECT_EQ(DateReading::parts("1년 2개월"), (std::vector<Step>{{Unit::year, 1}, {Unit::month, 2}}));
    EXPECT_EQ(DateReading::parts("두 주"), (std::vector<Step>{{Unit::day, 14}}));
    EXPECT_EQ(DateReading::parts("보름"), (std::vector<Step>{{Unit::day, 15}}));
    EXPECT_EQ(DateReading::parts("반년"), (std::vector<Step>{{Unit::month, 6}}));
}

TEST(DateReaderOperations, YearlessAnchorMovesToTheNearerYear) {
    // Read on 13 December: 5 January next year is nearer than last January.
    const DateReading r("", at(seoul, "2026-12-13"), zone(seoul));
    // The last flag marks a day read without a year. On 13 December, 5 January 2026 lies 342 days
    // back, while 5 January 2027 is only 23 days ahead. base therefore moves such an anchor to
    // 2027. With the flag clear, the date is kept as given.
    const Dates::Found coming{{at(seoul, "2027-01-05")}, Dates::Kind::day, true, true, {}};
    EXPECT_EQ(r.base(coming), at(seoul, "2027-01-05"));
    const Dates::Found thisJanuary{{at(seoul, "2026-01-05")}, Dates::Kind::day, true, true, {}};
    EXPECT_EQ(r.base(thisJanuary), at(seoul, "2027-01-05"));
    const Dates::Found fixed{{at(seoul, "2026-01-05")}, Dates::Kind::day, true, false, {}};
    EXPECT_EQ(r.base(fixed), at(seoul, "2026-01-05"));
}

}  // namespace
