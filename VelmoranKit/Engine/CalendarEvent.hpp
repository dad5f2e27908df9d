#pragma once
// One calendar event, as every source of events hands it over: the device's
// calendars and the connected ones alike.
#include <optional>
#include <string>

#include "Platform/Foundation/Date.hpp"

namespace velmoran {

struct CalendarEvent {
    std::string title;  // empty when it has none
    platform::Date start;
    platform::Date end;
    bool isAllDay = false;
    std::string location;  // empty when none
    // The video-meeting link, else (device events) the document link.
    std::optional<std::string> link;

    friend bool operator==(const CalendarEvent&, const CalendarEvent&) = default;
};

}  // namespace velmoran
