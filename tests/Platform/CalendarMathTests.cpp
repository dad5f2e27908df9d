/*
 * Tests calendar arithmetic in a named zone and locale. The cases cover building dates from fields
 * without rolling over, adding units with the day pinned, counting days across clock changes,
 * weekdays, and month-day text. Korean lunar dates are checked against ICU's dangi calendar. Each
 * test builds its own CalendarMath through in(), which defaults to the en_US_POSIX locale.
 */
#include "Platform/Foundation/CalendarMath.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>

#include <unicode/calendar.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

using velmoran::platform::Calendar;
using velmoran::platform::CalendarMath;
using velmoran::platform::Date;
using Unit = CalendarMath::Unit;

namespace {

// Gregorian calendar in the given zone; the locale decides the first weekday.
CalendarMath in(const std::string& zone, const std::string& locale = "en_US_POSIX") {
    return CalendarMath(Calendar{"gregorian", zone, locale});
}

// When the fields are refused, it records a test failure and returns the default Date so that
// callers keep running; midnight skips settingTime.
Date local(const CalendarMath& cal, int y, int m, int d, int hour = 0, int minute = 0) {
    const auto day = cal.date(y, m, d);
    EXPECT_TRUE(day.has_value()) << y << "-" << m << "-" << d;
    if (!day) return Date{};
    return hour == 0 && minute == 0 ? *day : cal.settingTime(hour, minute, *day).value_or(Date{});
}

}  // namespace

TEST(CalendarMath, DateRefusesFieldsTheCalendarWouldRoll) {
    const CalendarMath cal = in("Asia/Seoul");
    // February 29 in a non-leap year, April 31, month 13 and month 0 are all refused instead of
    // rolling into a neighbouring month.
    EXPECT_FALSE(cal.date(2025, 2, 29));
    EXPECT_FALSE(cal.date(2025, 4, 31));
    EXPECT_FALSE(cal.date(2025, 13, 1));
    EXPECT_FALSE(cal.date(2025, 0, 1));
    ASSERT_TRUE(cal.date(2024, 2, 29));
    const auto parts = cal.components(*cal.date(2024, 2, 29));
    EXPECT_EQ(parts.year, 2024);
    EXPECT_EQ(parts.month, 2);
    EXPECT_EQ(parts.day, 29);
    EXPECT_EQ(parts.hour, 0);
    // Weekdays count from 1 for Sunday, so Thursday is 5.
    EXPECT_EQ(parts.weekday, 5);  // a Thursday
    // Midnight in Seoul is 15:00 UTC the day before.
    EXPECT_EQ(cal.date(2026, 3, 4)->unixSeconds(), 1772550000.0);
}

TEST(CalendarMath, AddingMonthsPinsTheDayInsteadOfWrapping) {
    const CalendarMath cal = in("UTC");
    const Date jan31 = local(cal, 2026, 1, 31);
    // January 31 plus one month pins to the last day of February, the 28th or the 29th in a leap
    // year. A year after 29 February 2024 likewise pins to 28 February 2025.
    EXPECT_EQ(cal.adding(1, Unit::month, jan31), local(cal, 2026, 2, 28));
    EXPECT_EQ(cal.adding(1, Unit::month, local(cal, 2024, 1, 31)), local(cal, 2024, 2, 29));
    EXPECT_EQ(cal.adding(1, Unit::year, local(cal, 2024, 2, 29)), local(cal, 2025, 2, 28));
    EXPECT_EQ(cal.adding(-1, Unit::day, local(cal, 2026, 3, 1)), local(cal, 2026, 2, 28));
    EXPECT_EQ(cal.adding(90, Unit::minute, jan31), jan31.adding(5400));
    // 2^40 days is beyond what the calendar can hold, and NaN is no date, so both give nothing.
    EXPECT_FALSE(cal.adding(1LL << 40, Unit::day, jan31));
    EXPECT_FALSE(cal.adding(1, Unit::day, Date{std::numeric_limits<double>::quiet_NaN()}));
}

TEST(CalendarMath, DaylightSavingDaysKeepTheirCalendarShape) {
    const CalendarMath cal = in("America/New_York");
    const Date march8 = local(cal, 2026, 3, 8);  // clocks go forward at 2:00
    const Date march9 = local(cal, 2026, 3, 9);
    // The spring-forward day lasts 23 hours, yet adding a day and daysBetween still count it as
    // one day.
    EXPECT_EQ(march9.since(march8), 23 * 3600.0);
    EXPECT_EQ(cal.adding(1, Unit::day, march8), march9);
    EXPECT_EQ(cal.daysBetween(march8, march9), 1);
    EXPECT_EQ(cal.daysBetween(march9, march8), -1);
    // 20:00 on that day still belongs to the day that started at its midnight.
    EXPECT_EQ(cal.startOfDay(march8.adding(20 * 3600)), march8);

    // 2:30 does not exist that day: the next existing time is 3:00 EDT.
    const auto gap = cal.settingTime(2, 30, march8);
    ASSERT_TRUE(gap);
    // Midnight EST to 3:00 EDT is two elapsed hours, since 2:00 EST becomes 3:00 EDT.
    EXPECT_EQ(gap->since(march8), 2 * 3600.0);
    EXPECT_EQ(cal.components(*gap).hour, 3);
    EXPECT_EQ(cal.components(*gap).minute, 0);
    // Adding hours is elapsed time: two hours after midnight is 3:00.
    EXPECT_EQ(cal.components(*cal.adding(2, Unit::hour, march8)).hour, 3);

    // 1:30 happens twice on 1 November 2026: the first one, still EDT.
    const Date nov1 = local(cal, 2026, 11, 1);
    const auto repeated = cal.settingTime(1, 30, nov1);
    ASSERT_TRUE(repeated);
    EXPECT_EQ(repeated->since(nov1), 1.5 * 3600);
    // The fall-back day lasts 25 hours. Hour 24 is refused instead of meaning the next midnight.
    EXPECT_EQ(local(cal, 2026, 11, 2).since(nov1), 25 * 3600.0);
    EXPECT_FALSE(cal.settingTime(24, 0, nov1));
}

TEST(CalendarMath, MidnightThatAClockChangeSkipsStartsTheDayAtTheNextTime) {
    // Santiago moved its clocks from 0:00 to 1:00 on 8 September 2024.
    const CalendarMath cal = in("America/Santiago");
    const auto day = cal.date(2024, 9, 8);
    ASSERT_TRUE(day);
    EXPECT_EQ(cal.components(*day).day, 8);
    // Because midnight is skipped, the day begins at 1:00, and startOfDay of 6:00 gives that time.
    EXPECT_EQ(cal.components(*day).hour, 1);
    EXPECT_EQ(cal.startOfDay(day->adding(6 * 3600)), *day);
}

TEST(CalendarMath, WeekdaysAndTheLocalesFirstWeekday) {
    const CalendarMath us = in("UTC", "en_US");
    EXPECT_EQ(us.weekday(local(us, 2026, 3, 8)), 1);  // Sunday
    EXPECT_EQ(us.weekday(local(us, 2026, 3, 7)), 7);  // Saturday
    EXPECT_EQ(us.firstWeekday(), 1);
    // en_GB weeks start on Monday (2), ko_KR weeks on Sunday (1).
    EXPECT_EQ(in("UTC", "en_GB").firstWeekday(), 2);
    EXPECT_EQ(in("UTC", "ko_KR").firstWeekday(), 1);
}

TEST(CalendarMath, UnknownZoneFallsBackWithoutFailing) {
    const CalendarMath cal = in("Not/AZone", "xx_YY");
    ASSERT_TRUE(cal.date(2026, 1, 1));
    // An unknown zone falls back to GMT: 1767225600 is midnight on 1 January 2026 in UTC.
    EXPECT_EQ(cal.date(2026, 1, 1)->unixSeconds(), 1767225600.0);  // midnight GMT
}

TEST(CalendarMath, MonthDayInTheLanguagesOrderAndTheValuesZone) {
    const CalendarMath seoul = in("Asia/Seoul", "ko_KR");
    // 23:30 on 1 April in UTC is already 2 April in Seoul.
    const Date late = Date::fromUnix(1775086200.0);
    struct Case {
        const char* language;
        const char* expected;
    };
    const Case cases[] = {
        {"en", "April 2"}, {"ko", "4월 2일"}, {"de", "2. April"}, {"fr", "2 avril"}, {"ja", "4月2日"}, {"en", "April 2"},
    };
    // Each language puts the month and day in its own order and words.
    for (const Case& c : cases) EXPECT_EQ(seoul.monthDay(late, c.language), c.expected) << c.language;
    EXPECT_EQ(in("UTC").monthDay(late, "en"), "April 1");
    // The calendar system names the month.
    EXPECT_EQ(CalendarMath(Calendar{"hebrew", "UTC", "en_US_POSIX"}).monthDay(late, "en"), "14 Nisan");
    // A NaN date gives no text.
    EXPECT_FALSE(seoul.monthDay(Date{std::numeric_limits<double>::quiet_NaN()}, "en"));
}

// Lunar new year and Chuseok as ICU's own dangi calendar computes them.
TEST(CalendarMath, LunarDaysMatchIcusDangiCalendar) {
    const CalendarMath cal = in("Asia/Seoul", "ko_KR");
    UErrorCode status = U_ZERO_ERROR;
    // An independent reference: ICU's own Korean lunisolar calendar in the same zone.
    std::unique_ptr<icu::Calendar> dangi(icu::Calendar::createInstance(
        icu::TimeZone::createTimeZone("Asia/Seoul"), icu::Locale("ko_KR@calendar=dangi"), status));
    ASSERT_TRUE(U_SUCCESS(status));

    struct Row {
        int year, month, day;  // Gregorian
        int lunarMonth, lunarDay;
    };
    const Row rows[] = {
        {2024, 2, 10, 1, 1}, {2025, 1, 29, 1, 1}, {2026, 2, 17, 1, 1}, {2027, 2, 7, 1, 1},
        {2024, 9, 17, 8, 15}, {2025, 10, 6, 8, 15}, {2026, 9, 25, 8, 15}, {2027, 9, 15, 8, 15},
    };
    for (const Row& r : rows) {
        const Date day = local(cal, r.year, r.month, r.day);
        const auto lunar = cal.lunar(day);
        EXPECT_EQ(lunar.month, r.lunarMonth) << r.year;
        EXPECT_EQ(lunar.day, r.lunarDay) << r.year;
        EXPECT_FALSE(lunar.leapMonth);

        // ICU takes milliseconds, and its months count from 0, hence the +1 below.
        dangi->setTime(day.unixSeconds() * 1000.0, status);
        EXPECT_EQ(dangi->get(UCAL_ERA, status), lunar.era);
        EXPECT_EQ(dangi->get(UCAL_YEAR, status), lunar.year);
        EXPECT_EQ(dangi->get(UCAL_MONTH, status) + 1, lunar.month);
        EXPECT_EQ(dangi->get(UCAL_DATE, status), lunar.day);

        const auto back = cal.fromLunar(lunar.era, lunar.year, r.lunarMonth, r.lunarDay);
        ASSERT_TRUE(back);
        EXPECT_EQ(cal.startOfDay(*back), day) << r.year;
        // fromLunar gives noon of the day, which is why startOfDay is needed to compare it with
        // midnight.
        EXPECT_EQ(cal.components(*back).hour, 12);
    }
}

TEST(CalendarMath, LunarYearAfterTheSixtiethStartsTheNextCycle) {
    const CalendarMath cal = in("Asia/Seoul", "ko_KR");
    const auto held = cal.lunar(local(cal, 2026, 3, 4));
    // Era minus one with year plus sixty names the same day, so a sixty-year cycle is carried from
    // year into era.
    const auto sameDay = cal.fromLunar(held.era - 1, held.year + 60, held.month, held.day, held.leapMonth);
    ASSERT_TRUE(sameDay);
    EXPECT_EQ(cal.startOfDay(*sameDay), local(cal, 2026, 3, 4));
    // A lunar year has no month 13 and a lunar month no day 31, so both are refused.
    EXPECT_FALSE(cal.fromLunar(held.era, held.year, 13, 1));
    EXPECT_FALSE(cal.fromLunar(held.era, held.year, 1, 31));
}
