#pragma once
// The calendar a run reckons dates in: which calendar system, which time zone
// and which locale. A plain value, so a request that carries one stays a
// plain value; the code that reckons dates builds its ICU calendar from it.
#include <string>

namespace velmoran::platform {

struct Calendar {
    std::string identifier = "gregorian";  // an ICU calendar keyword
    std::string timeZone = "UTC";          // an IANA / ICU time zone id
    std::string locale = "en_US_POSIX";    // an ICU locale id

    // A Gregorian calendar in this process's current time zone and locale,
    // read anew at each call.
    static Calendar current();

    friend bool operator==(const Calendar&, const Calendar&) = default;
};

// Whether the system knows a time zone by this identifier.
bool isKnownTimeZone(const std::string& identifier);

}  // namespace velmoran::platform
