#pragma once
// Date parts as a device store keeps them (any part may be missing, with an
// optional time zone and calendar of their own), one open reminder, and the
// rule that turns a reminder's due-date parts into an instant.
#include <optional>
#include <string>

#include "Platform/Foundation/Date.hpp"

namespace velmoran {

struct DateParts {
    std::optional<int> year;
    std::optional<int> month;
    std::optional<int> day;
    std::optional<int> hour;
    std::optional<int> minute;
    std::optional<int> second;
    std::optional<std::string> timeZone;  // an IANA id
    std::optional<std::string> calendar;  // an ICU calendar keyword

    friend bool operator==(const DateParts&, const DateParts&) = default;
};

struct ReminderItem {
    std::string title;  // never empty from a reminders source
    std::optional<platform::Date> due;
    bool dueHasTime = false;  // the due parts carry an hour
    std::string list;         // the list's title; empty when none

    friend bool operator==(const ReminderItem&, const ReminderItem&) = default;
};

namespace DueDate {
// The instant the parts name, read as Gregorian whatever calendar they carry,
// in their own time zone or else the device's; nothing when they do not form
// a date.
std::optional<platform::Date> date(const DateParts& parts);
}  // namespace DueDate

}  // namespace velmoran
