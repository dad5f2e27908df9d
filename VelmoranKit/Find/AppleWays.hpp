#pragma once
// A travel-time estimate, and the estimates of the device's map service.
#include <optional>
#include <stop_token>

#include "Platform/Foundation/Date.hpp"
#include "VelmoranKit/Engine/Sources.hpp"
#include "VelmoranKit/Find/RouteAsk.hpp"

namespace velmoran {

struct Way {
    double seconds = 0;            // finite, not negative
    std::optional<double> metres;  // none when the service gave none or zero
    std::optional<platform::Date> arrival;

    friend bool operator==(const Way&, const Way&) = default;
};

class AppleWays : public WaySource {
public:
    // Throws EngineError::refused when the service has no way there,
    // MapTrouble::busy when it is asked too often, its other errors as they
    // are, and Cancelled once the token is stopped.
    Way way(const Coordinate& from, const Coordinate& to, Travel travel, std::stop_token token) override;
};

}  // namespace velmoran
