#pragma once
// Busy intervals turned into free time: the free gaps in a range, the free
// gaps inside working hours over several days, and a short offer of meeting
// start times for a request's time reading. Nothing here reads a clock or a
// store: `now` and the calendar are arguments. Day arithmetic goes through the
// calendar, so days of 23 or 25 hours count as days.
#include <optional>
#include <vector>

#include "Platform/Foundation/Calendar.hpp"
#include "Platform/Foundation/Date.hpp"
#include "VelmoranKit/Engine/DateInterval.hpp"
#include "VelmoranKit/Text/When.hpp"

namespace velmoran::FreeTime {

struct Offer {
    std::vector<platform::Date> starts;  // ascending; may be empty
    // The asked start time, when it was busy or already past.
    std::optional<platform::Date> taken;
    // The offer left the asked days for the next working days.
    bool moved = false;

    friend bool operator==(const Offer&, const Offer&) = default;
};

// The free intervals of `range`, at least `minimum` seconds each; `busy`
// must be sorted by start.
std::vector<DateInterval> free(const DateInterval& range, const std::vector<DateInterval>& busy, double minimum);

// The free intervals of each day from `from` to `to` within the hours
// dayStart to dayEnd, at least `minimum` seconds each, in time order.
std::vector<DateInterval> slots(std::vector<DateInterval> busy, platform::Date from, platform::Date to,
                                const platform::Calendar& calendar, int dayStart, int dayEnd, double minimum);

// The first `count` days from `from` on that are not weekend days.
std::vector<platform::Date> nextWorkingDays(platform::Date from, int count, const platform::Calendar& calendar);

// The days to search for a reading: its days from today on (weekdays only
// for a whole week that has some), or the next 5 working days.
std::vector<platform::Date> days(const When& when, platform::Date now, const platform::Calendar& calendar);

// Up to `count` meeting start times for the reading.
Offer offer(const When& when, std::vector<DateInterval> busy, platform::Date now, const platform::Calendar& calendar,
            int count);

}  // namespace velmoran::FreeTime
