#include "VelmoranKit/Engine/DueDate.hpp"

#include <memory>

#include <unicode/gregocal.h>
#include <unicode/timezone.h>

#include "Platform/Foundation/Calendar.hpp"

namespace velmoran::DueDate {

std::optional<platform::Date> date(const DateParts& parts) {
    // Without a day there is no instant; the parts' own calendar never takes
    // part: the numbers are read as Gregorian ones.
    if (!parts.year || !parts.month || !parts.day) return std::nullopt;
    const std::string zoneId = parts.timeZone.value_or(platform::Calendar::current().timeZone);
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zoneId)));
    if (!zone || *zone == icu::TimeZone::getUnknown())
        zone.reset(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(platform::Calendar::current().timeZone)));
    UErrorCode status = U_ZERO_ERROR;
    icu::GregorianCalendar calendar(zone.release(), icu::Locale::getRoot(), status);
    if (U_FAILURE(status)) return std::nullopt;
    // A day the month lacks or an hour past the day is no date, rather than
    // one rolled into the next month.
    calendar.setLenient(false);
    calendar.clear();
    calendar.set(UCAL_ERA, icu::GregorianCalendar::AD);
    calendar.set(UCAL_YEAR, *parts.year);
    calendar.set(UCAL_MONTH, *parts.month - 1);
    calendar.set(UCAL_DATE, *parts.day);
    calendar.set(UCAL_HOUR_OF_DAY, parts.hour.value_or(0));
    calendar.set(UCAL_MINUTE, parts.minute.value_or(0));
    calendar.set(UCAL_SECOND, parts.second.value_or(0));
    const UDate millis = calendar.getTime(status);
    if (U_FAILURE(status)) return std::nullopt;
    return platform::Date::fromUnix(millis / 1000.0);
}

}  // namespace velmoran::DueDate
