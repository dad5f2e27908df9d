#pragma once
// Short date and time texts in Korean or English, shown to the user and
// written into model prompts. Fixed word tables rather than locale formatting,
// so a text reads the same whatever the machine's region settings; the
// calendar passed in decides the fields of the moment.
#include <array>
#include <string>
#include <string_view>

#include "Platform/Foundation/Calendar.hpp"
#include "Platform/Foundation/Date.hpp"

namespace velmoran::Say {

struct Parts {
    int year = 0;
    int month = 0;    // 1 to 12
    int day = 0;      // day of the month
    int weekday = 0;  // 0 for Monday up to 6 for Sunday
    int hour = 0;     // 0 to 23
    int minute = 0;
    friend bool operator==(const Parts&, const Parts&) = default;
};

Parts parts(platform::Date date, const platform::Calendar& calendar);

// The weekdays from Monday, and the months' abbreviations from January.
inline constexpr std::array<std::string_view, 7> weekdaysEn = {"Monday", "Tuesday",  "Wednesday", "Thursday",
                                                               "Friday", "Saturday", "Sunday"};
inline constexpr std::array<std::string_view, 7> weekdaysKo = {"월요일", "화요일", "수요일", "목요일",
                                                               "금요일", "토요일", "일요일"};
inline constexpr std::array<std::string_view, 12> monthsEn = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// "Monday" / "월요일" for 0 up to 6; Monday for a number out of range.
std::string_view weekdayName(int weekday, bool korean);
// "January", or "Jan" abbreviated, for 1 up to 12; January out of range.
std::string_view monthName(int month, bool abbreviated);

// "월요일(1/5)" / "Monday (Jan 5)".
std::string day(platform::Date date, bool korean, const platform::Calendar& calendar);
// "오후 2시 반" / "2:30 PM".
std::string time(platform::Date date, bool korean, const platform::Calendar& calendar);
// "9:05", "14:30".
std::string clock(platform::Date date, const platform::Calendar& calendar);
// "1월 5일 월요일" / "Monday, January 5"; the year is written only when it
// is not the year of `now`.
std::string date(platform::Date date, bool korean, platform::Date now, const platform::Calendar& calendar);
// "Monday, January 5, 2026 (2026-01-05), 9:30".
std::string today(platform::Date date, const platform::Calendar& calendar);

// A day said relative to now in a language: "today", "tomorrow", "on
// Monday (Jan 5)"; "오늘", "내일", "모레", "월요일(1/5)"; "今日", "明日",
// "1月5日(月)"; "今天", "明天", "1月5日（周一）".
std::string relative(platform::Date date, platform::Date now, std::string_view language,
                     const platform::Calendar& calendar);

}  // namespace velmoran::Say
