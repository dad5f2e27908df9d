#pragma once
// Day arithmetic in one calendar value (system, time zone, locale), the way
// the platform's calendar does it: adding months pins the day to the end of a
// shorter month instead of wrapping, a clock time that a daylight-saving change
// skips becomes the next time that exists, and a time that happens twice is
// its first occurrence. Also the Korean lunisolar calendar ("dangi") that
// lunar dates and holidays are converted through.
//
// An instance keeps its ICU calendars and reuses them, so build one per
// reading and ask it many questions; it is used by one thread at a time.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Foundation/Calendar.hpp"
#include "Platform/Foundation/Date.hpp"

namespace velmoran::platform {

class CalendarMath {
public:
    enum class Unit { day, month, year, hour, minute };

    struct Components {
        int era = 0;
        int year = 0;
        int month = 0;    // 1 to 12
        int day = 0;      // day of the month, from 1
        int hour = 0;
        int minute = 0;
        int second = 0;
        int weekday = 0;  // 1 for Sunday up to 7 for Saturday
    };

    // A day of the Korean lunisolar calendar: the 60-year cycle (era), the
    // year in it (1 to 60), the month (1 to 12) and whether it is the
    // repeated leap month, and the day (1 to 30).
    struct LunarDay {
        int era = 0;
        int year = 0;
        int month = 0;
        bool leapMonth = false;
        int day = 0;
    };

    // A calendar value whose system or zone ICU does not know falls back to
    // the Gregorian calendar in GMT rather than failing.
    explicit CalendarMath(const Calendar& value);
    ~CalendarMath();
    CalendarMath(CalendarMath&&) noexcept;
    CalendarMath& operator=(CalendarMath&&) noexcept;
    CalendarMath(const CalendarMath&) = delete;
    CalendarMath& operator=(const CalendarMath&) = delete;

    const Calendar& value() const { return value_; }

    // The first moment of the day that holds `date` (midnight, or the first
    // time that exists when a clock change skips midnight).
    Date startOfDay(Date date) const;
    // The start of that day; nothing when the fields do not name one day as
    // given (30 February, month 13): the calendar is not allowed to roll.
    std::optional<Date> date(int year, int month, int day) const;
    Components components(Date date) const;
    // 1 for Sunday up to 7 for Saturday.
    int weekday(Date date) const;
    // The first weekday of the value's locale, 1 for Sunday up to 7.
    int firstWeekday() const;

    // Days, months and years keep the clock time and pin the day of the month;
    // hours and minutes are elapsed time. Nothing when the date is not finite.
    std::optional<Date> adding(long long count, Unit unit, Date date) const;
    // Whole days from `from` to `to` (negative when `to` is earlier); counts
    // calendar days, so a day of 23 or 25 hours counts as one.
    std::optional<long long> daysBetween(Date from, Date to) const;
    // The clock of `day` set to hour:minute:00. A time in a daylight-saving
    // gap gives the next time that exists; a repeated time its first occurrence.
    std::optional<Date> settingTime(int hour, int minute, Date day) const;

    // The full month name and the day of the month of `date` ("April 2",
    // "4월 2일", "2. April"), in the words and usual order of `language` (a
    // locale id) and in the value's calendar system and time zone. Nothing
    // when the date is not finite or no formatter can be made for the locale.
    std::optional<std::string> monthDay(Date date, std::string_view language) const;

    // The Korean lunisolar day that holds `date` in the value's time zone.
    LunarDay lunar(Date date) const;
    // The moment at 12 o'clock of a lunar day (leap-month flag as given). The
    // calendar may roll a day the month lacks into the next month; callers
    // compare `lunar()` of the result when that matters.
    std::optional<Date> fromLunar(int era, int year, int month, int day, bool leapMonth = false) const;

private:
    struct Engines;
    Calendar value_;
    std::unique_ptr<Engines> engines_;
};

}  // namespace velmoran::platform
