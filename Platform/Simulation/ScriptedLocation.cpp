/*
 * Serves location managers and geocoders from one shared Script, which ScriptedLocationServices
 * writes under the script's mutex. A manager's requestLocation copies the scripted answer and
 * delay, schedules delivery on the clock when a delay is set, and counts the request. Delivery
 * stores a fix as the cached location and hands it, or the failure, to the delegate. Timers hold
 * their manager weakly, and a destroyed manager cancels its timers. The geocoder answers
 * synchronously with the scripted placemarks or failure.
 */
#include "Platform/Simulation/ScriptedLocation.hpp"

#include <utility>

#include "Platform/Runtime/Cancelled.hpp"

namespace velmoran::platform {

struct ScriptedLocationServices::Script {
    std::shared_ptr<Clock> clock;
    mutable std::mutex mutex;
    CoreLocation::AuthorizationStatus status = CoreLocation::AuthorizationStatus::notDetermined;
    // Until setAnswer is called, every request ends in a LocationError.
    std::variant<CoreLocation::Location, std::exception_ptr> answer =
        std::make_exception_ptr(CoreLocation::LocationError("no location is scripted"));
    // Zero by default, so an answer is scheduled for the current time; nullopt schedules nothing.
    std::optional<Clock::Duration> delay = Clock::Duration::zero();
    std::optional<CoreLocation::Location> cached;
    std::vector<CoreLocation::Placemark> placemarks;
    std::exception_ptr geocodeFailure;
    int requests = 0;
};

namespace {

using Script = ScriptedLocationServices::Script;

// Answers each request through the clock's timer, so the answer reaches the
// delegate on the thread that serves the clock, never on the asking one.
class ScriptedManager : public LocationManager, public std::enable_shared_from_this<ScriptedManager> {
public:
    explicit ScriptedManager(std::shared_ptr<Script> script) : script_(std::move(script)) {}

    void setDelegate(std::weak_ptr<CoreLocation::Delegate> delegate) override {
        std::lock_guard lock(mutex_);
        delegate_ = std::move(delegate);
    }
    void setDesiredAccuracy(double) override {}

    // Copies the answer and delay under the script's lock, so a later setAnswer does not change a
    // request already scheduled.
    void requestLocation() override {
        std::optional<Clock::Duration> delay;
        std::variant<CoreLocation::Location, std::exception_ptr> answer;
        {
            std::lock_guard lock(script_->mutex);
            delay = script_->delay;
            answer = script_->answer;
        }
        // With no delay, no timer is made and the delegate never hears back, yet the request is
        // still counted.
        if (delay) {
            // The timer holds the manager weakly, so a pending answer does not keep it alive; a
            // manager gone before the timer fires delivers nothing.
            std::weak_ptr<ScriptedManager> weak = weak_from_this();
            auto timer = script_->clock->schedule(Clock::later(script_->clock->now(), *delay),
                                                  [weak, answer = std::move(answer)] {
                                                      if (auto self = weak.lock()) self->deliver(answer);
                                                  });
            std::lock_guard lock(mutex_);
            timers_.push_back(std::move(timer));
        }
        // Counted once the answer is on the clock, so a test that sees the
        // request may advance the clock past it.
        std::lock_guard lock(script_->mutex);
        ++script_->requests;
    }

    std::optional<CoreLocation::Location> location() const override {
        std::lock_guard lock(script_->mutex);
        return script_->cached;
    }

    // Cancels each timer this manager scheduled; timers_ only grows, so the ones that have already
    // fired are included.
    ~ScriptedManager() override {
        for (const auto& timer : timers_) timer->cancel();
    }

private:
    // Takes a strong reference to the delegate under the manager's lock and calls it outside that
    // lock; a delegate already released gets nothing, and a fix is then not cached.
    void deliver(const std::variant<CoreLocation::Location, std::exception_ptr>& answer) {
        std::shared_ptr<CoreLocation::Delegate> delegate;
        {
            std::lock_guard lock(mutex_);
            delegate = delegate_.lock();
        }
        if (!delegate) return;
        if (const auto* fix = std::get_if<CoreLocation::Location>(&answer)) {
            {
                std::lock_guard lock(script_->mutex);
                // Because every manager shares the script, the fix becomes what location() returns
                // on all of them.
                script_->cached = *fix;
            }
            delegate->didUpdateLocations({*fix});
        } else {
            delegate->didFail(std::get<std::exception_ptr>(answer));
        }
    }

    std::shared_ptr<Script> script_;
    std::mutex mutex_;
    std::weak_ptr<CoreLocation::Delegate> delegate_;
    std::vector<std::shared_ptr<Clock::Timer>> timers_;
};

class ScriptedGeocoder : public Geocoder {
public:
    explicit ScriptedGeocoder(std::shared_ptr<Script> script) : script_(std::move(script)) {}

    // Checks cancellation before reading the script, then rethrows the scripted failure if one is
    // set, or else returns a copy of the placemarks; the location passed in is not used.
    std::vector<CoreLocation::Placemark> reverseGeocode(const CoreLocation::Location&, std::stop_token token) override {
        checkCancelled(token);
        std::lock_guard lock(script_->mutex);
        if (script_->geocodeFailure) std::rethrow_exception(script_->geocodeFailure);
        return script_->placemarks;
    }

private:
    std::shared_ptr<Script> script_;
};

}  // namespace

// The clock is stored as given; make() supplies the system clock by default.
ScriptedLocationServices::ScriptedLocationServices(std::shared_ptr<Clock> clock) : script_(std::make_shared<Script>()) {
    script_->clock = std::move(clock);
}

std::shared_ptr<ScriptedLocationServices> ScriptedLocationServices::make(std::shared_ptr<Clock> clock) {
    // Uses new because the constructor is private, which std::make_shared cannot reach.
    return std::shared_ptr<ScriptedLocationServices>(new ScriptedLocationServices(std::move(clock)));
}

void ScriptedLocationServices::setStatus(CoreLocation::AuthorizationStatus status) {
    std::lock_guard lock(script_->mutex);
    script_->status = status;
}

void ScriptedLocationServices::setAnswer(std::variant<CoreLocation::Location, std::exception_ptr> answer) {
    std::lock_guard lock(script_->mutex);
    script_->answer = std::move(answer);
}

void ScriptedLocationServices::setDelay(std::optional<Clock::Duration> delay) {
    std::lock_guard lock(script_->mutex);
    script_->delay = delay;
}

void ScriptedLocationServices::setCached(std::optional<CoreLocation::Location> location) {
    std::lock_guard lock(script_->mutex);
    script_->cached = location;
}

void ScriptedLocationServices::setPlacemarks(std::vector<CoreLocation::Placemark> placemarks) {
    std::lock_guard lock(script_->mutex);
    script_->placemarks = std::move(placemarks);
}

void ScriptedLocationServices::setGeocodeFailure(std::exception_ptr error) {
    std::lock_guard lock(script_->mutex);
    script_->geocodeFailure = std::move(error);
}

int ScriptedLocationServices::requests() const {
    std::lock_guard lock(script_->mutex);
    return script_->requests;
}

CoreLocation::AuthorizationStatus ScriptedLocationServices::authorizationStatus() const {
    std::lock_guard lock(script_->mutex);
    return script_->status;
}

std::shared_ptr<LocationManager> ScriptedLocationServices::makeManager() {
    // Every manager shares this script, so requests() and the cached location span all managers.
    return std::make_shared<ScriptedManager>(script_);
}

std::shared_ptr<Geocoder> ScriptedLocationServices::makeGeocoder() {
    return std::make_shared<ScriptedGeocoder>(script_);
}

}  // namespace velmoran::platform
