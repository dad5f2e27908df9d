/*
 * Gets one location fix per request from the device's location service and names it by reverse
 * geocoding. `here` registers a fresh Waiter in the shared State under its lock, gives it a new id
 * and cancels any waiter it replaces, then asks the manager for a location and blocks until the
 * Waiter is resumed. The delegate callbacks, the caller's stop callback and the destructor all
 * resume it through `State::finish`, which takes the waiter out under the lock, so whichever comes
 * first wins. The id keeps a late stop of an old request from cancelling a newer one.
 */
#include "VelmoranKit/Find/CoreLocationPlace.hpp"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <utility>
#include <variant>
#include <vector>

#include "Platform/Device/LocationManager.hpp"
#include "Platform/Runtime/Cancelled.hpp"
#include "VelmoranKit/Engine/AccessNeeded.hpp"
#include "VelmoranKit/Engine/EngineError.hpp"

namespace velmoran {

namespace {

namespace CoreLocation = platform::CoreLocation;

// Desired accuracy in metres, handed to the manager once at construction.
constexpr double hundredMetres = 100;

using Result = std::variant<CoreLocation::Location, std::exception_ptr>;

// One waiting request, resumed once with a fix or an error.
struct Waiter {
    std::mutex mutex;
    std::condition_variable resumed;
    std::optional<Result> result;

    // The first result wins and any later one is dropped. The notify happens after the lock is
    // released.
    void resume(Result value) {
        {
            std::lock_guard lock(mutex);
            if (result) return;
            result = std::move(value);
        }
        resumed.notify_all();
    }

    CoreLocation::Location wait() {
        std::unique_lock lock(mutex);
        // The predicate also covers a resume that arrived before `wait` was entered, so no result
        // is missed.
        resumed.wait(lock, [&] { return result.has_value(); });
        // A failure or cancellation is rethrown on the caller's thread rather than on the
        // delegate's.
        if (auto* error = std::get_if<std::exception_ptr>(&*result)) std::rethrow_exception(*error);
        return std::get<CoreLocation::Location>(*result);
    }
};

std::exception_ptr cancelled() { return std::make_exception_ptr(platform::Cancelled{}); }

// A part that is present but empty counts as missing.
bool present(const std::optional<std::string>& part) { return part && !part->empty(); }

}  // namespace

// The delegate of the manager: holds the one waiting request. Kept apart from
// the place so the manager can hold it weakly.
struct CoreLocationPlace::State : CoreLocation::Delegate {
    std::mutex lock;
    std::shared_ptr<Waiter> waiting;
    // `asking` is the id of the request now waiting. `lastId` is the counter that hands ids out,
    // so the first request gets 1.
    std::uint64_t asking = 0;
    std::uint64_t lastId = 0;

    // Hands the result to the waiting request; with `only`, only when that
    // request is the one waiting.
    void finish(Result result, std::optional<std::uint64_t> only = std::nullopt) {
        std::shared_ptr<Waiter> taken;
        {
            std::lock_guard guard(lock);
            // Without `only` (delegate callbacks, destructor), whatever waits is taken. With it,
            // request 3's stop callback does nothing once request 4 has replaced it. Clearing
            // `waiting` makes later callbacks find nothing to resume.
            if (!only || *only == asking) taken = std::exchange(waiting, nullptr);
        }
        if (taken) taken->resume(std::move(result));
    }

    void didUpdateLocations(const std::vector<CoreLocation::Location>& locations) override {
        if (locations.empty()) return;
        // A batch with several locations passes on only its last one.
        finish(locations.back());
    }

    void didFail(std::exception_ptr error) override { finish(std::move(error)); }
};

CoreLocationPlace::CoreLocationPlace()
    : state_(std::make_shared<State>()), manager_(platform::LocationServices::current()->makeManager()) {
    manager_->setDelegate(state_);
    manager_->setDesiredAccuracy(hundredMetres);
}

CoreLocationPlace::~CoreLocationPlace() {
    // Whoever still waits on this object is let go.
    state_->finish(cancelled());
}

bool CoreLocationPlace::authorized() {
    return platform::LocationServices::current()->authorizationStatus() ==
           CoreLocation::AuthorizationStatus::authorizedAlways;
}

Place CoreLocationPlace::here(std::stop_token token) {
    if (!authorized()) throw AccessNeeded("location");

    // One fix.
    auto waiter = std::make_shared<Waiter>();
    std::shared_ptr<Waiter> previous;
    std::uint64_t id = 0;
    {
        std::lock_guard guard(state_->lock);
        id = ++state_->lastId;
        // The swap and the new id happen under one lock, so a callback sees either the old request
        // or the new one, never a mix.
        previous = std::exchange(state_->waiting, waiter);
        state_->asking = id;
    }
    // The replaced request is resumed outside the lock, and its caller gets Cancelled.
    if (previous) previous->resume(cancelled());
    CoreLocation::Location fix;
    {
        // Runs at once when the caller is already cancelled.
        std::stop_callback stop(token, [state = state_, id] { state->finish(cancelled(), id); });
        // When the token is already stopped, the stop callback has already resumed the waiter with
        // Cancelled, so no fix is requested and `wait` throws at once.
        if (!token.stop_requested()) manager_->requestLocation();
        fix = waiter->wait();
    }

    const auto placemarks = platform::LocationServices::current()->makeGeocoder()->reverseGeocode(fix, token);
    const char* const nameless = "This place has no name to write.";
    if (placemarks.empty()) throw EngineError::failed(nameless);
    const auto& mark = placemarks.front();
    std::vector<std::string> parts;
    if (present(mark.name)) parts.push_back(*mark.name);
    // Example: name "Tower", empty subLocality, locality "Seoul" gives "Tower, Seoul", because
    // locality is not repeated. With subLocality "Jongno" the result is "Tower, Jongno, Seoul".
    const auto& second = present(mark.subLocality) ? mark.subLocality : mark.locality;
    if (present(second)) parts.push_back(*second);
    if (present(mark.locality) && !(present(second) && *second == *mark.locality)) parts.push_back(*mark.locality);
    // A placemark with no part at all names nothing either.
    if (parts.empty()) throw EngineError::failed(nameless);
    std::string name;
    for (const auto& part : parts) {
        if (!name.empty()) name += ", ";
        name += part;
    }
    // An empty country code is passed on as none.
    return Place(std::move(name), "", fix.latitude, fix.longitude, std::nullopt, std::nullopt,
                 present(mark.isoCountryCode) ? mark.isoCountryCode : std::nullopt, Place::Origin::here);
}

std::string CoreLocationPlace::currentPlace(std::stop_token token) { return here(token).name; }

std::optional<Coordinate> CoreLocationPlace::lastKnown() const {
    if (!authorized()) return std::nullopt;
    const auto location = manager_->location();
    // A negative horizontal accuracy is treated as no usable fix.
    if (!location || location->horizontalAccuracy < 0) return std::nullopt;
    return Coordinate(location->latitude, location->longitude);
}

}  // namespace velmoran
