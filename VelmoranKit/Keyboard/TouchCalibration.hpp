#pragma once
// Where this user really touches each key: running offset sums per key slot
// and per keyboard area.
#include <map>
#include <string>
#include <vector>

#include "Platform/Foundation/Date.hpp"

namespace velmoran {

struct TouchCalibration {
    struct Tally {
        double n = 0;  // the faded count of samples
        double x = 0;
        double y = 0;
        double xx = 0;
        double yy = 0;
        friend bool operator==(const Tally&, const Tally&) = default;
    };

    static constexpr int currentVersion = 1;
    static constexpr std::size_t areaCount = 6;

    int version = currentVersion;
    platform::Date since;
    std::map<std::string, Tally> keys;  // slot text to tally
    std::vector<Tally> areas = std::vector<Tally>(areaCount);

    // A fresh calibration dated now.
    static TouchCalibration fresh();

    friend bool operator==(const TouchCalibration&, const TouchCalibration&) = default;
};

}  // namespace velmoran
