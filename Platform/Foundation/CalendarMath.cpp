/*
 * Carries out CalendarMath's date arithmetic with ICU calendars. build() turns a Calendar value
 * into an ICU calendar and falls back to a Gregorian calendar in GMT. prototype() keeps one built
 * calendar per thread for the value's own system and one for dangi, and hands out clones of them.
 * Each CalendarMath owns its clones in Engines. Every method that reads fields first sets the
 * calendar's time or clears it, so no call depends on fields left over from an earlier one.
 */
#include "Platform/Foundation/CalendarMath.hpp"

#include <climits>
#include <cmath>
#include <utility>

#include <unicode/calendar.h>
#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

namespace velmoran::platform {

namespace {

constexpr double millisecondsPerSecond = 1000.0;
// Years in one dangi era; fromLunar uses it to carry a year past 60 into the next era.
constexpr int lunarCycle = 60;

// ICU counts milliseconds since 1970 as a double, and Date counts seconds since 2001, so the
// conversion passes through Unix seconds: 0 seconds since 2001 becomes 978307200000 ms.
UDate toUDate(Date date) { return date.unixSeconds() * millisecondsPerSecond; }
Date fromUDate(UDate millis) { return Date::fromUnix(millis / millisecondsPerSecond); }

// Reading and writing fields must follow the platform: a skipped wall time is
// the next one that exists, a repeated one is its first occurrence.
void setWallTimeRules(icu::Calendar& cal) {
    cal.setSkippedWallTimeOption(UCAL_WALLTIME_NEXT_VALID);
    cal.setRepeatedWallTimeOption(UCAL_WALLTIME_FIRST);
}

std::unique_ptr<icu::Calendar> build(const Calendar& value, const char* identifier) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::TimeZone> zone(
        icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(value.timeZone)));
    icu::Locale locale(value.locale.c_str());
    if (locale.isBogus()) locale = icu::Locale::getRoot();
    // The keyword selects the calendar system, for example "dangi". If setting it fails, the
    // status is reset and the locale is used without it.
    if (identifier != nullptr && *identifier != '\0') {
        locale.setKeywordValue("calendar", identifier, status);
        status = U_ZERO_ERROR;
    }
    std::unique_ptr<icu::Calendar> made(
        zone ? icu::Calendar::createInstance(zone.release(), locale, status) : nullptr);
    // Any failure builds the fixed fallback: Gregorian, en_US_POSIX, GMT. If even that fails the
    // result is null, and the methods then return their empty or default answers.
    if (U_FAILURE(status) || !made) {
        status = U_ZERO_ERROR;
        icu::Locale fallback("en_US_POSIX");
        fallback.setKeywordValue("calendar", "gregorian", status);
        status = U_ZERO_ERROR;
        // getGMT returns a shared constant zone, so it is cloned to give createInstance a zone it
        // may own and delete.
        made.reset(icu::Calendar::createInstance(icu::TimeZone::getGMT()->clone(), fallback, status));
        if (U_FAILURE(status)) made.reset();
    }
    if (made) setWallTimeRules(*made);
    return made;
}

// Building a calendar reads zone and locale data; a reading builds one per
// calendar value, and a thread usually reads in one value over and over, so
// the last one built on each thread is kept and copied.
std::unique_ptr<icu::Calendar> prototype(const Calendar& value, bool lunar) {
    struct Slot {
        Calendar value;
        std::unique_ptr<icu::Calendar> calendar;
    };
    // Slot 0 holds the value's own system and slot 1 the dangi calendar, so alternating ordinary
    // and lunar reads on one thread rebuilds neither.
    thread_local Slot slots[2];
    Slot& slot = slots[lunar ? 1 : 0];
    // The calendar is rebuilt whenever any field of the value differs. A failed build leaves a
    // null slot, so it is retried on the next call rather than cached.
    if (!slot.calendar || !(slot.value == value)) {
        slot.calendar = build(value, lunar ? "dangi" : value.identifier.c_str());
        slot.value = value;
    }
    if (!slot.calendar) return nullptr;
    // Each caller gets its own clone, because the methods set fields on it, and that must not
    // disturb the cached copy.
    return std::unique_ptr<icu::Calendar>(slot.calendar->clone());
}

bool finite(Date date) { return std::isfinite(date.secondsSince2001); }

// A formatter of the wide month and the day, in the order the locale's own
// patterns give those two fields, with the month names of the calendar system.
std::unique_ptr<icu::SimpleDateFormat> monthDayFormat(std::string_view language, const std::string& identifier,
                                                      const icu::TimeZone& zone) {
    icu::Locale locale(std::string(language).c_str());
    if (locale.isBogus()) return nullptr;
    UErrorCode status = U_ZERO_ERROR;
    if (!identifier.empty()) {
        locale.setKeywordValue("calendar", identifier.c_str(), status);
        status = U_ZERO_ERROR;
    }
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(locale, status));
    if (U_FAILURE(status) || !generator) return nullptr;
    const icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString(u"MMMMd"), status);
    if (U_FAILURE(status)) return nullptr;
    auto format = std::make_unique<icu::SimpleDateFormat>(pattern, locale, status);
    if (U_FAILURE(status)) return nullptr;
    format->setTimeZone(zone);
    return format;
}

}  // namespace

// Because the calendars are reached through a pointer, the const methods below may still set their
// fields and replace the formatter.
struct CalendarMath::Engines {
    std::unique_ptr<icu::Calendar> calendar;
    std::unique_ptr<icu::Calendar> lunar;  // made on first use
    // The last month-and-day formatter made (or failed), and its language.
    std::optional<std::string> monthDayLanguage;
    std::unique_ptr<icu::SimpleDateFormat> monthDay;
};

CalendarMath::CalendarMath(const Calendar& value) : value_(value), engines_(std::make_unique<Engines>()) {
    engines_->calendar = prototype(value_, false);
}

CalendarMath::~CalendarMath() = default;
// A moved-from instance has a null engines_, which is why every method checks engines_ before use.
CalendarMath::CalendarMath(CalendarMath&&) noexcept = default;
CalendarMath& CalendarMath::operator=(CalendarMath&&) noexcept = default;

Date CalendarMath::startOfDay(Date date) const {
    icu::Calendar* cal = engines_ ? engines_->calendar.get() : nullptr;
    // An infinite or NaN date is returned unchanged and never passed to ICU.
    if (cal == nullptr || !finite(date)) return date;
    UErrorCode status = U_ZERO_ERROR;
    cal->setTime(toUDate(date), status);
    // Where a clock change skips midnight, hour 0 resolves under the NEXT_VALID rule from build():
    // if clocks jump from 00:00 to 01:00, the result is 01:00.
    cal->set(UCAL_HOUR_OF_DAY, 0);
    cal->set(UCAL_MINUTE, 0);
    cal->set(UCAL_SECOND, 0);
    cal->set(UCAL_MILLISECOND, 0);
    const UDate start = cal->getTime(status);
    if (U_FAILURE(status)) return date;
    return fromUDate(start);
}

std::optional<Date> CalendarMath::date(int year, int month, int day) const {
    icu::Calendar* cal = engines_ ? engines_->calendar.get() : nullptr;
    // Only the ranges that every month fits within are checked here; whether the day exists in its
    // month is checked after ICU computes the date.
    if (cal == nullptr || month < 1 || month > 12 || day < 1 || day > 31) return std::nullopt;
    cal->clear();
    // ICU months count from 0, so March (3) is set as 2.
    cal->set(year, month - 1, day, 0, 0, 0);
    UErrorCode status = U_ZERO_ERROR;
    const UDate made = cal->getTime(status);
    if (U_FAILURE(status)) return std::nullopt;
    // A lenient calendar rolls 30 February into March; such a date is refused.
    const int32_t y = cal->get(UCAL_YEAR, status);
    const int32_t m = cal->get(UCAL_MONTH, status) + 1;
    const int32_t d = cal->get(UCAL_DATE, status);
    // Reading the fields back catches a roll: 2023-02-30 computes as 2 March, giving m = 3 and d =
    // 2, which do not match.
    if (U_FAILURE(status) || y != year || m != month || d != day) return std::nullopt;
    return fromUDate(made);
}

CalendarMath::Components CalendarMath::components(Date date) const {
    Components c;
    icu::Calendar* cal = engines_ ? engines_->calendar.get() : nullptr;
    if (cal == nullptr || !finite(date)) return c;
    UErrorCode status = U_ZERO_ERROR;
    cal->setTime(toUDate(date), status);
    c.era = cal->get(UCAL_ERA, status);
    c.year = cal->get(UCAL_YEAR, status);
    c.month = cal->get(UCAL_MONTH, status) + 1;
    c.day = cal->get(UCAL_DATE, status);
    c.hour = cal->get(UCAL_HOUR_OF_DAY, status);
    c.minute = cal->get(UCAL_MINUTE, status);
    c.second = cal->get(UCAL_SECOND, status);
    c.weekday = cal->get(UCAL_DAY_OF_WEEK, status);
    // If any field read fails, all fields are dropped and the zeroed Components is returned.
    if (U_FAILURE(status)) return Components{};
    return c;
}

int CalendarMath::weekday(Date date) const {
    icu::Calendar* cal = engines_ ? engines_->calendar.get() : nullptr;
    if (cal == nullptr || !finite(date)) return 1;
    UErrorCode status = U_ZERO_ERROR;
    cal->setTime(toUDate(date), status);
    const int32_t w = cal->get(UCAL_DAY_OF_WEEK, status);
    // A failure or an out-of-range value gives 1 (Sunday).
    return U_SUCCESS(status) && w >= 1 && w <= 7 ? w : 1;
}

int CalendarMath::firstWeekday() const {
    icu::Calendar* cal = engines_ ? engines_->calendar.get() : nullptr;
    if (cal == nullptr) return 1;
    UErrorCode status = U_ZERO_ERROR;
    const UCalendarDaysOfWeek first = cal->getFirstDayOfWeek(status);
    return U_SUCCESS(status) ? static_cast<int>(first) : 1;
}

std::optional<Date> CalendarMath::adding(long long count, Unit unit, Date date) const {
    icu::Calendar* cal = engines_ ? engines_->calendar.get() : nullptr;
    // ICU's add takes a 32-bit amount, so a larger count is refused rather than truncated.
    if (cal == nullptr || !finite(date) || count < INT32_MIN || count > INT32_MAX) return std::nullopt;
    UCalendarDateFields field = UCAL_DATE;
    switch (unit) {
        case Unit::day: field = UCAL_DATE; break;
        case Unit::month: field = UCAL_MONTH; break;
        case Unit::year: field = UCAL_YEAR; break;
        case Unit::hour: field = UCAL_HOUR_OF_DAY; break;
        case Unit::minute: field = UCAL_MINUTE; break;
    }
    UErrorCode status = U_ZERO_ERROR;
    cal->setTime(toUDate(date), status);
    // Adding 1 to UCAL_MONTH on 31 January gives 28 February, or 29 in a leap year, not early
    // March.
    cal->add(field, static_cast<int32_t>(count), status);
    const UDate moved = cal->getTime(status);
    if (U_FAILURE(status) || !std::isfinite(moved)) return std::nullopt;
    return fromUDate(moved);
}

std::optional<long long> CalendarMath::daysBetween(Date from, Date to) const {
    icu::Calendar* cal = engines_ ? engines_->calendar.get() : nullptr;
    if (cal == nullptr || !finite(from) || !finite(to)) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    cal->setTime(toUDate(from), status);
    // fieldDifference counts how many whole days can be added to `from` without passing `to`, and
    // leaves the calendar moved; the next call sets the time again.
    const int32_t days = cal->fieldDifference(toUDate(to), UCAL_DATE, status);
    if (U_FAILURE(status)) return std::nullopt;
    return days;
}

std::optional<Date> CalendarMath::settingTime(int hour, int minute, Date day) const {
    icu::Calendar* cal = engines_ ? engines_->calendar.get() : nullptr;
    if (cal == nullptr || !finite(day) || hour < 0 || hour > 23 || minute < 0 || minute > 59) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    cal->setTime(toUDate(day), status);
    cal->set(UCAL_HOUR_OF_DAY, hour);
    cal->set(UCAL_MINUTE, minute);
    cal->set(UCAL_SECOND, 0);
    cal->set(UCAL_MILLISECOND, 0);
    const UDate set = cal->getTime(status);
    if (U_FAILURE(status)) return std::nullopt;
    return fromUDate(set);
}

std::optional<std::string> CalendarMath::monthDay(Date date, std::string_view language) const {
    icu::Calendar* cal = engines_ ? engines_->calendar.get() : nullptr;
    if (cal == nullptr || !finite(date)) return std::nullopt;
    // One formatter is cached, for one language at a time; a different language rebuilds it. A
    // failed build is cached too, as null with its language, so repeated calls for that locale
    // return nothing without retrying.
    if (!engines_->monthDayLanguage || *engines_->monthDayLanguage != language) {
        // The zone comes from the built calendar, so after the fallback in build() it is GMT even
        // when the value names another zone.
        engines_->monthDay = monthDayFormat(language, value_.identifier, cal->getTimeZone());
        engines_->monthDayLanguage = std::string(language);
    }
    if (!engines_->monthDay) return std::nullopt;
    icu::UnicodeString written;
    engines_->monthDay->format(toUDate(date), written);
    std::string out;
    written.toUTF8String(out);
    return out;
}

CalendarMath::LunarDay CalendarMath::lunar(Date date) const {
    LunarDay out;
    if (!engines_ || !finite(date)) return out;
    if (!engines_->lunar) engines_->lunar = prototype(value_, true);
    icu::Calendar* cal = engines_->lunar.get();
    // A failed dangi build leaves engines_->lunar empty, so the next lunar call tries again.
    if (cal == nullptr) return out;
    UErrorCode status = U_ZERO_ERROR;
    cal->setTime(toUDate(date), status);
    out.era = cal->get(UCAL_ERA, status);
    out.year = cal->get(UCAL_YEAR, status);
    out.month = cal->get(UCAL_MONTH, status) + 1;
    // ICU gives a leap month the same month number with UCAL_IS_LEAP_MONTH set, so the two fields
    // together name the month.
    out.leapMonth = cal->get(UCAL_IS_LEAP_MONTH, status) != 0;
    out.day = cal->get(UCAL_DATE, status);
    if (U_FAILURE(status)) return LunarDay{};
    return out;
}

std::optional<Date> CalendarMath::fromLunar(int era, int year, int month, int day, bool leapMonth) const {
    // Only ranges are checked here: day 30 is passed to ICU even for a month of 29 days.
    if (!engines_ || month < 1 || month > 12 || day < 1 || day > 30) return std::nullopt;
    if (!engines_->lunar) engines_->lunar = prototype(value_, true);
    icu::Calendar* cal = engines_->lunar.get();
    if (cal == nullptr) return std::nullopt;
    // The year after the 60th of a cycle is the first of the next cycle.
    long long cycleYear = static_cast<long long>(era) * lunarCycle + (year - 1);
    // Folding era and year into one count lets a year above 60 carry. Era 78, year 61 gives
    // 78*60+60 = 4740, which is set back as era 79, year 1. Negative counts and counts above
    // INT32_MAX / 2 are refused.
    if (cycleYear < 0 || cycleYear > INT32_MAX / 2) return std::nullopt;
    // clear() drops fields left by earlier calls, so only the fields set below decide the date.
    cal->clear();
    cal->set(UCAL_ERA, static_cast<int32_t>(cycleYear / lunarCycle));
    cal->set(UCAL_YEAR, static_cast<int32_t>(cycleYear % lunarCycle) + 1);
    cal->set(UCAL_MONTH, month - 1);
    cal->set(UCAL_IS_LEAP_MONTH, leapMonth ? 1 : 0);
    cal->set(UCAL_DATE, day);
    // Noon keeps the moment on the same day even when a clock shift of an hour or two applies.
    cal->set(UCAL_HOUR_OF_DAY, 12);
    UErrorCode status = U_ZERO_ERROR;
    const UDate made = cal->getTime(status);
    if (U_FAILURE(status)) return std::nullopt;
    return fromUDate(made);
}

}  // namespace velmoran::platform
