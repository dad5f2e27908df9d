#pragma once
// The device stores' date parts as the kit's records keep them.
#include "Platform/Device/EventStore.hpp"
#include "VelmoranKit/Engine/DueDate.hpp"

namespace velmoran {

inline DateParts datePartsOf(const platform::DateComponents& c) {
    return DateParts{c.year, c.month, c.day, c.hour, c.minute, c.second, c.timeZone, c.calendar};
}

}  // namespace velmoran
