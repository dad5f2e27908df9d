/*
 * Defines MapError's messages and the process's current MapService. The service is held in a
 * function-local shared pointer behind a file-level mutex and starts as MachineMapService. The
 * machine's search, directions and geocode each post their failure through
 * MainQueue::shared().async instead of calling the handler from inside start, calculateEta or
 * geocode. Searches and estimates fail with a plain runtime_error, and geocoding fails with
 * MapError placemarkNotFound. The completer only ever reports an empty result list.
 */
#include "Platform/Device/MapService.hpp"

#include <mutex>

#include "Platform/Runtime/MainQueue.hpp"

namespace velmoran::platform {

namespace MapKit {

namespace {
const char* describe(MapError::Code code) {
    switch (code) {
        case MapError::Code::serverFailure: return "the map server failed";
        case MapError::Code::loadingThrottled: return "the map service is throttling requests";
        case MapError::Code::placemarkNotFound: return "no placemark was found";
        case MapError::Code::directionsNotFound: return "no directions were found";
        // unknown, and any value outside the enumerators, falls out of the switch to the general
        // message.
        case MapError::Code::unknown: break;
    }
    return "the map service failed";
}
}  // namespace

MapError::MapError(Code code) : std::runtime_error(describe(code)), code(code) {}

}  // namespace MapKit

namespace {

std::mutex slotLock;
std::shared_ptr<MapService>& slot() {
    static std::shared_ptr<MapService> service = std::make_shared<MachineMapService>();
    return service;
}

std::exception_ptr unreachable() {
    // A new exception_ptr is made for each failure, so handlers never share one exception object.
    return std::make_exception_ptr(std::runtime_error("no map service on this machine"));
}

class MachineSearch : public LocalSearch {
public:
    void start(Handler handler) override {
        MainQueue::shared().async([handler = std::move(handler)] { handler(std::nullopt, unreachable()); });
    }
    void cancel() override {}
};

class MachineCompleter : public SearchCompleter {
public:
    void setDelegate(std::weak_ptr<SearchCompleterDelegate> delegate) override { delegate_ = std::move(delegate); }
    void setResultTypes(unsigned) override {}
    void setRegion(const MapKit::Region&) override {}
    // Nothing is ever suggested here: the delegate hears an empty update.
    void setQueryFragment(const std::string&) override {
        // The delegate is captured as it stands at this call: one set afterwards does not hear
        // this update, and one that has gone by the time the task runs hears nothing.
        MainQueue::shared().async([delegate = delegate_] {
            if (auto live = delegate.lock()) live->completerDidUpdateResults();
        });
    }
    std::vector<MapKit::Completion> results() const override { return {}; }
    void cancel() override {}

private:
    std::weak_ptr<SearchCompleterDelegate> delegate_;
};

class MachineDirections : public Directions {
public:
    void calculateEta(Handler handler) override {
        MainQueue::shared().async([handler = std::move(handler)] { handler(std::nullopt, unreachable()); });
    }
    void cancel() override {}
};

}  // namespace

std::shared_ptr<MapService> MapService::current() {
    std::lock_guard guard(slotLock);
    return slot();
}

void MapService::setCurrent(std::shared_ptr<MapService> service) {
    // Null puts the machine's service back, so current() never returns null.
    if (!service) service = std::make_shared<MachineMapService>();
    std::lock_guard guard(slotLock);
    slot() = std::move(service);
}

MapKit::Region MapService::region(double latitude, double longitude, double northSouth, double eastWest) {
    // Arguments map in order: the centre's latitude and longitude, then the north-south and
    // east-west spans in metres.
    return MapKit::Region{latitude, longitude, northSouth, eastWest};
}

std::shared_ptr<LocalSearch> MachineMapService::makeLocalSearch(const MapKit::SearchRequest&) {
    return std::make_shared<MachineSearch>();
}

std::shared_ptr<SearchCompleter> MachineMapService::makeCompleter() { return std::make_shared<MachineCompleter>(); }

void MachineMapService::geocode(const GeocodeRequest&, GeocodeHandler handler) {
    MainQueue::shared().async([handler = std::move(handler)] {
        handler(std::nullopt, std::make_exception_ptr(MapKit::MapError(MapKit::MapError::Code::placemarkNotFound)));
    });
}

std::shared_ptr<Directions> MachineMapService::makeDirections(const MapKit::EtaRequest&) {
    return std::make_shared<MachineDirections>();
}

}  // namespace velmoran::platform
