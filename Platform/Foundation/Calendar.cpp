/*
 * Reads the process's default ICU time zone and locale into a Calendar value, and checks zone
 * identifiers against ICU's zone data.
 */
#include "Platform/Foundation/Calendar.hpp"

#include <memory>

#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

namespace velmoran::platform {

Calendar Calendar::current() {
    Calendar calendar;
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
    if (zone) {
        icu::UnicodeString id;
        zone->getID(id);
        std::string utf8;
        id.toUTF8String(utf8);
        // A missing zone or an empty id keeps the default "UTC".
        if (!utf8.empty()) calendar.timeZone = utf8;
    }
    const char* name = icu::Locale::getDefault().getName();
    if (name && *name) calendar.locale = name;
    return calendar;
}

bool isKnownTimeZone(const std::string& identifier) {
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(identifier)));
    // ICU gives back its Unknown zone rather than null for an id it does not know, so this
    // comparison is what rejects unknown names.
    return zone && *zone != icu::TimeZone::getUnknown();
}

}  // namespace velmoran::platform
