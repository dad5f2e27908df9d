#pragma once
// Location services held in memory, for tests: a settable status, the fix or
// failure that answers each one-shot request after a delay on the injectable
// clock (or never), the cached location, and the placemarks (or failure) the
// geocoder answers with. Every manager made shares this script.
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <variant>
#include <vector>

#include "Platform/Device/LocationManager.hpp"
#include "Platform/Runtime/Clock.hpp"

namespace velmoran::platform {

class ScriptedLocationServices : public LocationServices {
public:
    static std::shared_ptr<ScriptedLocationServices> make(std::shared_ptr<Clock> clock = Clock::system());

    void setStatus(CoreLocation::AuthorizationStatus status);
    // What answers the next requests: a fix or a failure.
    void setAnswer(std::variant<CoreLocation::Location, std::exception_ptr> answer);
    // How long after a request the answer comes; nothing: it never comes.
    void setDelay(std::optional<Clock::Duration> delay);
    void setCached(std::optional<CoreLocation::Location> location);
    void setPlacemarks(std::vector<CoreLocation::Placemark> placemarks);
    void setGeocodeFailure(std::exception_ptr error);

    // One-shot requests made so far, by every manager.
    int requests() const;

    CoreLocation::AuthorizationStatus authorizationStatus() const override;
    std::shared_ptr<LocationManager> makeManager() override;
    std::shared_ptr<Geocoder> makeGeocoder() override;

    struct Script;

private:
    explicit ScriptedLocationServices(std::shared_ptr<Clock> clock);
    std::shared_ptr<Script> script_;
};

}  // namespace velmoran::platform
