#pragma once
// The device's location, as the current place reads it: the authorization
// (always apart from only while in use), a one-shot request whose answer
// comes to the manager's delegate on another thread, the cached location with
// its accuracy, and a reverse geocoder that names a location.
//
// No location service on this machine grants this program access: the
// machine's services (the default) report "restricted", answer a request with
// a failure and name nothing. The scripted services (Platform/Simulation)
// hold fixes and placemarks in memory.
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <vector>

#include "Platform/Foundation/Date.hpp"

namespace velmoran::platform {

namespace CoreLocation {

enum class AuthorizationStatus {
    notDetermined = 0,
    restricted = 1,
    denied = 2,
    authorizedAlways = 3,
    authorizedWhenInUse = 4
};

struct Location {
    double latitude = 0;
    double longitude = 0;
    // Metres; negative when the location is not valid.
    double horizontalAccuracy = -1;
    Date timestamp;
};

struct Placemark {
    std::optional<std::string> name;
    std::optional<std::string> subLocality;
    std::optional<std::string> locality;
    std::optional<std::string> isoCountryCode;
};

// A failure of the location service or of the geocoder.
struct LocationError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The one who hears what a manager finds. Called on a thread of the
// manager's choosing, never while the manager holds a lock.
class Delegate {
public:
    virtual ~Delegate() = default;
    virtual void didUpdateLocations(const std::vector<Location>& locations) = 0;
    virtual void didFail(std::exception_ptr error) = 0;
};

}  // namespace CoreLocation

class LocationManager {
public:
    virtual ~LocationManager() = default;
    // Held weakly: a delegate that has gone hears nothing.
    virtual void setDelegate(std::weak_ptr<CoreLocation::Delegate> delegate) = 0;
    virtual void setDesiredAccuracy(double metres) = 0;
    // Asks for one fix; the delegate hears the fix or the failure later, on
    // another thread (or never, if the service never answers).
    virtual void requestLocation() = 0;
    // The last location the service knows, without asking for one.
    virtual std::optional<CoreLocation::Location> location() const = 0;
};

class Geocoder {
public:
    virtual ~Geocoder() = default;
    // The placemarks that name the location (possibly none). Throws
    // CoreLocation::LocationError, or Cancelled once `token` is stopped.
    virtual std::vector<CoreLocation::Placemark> reverseGeocode(const CoreLocation::Location& location,
                                                                std::stop_token token) = 0;
};

// What makes managers and geocoders and says whether location may be used.
class LocationServices {
public:
    virtual ~LocationServices() = default;
    virtual CoreLocation::AuthorizationStatus authorizationStatus() const = 0;
    virtual std::shared_ptr<LocationManager> makeManager() = 0;
    virtual std::shared_ptr<Geocoder> makeGeocoder() = 0;

    // The process's services: this machine's unless a test or test mode put
    // others in place.
    static std::shared_ptr<LocationServices> current();
    static void setCurrent(std::shared_ptr<LocationServices> services);
};

// This machine: status "restricted"; a request fails, the cache is empty and
// nothing has a name.
class MachineLocationServices : public LocationServices {
public:
    CoreLocation::AuthorizationStatus authorizationStatus() const override;
    std::shared_ptr<LocationManager> makeManager() override;
    std::shared_ptr<Geocoder> makeGeocoder() override;
};

}  // namespace velmoran::platform
