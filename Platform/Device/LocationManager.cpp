/*
 * Keeps the process's current LocationServices in a function-local shared pointer, guarded by a
 * function-local mutex, and starts it as MachineLocationServices. current() hands out a copy of
 * that pointer under the lock, so a caller keeps its services alive even after setCurrent swaps in
 * others. The machine's services report restricted. Their managers send every request's failure
 * straight back to the delegate, and their geocoders throw on every lookup.
 */
#include "Platform/Device/LocationManager.hpp"

#include <mutex>
#include <utility>

namespace velmoran::platform {

namespace {

std::mutex& currentMutex() {
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<LocationServices>& currentServices() {
    static std::shared_ptr<LocationServices> services = std::make_shared<MachineLocationServices>();
    return services;
}

// A manager that cannot locate: every request fails. The failure reaches the
// delegate from the request's own call, since nothing here runs later.
class MachineLocationManager : public LocationManager {
public:
    void setDelegate(std::weak_ptr<CoreLocation::Delegate> delegate) override {
        std::lock_guard lock(mutex_);
        delegate_ = std::move(delegate);
    }
    void setDesiredAccuracy(double) override {}
    void requestLocation() override {
        std::shared_ptr<CoreLocation::Delegate> delegate;
        {
            std::lock_guard lock(mutex_);
            // The delegate is turned into a strong pointer under the mutex but called only after
            // the lock is released, so a delegate that calls back into setDelegate cannot deadlock
            // on mutex_.
            delegate = delegate_.lock();
        }
        if (delegate)
            delegate->didFail(std::make_exception_ptr(
                CoreLocation::LocationError("location services are not available on this machine")));
    }
    std::optional<CoreLocation::Location> location() const override { return std::nullopt; }

private:
    std::mutex mutex_;
    std::weak_ptr<CoreLocation::Delegate> delegate_;
};

class MachineGeocoder : public Geocoder {
public:
    std::vector<CoreLocation::Placemark> reverseGeocode(const CoreLocation::Location&, std::stop_token) override {
        throw CoreLocation::LocationError("the geocoder is not available on this machine");
    }
};

}  // namespace

std::shared_ptr<LocationServices> LocationServices::current() {
    std::lock_guard lock(currentMutex());
    return currentServices();
}

void LocationServices::setCurrent(std::shared_ptr<LocationServices> services) {
    // A null argument restores the machine's services, so current() never returns null.
    if (!services) services = std::make_shared<MachineLocationServices>();
    std::shared_ptr<LocationServices> previous;
    {
        std::lock_guard lock(currentMutex());
        // The replaced services go into `previous`, so their destructor runs after the lock is
        // released, when this function returns.
        previous = std::exchange(currentServices(), std::move(services));
    }
}

CoreLocation::AuthorizationStatus MachineLocationServices::authorizationStatus() const {
    return CoreLocation::AuthorizationStatus::restricted;
}

std::shared_ptr<LocationManager> MachineLocationServices::makeManager() {
    return std::make_shared<MachineLocationManager>();
}

std::shared_ptr<Geocoder> MachineLocationServices::makeGeocoder() { return std::make_shared<MachineGeocoder>(); }

}  // namespace velmoran::platform
