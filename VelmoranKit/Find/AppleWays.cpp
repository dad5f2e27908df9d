/*
 * Asks the device's map service for a travel-time estimate between two coordinates and blocks the
 * calling thread until it answers. The request runs on the main queue. Its completion and the
 * caller's stop token both report into one shared Waiting, where the first report wins, while the
 * caller sleeps on Waiting's condition variable. Service errors are then turned into
 * EngineError::refused or MapTrouble, and the estimate is checked before it is copied into a Way.
 */
#include "VelmoranKit/Find/AppleWays.hpp"

#include <cmath>
#include <condition_variable>
#include <mutex>

#include "Platform/Device/MapService.hpp"
#include "Platform/Runtime/Cancelled.hpp"
#include "Platform/Runtime/MainQueue.hpp"
#include "VelmoranKit/Engine/EngineError.hpp"

namespace velmoran {

namespace {

namespace MapKit = platform::MapKit;

// Car, and any value the switch does not name, both end up as automobile.
MapKit::TransportType transport(Travel travel) {
    switch (travel) {
        case Travel::foot: return MapKit::TransportType::walking;
        case Travel::transit: return MapKit::TransportType::transit;
        case Travel::car: break;
    }
    return MapKit::TransportType::automobile;
}

// The estimate handed from the main queue to the caller; the first report wins.
struct Waiting {
    std::mutex lock;
    std::condition_variable done;
    bool settled = false;
    std::optional<MapKit::Eta> eta;
    std::exception_ptr error;

    // The settled flag turns every report after the first into a no-op, so a completion arriving
    // after a cancel, or the reverse, cannot overwrite the result; waiters are woken only after
    // the lock is released.
    void settle(std::optional<MapKit::Eta> value, std::exception_ptr failure) {
        {
            std::lock_guard guard(lock);
            if (settled) return;
            settled = true;
            eta = value;
            error = std::move(failure);
        }
        done.notify_all();
    }
};

}  // namespace

Way AppleWays::way(const Coordinate& from, const Coordinate& to, Travel travel, std::stop_token token) {
    MapKit::EtaRequest request;
    request.fromLatitude = from.latitude;
    request.fromLongitude = from.longitude;
    request.toLatitude = to.latitude;
    request.toLongitude = to.longitude;
    request.transport = transport(travel);
    request.departure = platform::Date::now();
    auto directions = platform::MapService::current()->makeDirections(request);
    // Shared ownership lets the main-queue block and the stop callback use the Waiting even if
    // they run after this call has returned.
    auto waiting = std::make_shared<Waiting>();
    platform::MainQueue::shared().async([directions, waiting] {
        directions->calculateEta([waiting](std::optional<MapKit::Eta> eta, std::exception_ptr error) {
            // Turning an empty completion into unreachable means a settled Waiting always holds an
            // estimate or an error, which the dereference below relies on.
            if (!eta && !error) error = std::make_exception_ptr(MapTrouble(MapTrouble::Case::unreachable));
            waiting->settle(eta, error);
        });
    });
    {
        // Cancelling the caller cancels the request and lets the caller go.
        std::stop_callback stop(token, [directions, waiting] {
            // Settling first wakes the caller at once; the service's own cancel is posted to the
            // main queue. If the token is already stopped, this runs immediately during
            // construction, so the wait below returns straight away.
            waiting->settle(std::nullopt, std::make_exception_ptr(platform::Cancelled{}));
            platform::MainQueue::shared().async([directions] { directions->cancel(); });
        });
        std::unique_lock guard(waiting->lock);
        // The braces end the stop callback and release the lock before the result is read, so a
        // later stop no longer touches this call.
        waiting->done.wait(guard, [&] { return waiting->settled; });
    }
    if (waiting->error) {
        try {
            // Rethrowing lets the catch test the error's type: only MapError is translated, and
            // anything else, such as Cancelled or MapTrouble, propagates unchanged.
            std::rethrow_exception(waiting->error);
        } catch (const MapKit::MapError& error) {
            if (error.code == MapKit::MapError::Code::directionsNotFound)
                throw EngineError::refused(travel == Travel::transit ? "Apple Maps has no transit for that trip."
                                                                     : "Apple Maps has no way there.");
            if (error.code == MapKit::MapError::Code::loadingThrottled) throw MapTrouble(MapTrouble::Case::busy);
            throw;
        }
    }
    // No error here means an estimate is present, by the rule enforced in the completion.
    const auto& eta = *waiting->eta;
    // A time that is no time at all is no answer.
    if (!std::isfinite(eta.expectedTravelTime) || eta.expectedTravelTime < 0)
        throw MapTrouble(MapTrouble::Case::unreachable);
    Way way;
    way.seconds = eta.expectedTravelTime;
    // A distance of zero, a negative one or one that is not finite leaves metres empty.
    if (std::isfinite(eta.distance) && eta.distance > 0) way.metres = eta.distance;
    if (std::isfinite(eta.expectedArrival.secondsSince2001)) way.arrival = eta.expectedArrival;
    return way;
}

}  // namespace velmoran
