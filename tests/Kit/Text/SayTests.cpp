/*
 * Pins the output of Say: calendar fields, spoken times in Korean and English, a 24-hour clock,
 * weekday labels, dates that show the year only when it differs from the reference moment, and a
 * full today line. Each moment is built with the at helper in the Seoul zone and formatted through
 * a calendar, whose zone decides the fields.
 */
#include "VelmoranKit/Text/Say.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/Kit/Text/DateReaderSupport.hpp"

namespace velmoran {
namespace {

using testing_dates::at;

// Gregorian calendar in the Seoul zone, shared by every test below except where another zone is
// the point.
const platform::Calendar saySeoul{"gregorian", "Asia/Seoul", "en_US_POSIX"};

TEST(Say, PartsCountWeekdaysFromMonday) {
    // The fourth field counts weekdays from Monday as 0, so Monday 2026-01-05 gives 0 and Sunday
    // 2026-01-11 gives 6.
    EXPECT_EQ(Say::parts(at("Asia/Seoul", "2026-01-05 09:30"), saySeoul), (Say::Parts{2026, 1, 5, 0, 9, 30}));
    EXPECT_EQ(Say::parts(at("Asia/Seoul", "2026-01-11 23:59"), saySeoul), (Say::Parts{2026, 1, 11, 6, 23, 59}));
    // The calendar's zone decides the fields: 09:30 in Seoul is the day before in New York.
    const platform::Calendar newYork{"gregorian", "America/New_York", "en_US_POSIX"};
    EXPECT_EQ(Say::parts(at("Asia/Seoul", "2026-01-05 09:30"), newYork), (Say::Parts{2026, 1, 4, 6, 19, 30}));
}

TEST(Say, TimesInBothLanguages) {
    struct Case {
        std::string stamp, korean, english, clock;
    };
    // Midnight is 오전 12시 and 12 AM, while clock writes it 0:00 with no leading zero. A half hour
    // is 반 in Korean, and English drops :00 on whole hours.
    const std::vector<Case> cases = {
        {"2026-01-05 00:00", "오전 12시", "12 AM", "0:00"},
        {"2026-01-05 12:00", "오후 12시", "12 PM", "12:00"},
        {"2026-01-05 09:00", "오전 9시", "9 AM", "9:00"},
        {"2026-01-05 14:30", "오후 2시 반", "2:30 PM", "14:30"},
        {"2026-01-05 15:15", "오후 3시 15분", "3:15 PM", "15:15"},
        {"2026-01-05 09:05", "오전 9시 5분", "9:05 AM", "9:05"},
    };
    for (const Case& c : cases) {
        const platform::Date d = at("Asia/Seoul", c.stamp);
        EXPECT_EQ(Say::time(d, true, saySeoul), c.korean) << c.stamp;
        EXPECT_EQ(Say::time(d, false, saySeoul), c.english) << c.stamp;
        EXPECT_EQ(Say::clock(d, saySeoul), c.clock) << c.stamp;
    }
}

TEST(Say, DaysAndDatesWriteTheYearOnlyWhenItIsAnother) {
    const platform::Date now = at("Asia/Seoul", "2026-03-01 10:00");
    const platform::Date monday = at("Asia/Seoul", "2026-01-05 09:30");
    const platform::Date nextYear = at("Asia/Seoul", "2027-01-05");
    const platform::Date lastYear = at("Asia/Seoul", "2025-12-28");
    EXPECT_EQ(Say::day(monday, true, saySeoul), "월요일(1/5)");
    EXPECT_EQ(Say::day(monday, false, saySeoul), "Monday (Jan 5)");
    // now falls in 2026, so a 2026 date omits the year and both 2025 and 2027 dates show it, first
    // in Korean and last in English.
    EXPECT_EQ(Say::date(monday, true, now, saySeoul), "1월 5일 월요일");
    EXPECT_EQ(Say::date(monday, false, now, saySeoul), "Monday, January 5");
    EXPECT_EQ(Say::date(nextYear, true, now, saySeoul), "2027년 1월 5일 화요일");
    EXPECT_EQ(Say::date(nextYear, false, now, saySeoul), "Tuesday, January 5, 2027");
    EXPECT_EQ(Say::date(lastYear, false, now, saySeoul), "Sunday, December 28, 2025");
    EXPECT_EQ(Say::date(lastYear, true, now, saySeoul), "2025년 12월 28일 일요일");
}

TEST(Say, TodayAlwaysWritesTheYearAndTheNumericDate) {
    // today needs no reference moment and writes the weekday, the long date, the ISO date and the
    // 24-hour time.
    EXPECT_EQ(Say::today(at("Asia/Seoul", "2026-01-05 09:30"), saySeoul), "Monday, January 5, 2026 (2026-01-05), 9:30");
    EXPECT_EQ(Say::today(at("Asia/Seoul", "2027-12-31 23:05"), saySeoul), "Friday, December 31, 2027 (2027-12-31), 23:05");
}

}  // namespace
}  // namespace velmoran
