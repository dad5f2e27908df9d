/*
 * Turns a moment into its calendar fields once through parts(), then builds each text from those
 * fields and the fixed word tables. day(), time(), clock(), date(), today() and relative() each
 * call parts() with the caller's calendar, so every field comes from that calendar. relative()
 * also uses CalendarMath to count whole days before choosing a word or falling back to day().
 * Every table index is clamped or kept in range before lookup.
 */
#include "VelmoranKit/Text/Say.hpp"

#include <array>
#include <cstdio>
#include <string_view>

#include "Platform/Foundation/CalendarMath.hpp"

namespace velmoran::Say {

namespace {

// Full month names; the header's monthsEn holds only the three-letter forms.
constexpr std::array<std::string_view, 12> englishMonths = {"January", "February", "March",     "April",
                                                            "May",     "June",     "July",      "August",
                                                            "September", "October", "November", "December"};

// Table lookups stay inside the table whatever a calendar hands back.
std::size_t monthIndex(int month) { return month >= 1 && month <= 12 ? static_cast<std::size_t>(month - 1) : 0; }

// Maps 0 to 23 onto a 12-hour dial: 0 gives 12, 12 gives 12, 13 gives 1, 23 gives 11.
int twelveHour(int hour) {
    const int h = hour % 12;
    return h == 0 ? 12 : h;
}

// The 16-char buffer holds any int with its sign, so snprintf never truncates; 5 gives "05", 30
// gives "30".
std::string twoDigits(int value) {
    std::array<char, 16> buffer{};
    std::snprintf(buffer.data(), buffer.size(), "%02d", value);
    return buffer.data();
}

}  // namespace

// An index outside 0 to 6 falls back to 0, Monday, rather than reading past either table.
std::string_view weekdayName(int weekday, bool korean) {
    const std::size_t i = weekday >= 0 && weekday < 7 ? static_cast<std::size_t>(weekday) : 0;
    return korean ? weekdaysKo[i] : weekdaysEn[i];
}

std::string_view monthName(int month, bool abbreviated) {
    return abbreviated ? monthsEn[monthIndex(month)] : englishMonths[monthIndex(month)];
}

// The calendar's weekday runs 1 to 7; (w + 5) % 7 turns 1 into 6 (Sunday) and 2 into 0 (Monday),
// and any value outside 1 to 7 becomes Monday, so weekday always stays within 0 to 6.
Parts parts(platform::Date date, const platform::Calendar& calendar) {
    const platform::CalendarMath math(calendar);
    const platform::CalendarMath::Components c = math.components(date);
    Parts p;
    p.year = c.year;
    p.month = c.month;
    p.day = c.day;
    p.weekday = c.weekday >= 1 && c.weekday <= 7 ? (c.weekday + 5) % 7 : 0;
    p.hour = c.hour;
    p.minute = c.minute;
    return p;
}

std::string day(platform::Date date, bool korean, const platform::Calendar& calendar) {
    const Parts p = parts(date, calendar);
    std::string out(weekdayName(p.weekday, korean));
    if (korean) return out + "(" + std::to_string(p.month) + "/" + std::to_string(p.day) + ")";
    return out + " (" + std::string(monthsEn[monthIndex(p.month)]) + " " + std::to_string(p.day) + ")";
}

std::string time(platform::Date date, bool korean, const platform::Calendar& calendar) {
    const Parts p = parts(date, calendar);
    const std::string hour = std::to_string(twelveHour(p.hour));
    if (korean) {
        // Hours below 12 take 오전, the rest 오후, with the 12-hour number: 14:30 gives "오후 2시 반" and
        // 9:05 gives "오전 9시 5분"; on the hour no minute is written.
        std::string out = std::string(p.hour < 12 ? "오전" : "오후") + " " + hour + "시";
        if (p.minute == 30) {
            out += " 반";
        } else if (p.minute != 0) {
            out += " " + std::to_string(p.minute) + "분";
        }
        return out;
    }
    std::string out = hour;
    // Minutes are dropped on the hour, so 14:00 reads "2 PM" and 14:05 reads "2:05 PM".
    if (p.minute != 0) out += ":" + twoDigits(p.minute);
    return out + (p.hour < 12 ? " AM" : " PM");
}

std::string clock(platform::Date date, const platform::Calendar& calendar) {
    const Parts p = parts(date, calendar);
    // The hour is not padded, unlike the minute: 9:05, not 09:05.
    return std::to_string(p.hour) + ":" + twoDigits(p.minute);
}

std::string date(platform::Date date, bool korean, platform::Date now, const platform::Calendar& calendar) {
    const Parts p = parts(date, calendar);
    // `now` goes through the same calendar, so the year is compared in the same calendar as the
    // date.
    const bool otherYear = p.year != parts(now, calendar).year;
    if (korean) {
        std::string out = otherYear ? std::to_string(p.year) + "년 " : std::string();
        return out + std::to_string(p.month) + "월 " + std::to_string(p.day) + "일 " +
               std::string(weekdayName(p.weekday, true));
    }
    std::string out = std::string(weekdayName(p.weekday, false)) + ", " +
                      std::string(englishMonths[monthIndex(p.month)]) + " " + std::to_string(p.day);
    if (otherYear) out += ", " + std::to_string(p.year);
    return out;
}

std::string today(platform::Date date, const platform::Calendar& calendar) {
    const Parts p = parts(date, calendar);
    std::array<char, 48> numeric{};
    // The 48-char buffer fits three ints at their widest, so the year is never cut off even past
    // four digits.
    std::snprintf(numeric.data(), numeric.size(), "%04d-%02d-%02d", p.year, p.month, p.day);
    return std::string(weekdayName(p.weekday, false)) + ", " + std::string(englishMonths[monthIndex(p.month)]) + " " +
           std::to_string(p.day) + ", " + std::to_string(p.year) + " (" + numeric.data() + "), " +
           std::to_string(p.hour) + ":" + twoDigits(p.minute);
}

std::string relative(platform::Date date, platform::Date now, std::string_view language,
                     const platform::Calendar& calendar) {
    const platform::CalendarMath math(calendar);
    // Days are counted between the two starts of day, so the time of day does not matter; when
    // daysBetween gives no value, 99 matches none of the day words and the weekday form is used.
    // Negative counts fall through the same way.
    const long long days = math.daysBetween(math.startOfDay(now), math.startOfDay(date)).value_or(99);
    const Parts p = parts(date, calendar);
    const std::string monthDay = std::to_string(p.month) + "月" + std::to_string(p.day) + "日";
    if (language == "ko") {
        if (days == 0) return "오늘";
        if (days == 1) return "내일";
        // Only Korean has a word for two days ahead; the other languages go straight to the dated
        // form.
        if (days == 2) return "모레";
        return day(date, true, calendar);
    }
    if (language == "ja") {
        static constexpr std::array<std::string_view, 7> weekdays = {"月", "火", "水", "木", "金", "土", "日"};
        if (days == 0) return "今日";
        if (days == 1) return "明日";
        // parts() keeps weekday within 0 to 6, so this index stays inside the table.
        return monthDay + "(" + std::string(weekdays[static_cast<std::size_t>(p.weekday)]) + ")";
    }
    if (language == "zh") {
        static constexpr std::array<std::string_view, 7> weekdays = {"一", "二", "三", "四", "五", "六", "日"};
        if (days == 0) return "今天";
        if (days == 1) return "明天";
        return monthDay + "（周" + std::string(weekdays[static_cast<std::size_t>(p.weekday)]) + "）";
    }
    if (days == 0) return "today";
    if (days == 1) return "tomorrow";
    return "on " + day(date, false, calendar);
}

}  // namespace velmoran::Say
