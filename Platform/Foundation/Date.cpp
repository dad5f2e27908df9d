/*
 * Backs Date's clock and its ISO 8601 text form. now() uses a replacement clock when one is set
 * and the system clock otherwise. format() clamps the value to whole milliseconds within years
 * 0000 to 9999, splits it into days and seconds by floor division, and writes the fields through
 * the civil-date conversion. parse() reads the fields strictly in order with a small cursor,
 * checks their ranges, then rebuilds seconds since 2001 from the day count, the time and the
 * offset.
 */
#include "Platform/Foundation/Date.hpp"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <mutex>

namespace velmoran::platform {

namespace {

std::mutex providerMutex;
std::shared_ptr<const std::function<Date()>> provider;  // guarded by providerMutex

// Days since 1970-01-01 of a proleptic Gregorian date (Howard Hinnant's
// algorithm; exact for every year an int64 can hold here).
int64_t daysFromCivil(int64_t year, unsigned month, unsigned day) {
    // Years are counted from March, which puts the leap day at the end of a year; January and
    // February belong to the year before.
    year -= month <= 2 ? 1 : 0;
    // The 400-year era is rounded toward negative infinity, so year -1 falls in era -1, not era 0.
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const auto yearOfEra = static_cast<unsigned>(year - era * 400);
    const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + static_cast<int64_t>(dayOfEra) - 719468;
}

struct Civil {
    int64_t year;
    unsigned month;
    unsigned day;
};

Civil civilFromDays(int64_t days) {
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const auto dayOfEra = static_cast<unsigned>(days - era * 146097);
    const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned mp = (5 * dayOfYear + 2) / 153;
    const unsigned day = dayOfYear - (153 * mp + 2) / 5 + 1;
    const unsigned month = mp < 10 ? mp + 3 : mp - 9;
    return Civil{static_cast<int64_t>(yearOfEra) + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

bool isLeap(int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

unsigned daysInMonth(int64_t year, unsigned month) {
    static constexpr unsigned lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // month must be 1 to 12; parse checks this before calling.
    return month == 2 && isLeap(year) ? 29 : lengths[month - 1];
}

constexpr int64_t secondsPerDay = 86400;
constexpr int64_t days1970To2001 = 11323;
// The range a four-digit year can write: 0000-01-01 to 9999-12-31T23:59:59.999.
const int64_t firstWritableMs = (daysFromCivil(0, 1, 1) - days1970To2001) * secondsPerDay * 1000;
const int64_t lastWritableMs = (daysFromCivil(10000, 1, 1) - days1970To2001) * secondsPerDay * 1000 - 1;

// Milliseconds since 2001, rounded down, except that a value which is the
// double nearest to a whole millisecond counts as that millisecond: what
// parse("...123Z") gives back must format as ".123" again.
int64_t millisecondsSince2001(double seconds) {
    // NaN fails every comparison, so it is caught first and mapped to the earliest stamp.
    if (std::isnan(seconds)) return firstWritableMs;
    if (seconds * 1000 <= static_cast<double>(firstWritableMs)) return firstWritableMs;
    if (seconds * 1000 >= static_cast<double>(lastWritableMs)) return lastWritableMs;
    auto ms = static_cast<int64_t>(std::floor(seconds * 1000));
    // The product seconds*1000 is rounded, so its floor can land one off. If a value parsed from
    // ".123" multiplies to just under 123, flooring gives 122; but 123/1000.0 is the same double
    // as the value, so ms is raised to 123.
    if (static_cast<double>(ms + 1) / 1000 <= seconds) ++ms;
    else if (static_cast<double>(ms) / 1000 > seconds) --ms;
    return ms;
}

// C++ division truncates toward zero; this rounds down instead, so -1 ms divided by 1000 gives
// second -1, not 0.
int64_t floorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0); }

// Writes a non-negative value left-padded with zeros to width; a wider value is written in full.
void appendDigits(std::string& out, int64_t value, int width) {
    char buffer[20];
    int length = 0;
    do {
        buffer[length++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0);
    for (int i = length; i < width; ++i) out.push_back('0');
    while (length > 0) out.push_back(buffer[--length]);
}

class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {}

    // Reads exactly count ASCII digits. On failure the cursor stays after the digits already
    // taken, and parse returns without using the value.
    bool digits(int count, int& value) {
        value = 0;
        for (int i = 0; i < count; ++i) {
            if (at_ >= text_.size() || text_[at_] < '0' || text_[at_] > '9') return false;
            value = value * 10 + (text_[at_++] - '0');
        }
        return true;
    }
    bool literal(char c) {
        if (at_ >= text_.size() || text_[at_] != c) return false;
        ++at_;
        return true;
    }
    bool peek(char c) const { return at_ < text_.size() && text_[at_] == c; }
    bool isDigit() const { return at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9'; }
    // No bounds check here; take() is only called after peek or isDigit has succeeded.
    char take() { return text_[at_++]; }
    bool atEnd() const { return at_ == text_.size(); }

private:
    std::string_view text_;
    std::size_t at_ = 0;
};

}  // namespace

Date Date::now() {
    std::shared_ptr<const std::function<Date()>> current;
    {
        std::lock_guard lock(providerMutex);
        // The provider is copied out under the lock and called after it is released, so a
        // concurrent setNowProvider cannot destroy it mid-call.
        current = provider;
    }
    if (current) return (*current)();
    const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    return fromUnix(std::chrono::duration<double>(sinceEpoch).count());
}

void Date::setNowProvider(std::function<Date()> newProvider) {
    // Built outside the lock, so the mutex is held only for the pointer swap; the old provider
    // lives on while any now() still holds a copy.
    auto replacement = newProvider ? std::make_shared<const std::function<Date()>>(std::move(newProvider)) : nullptr;
    std::lock_guard lock(providerMutex);
    provider = std::move(replacement);
}

namespace iso8601 {

std::string format(Date date, bool fractionalSeconds) {
    // Clamping comes before any splitting, so every later field fits in its fixed width.
    const int64_t ms = millisecondsSince2001(date.secondsSince2001);
    const int64_t seconds = floorDiv(ms, 1000);
    // Floor division keeps secondOfDay within 0 to 86399 for times before 2001: -1 second is day
    // -1, second 86399, that is 2000-12-31T23:59:59.
    const int64_t days = floorDiv(seconds, secondsPerDay);
    const int64_t secondOfDay = seconds - days * secondsPerDay;
    // civilFromDays counts from 1970, so the day count from 2001 is shifted by days1970To2001.
    const Civil civil = civilFromDays(days + days1970To2001);

    std::string out;
    out.reserve(24);
    appendDigits(out, civil.year, 4);
    out.push_back('-');
    appendDigits(out, civil.month, 2);
    out.push_back('-');
    appendDigits(out, civil.day, 2);
    out.push_back('T');
    appendDigits(out, secondOfDay / 3600, 2);
    out.push_back(':');
    appendDigits(out, secondOfDay / 60 % 60, 2);
    out.push_back(':');
    appendDigits(out, secondOfDay % 60, 2);
    if (fractionalSeconds) {
        out.push_back('.');
        // Because seconds was floored, this is 0 to 999; for -1 ms it is 999.
        appendDigits(out, ms - seconds * 1000, 3);
    }
    out.push_back('Z');
    return out;
}

std::optional<Date> parse(std::string_view text, bool fractionalSeconds) {
    Reader in(text);
    int year, month, day, hour, minute, second;
    // Every field has a fixed width, so "2026-1-05" fails: the month needs two digits.
    if (!in.digits(4, year) || !in.literal('-') || !in.digits(2, month) || !in.literal('-') ||
        !in.digits(2, day) || !(in.literal('T') || in.literal('t')) || !in.digits(2, hour) ||
        !in.literal(':') || !in.digits(2, minute) || !in.literal(':') || !in.digits(2, second)) {
        return std::nullopt;
    }
    // Every four-digit year passes. The day is checked against its month with leap years included,
    // so 2023-02-29 is refused, while second 60 is let through.
    if (month < 1 || month > 12 || day < 1 || static_cast<unsigned>(day) > daysInMonth(year, static_cast<unsigned>(month)) ||
        hour > 23 || minute > 59 || second > 60) {
        return std::nullopt;
    }

    // The fraction as nanoseconds; digits past the ninth are read but dropped.
    int64_t nanoseconds = 0;
    bool wholeMilliseconds = true;
    if (in.literal('.')) {
        if (!fractionalSeconds || !in.isDigit()) return std::nullopt;
        // The first fraction digit is worth 100000000 ns and each later digit a tenth of the one
        // before; the scale reaches 0 after the ninth digit, so further digits add nothing.
        int64_t scale = 100000000;
        while (in.isDigit()) {
            const int digit = in.take() - '0';
            nanoseconds += digit * scale;
            scale /= 10;
        }
        // Only a fraction with no digits below the millisecond takes the single-division path
        // further down.
        wholeMilliseconds = nanoseconds % 1000000 == 0;
    } else if (fractionalSeconds) {
        return std::nullopt;
    }

    int offsetSeconds = 0;
    // Z means offset zero, which offsetSeconds already holds.
    if (in.literal('Z') || in.literal('z')) {
    } else if (in.peek('+') || in.peek('-')) {
        const int sign = in.take() == '-' ? -1 : 1;
        int offsetHours, offsetMinutes;
        // The offset must be ±hh:mm; forms like +0530 or +05 are refused.
        if (!in.digits(2, offsetHours) || !in.literal(':') || !in.digits(2, offsetMinutes) || offsetHours > 23 ||
            offsetMinutes > 59) {
            return std::nullopt;
        }
        // Subtracting the offset converts local time to UTC: 10:00+02:00 becomes 08:00Z.
        offsetSeconds = sign * (offsetHours * 3600 + offsetMinutes * 60);
    } else {
        return std::nullopt;
    }
    if (!in.atEnd()) return std::nullopt;

    // A leap second (":60") reads as the first instant of the next minute.
    const int64_t wholeSeconds = (daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) -
                                  days1970To2001) * secondsPerDay +
                                 hour * 3600 + minute * 60 + second - offsetSeconds;
    if (wholeMilliseconds) {
        // One division, so the result is the double nearest to the exact time.
        return Date{static_cast<double>(wholeSeconds * 1000 + nanoseconds / 1000000) / 1000};
    }
    // A fraction finer than a millisecond is added separately, as nanoseconds scaled to seconds.
    return Date{static_cast<double>(wholeSeconds) + static_cast<double>(nanoseconds) / 1e9};
}

}  // namespace iso8601

}  // namespace velmoran::platform
