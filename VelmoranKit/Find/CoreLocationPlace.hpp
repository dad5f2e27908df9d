#pragma once
// The device's location as a place source: one fix per request, named by
// reverse geocoding, and the last known coordinate without waiting. It never
// tracks continuously. At most one request waits at a time: a newer one ends
// the older with Cancelled. A request has no time limit of its own; it waits
// for the location service's answer or for its caller's cancellation.
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

#include "VelmoranKit/Engine/Sources.hpp"

namespace velmoran::platform {
class LocationManager;
}

namespace velmoran {

class CoreLocationPlace : public PlaceSource {
public:
    CoreLocationPlace();
    ~CoreLocationPlace() override;
    CoreLocationPlace(const CoreLocationPlace&) = delete;
    CoreLocationPlace& operator=(const CoreLocationPlace&) = delete;

    // Only "always" counts; "when in use" does not.
    static bool authorized();

    // Throws AccessNeeded("location") without access (no fix is asked for),
    // the location service's or the geocoder's failure, EngineError::failed
    // when no placemark names the place, and Cancelled once `token` is stopped
    // or a newer request replaces this one.
    Place here(std::stop_token token) override;
    std::string currentPlace(std::stop_token token) override;
    std::optional<Coordinate> lastKnown() const override;

    struct State;

private:
    std::shared_ptr<State> state_;
    std::shared_ptr<platform::LocationManager> manager_;
};

}  // namespace velmoran
