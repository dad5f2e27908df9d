#pragma once
// A stretch of time from a start to an end instant.
#include "Platform/Foundation/Date.hpp"

namespace velmoran {

struct DateInterval {
    platform::Date start;
    platform::Date end;

    DateInterval() = default;
    DateInterval(platform::Date start, platform::Date end) : start(start), end(end) {}

    double duration() const { return end.since(start); }

    friend bool operator==(const DateInterval&, const DateInterval&) = default;
};

}  // namespace velmoran
