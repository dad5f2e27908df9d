#pragma once
// The device's map service: a local search for natural-language queries, a
// search completer that suggests places for a name as typed, a geocoder that
// finds map items for an address, and a travel-time estimate between two
// points. Reports come to completion handlers and delegates on the main
// queue.
//
// No map backend exists on this machine: its service (the default) fails
// every search and estimate as unreachable, completes nothing and geocodes
// nothing, and sends nothing anywhere. The scripted service
// (Platform/Simulation) answers per query and records what it was asked.
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Platform/Foundation/Date.hpp"

namespace velmoran::platform {

namespace MapKit {

struct MapItem {
    std::optional<std::string> name;
    double latitude = 0;
    double longitude = 0;
    std::optional<std::string> fullAddress;
    std::optional<std::string> regionCode;  // of the item's address, such as "KR"
    std::optional<std::string> phone;
    std::optional<std::string> url;
};

// A rectangle around a centre, its sides in metres.
struct Region {
    double latitude = 0;
    double longitude = 0;
    double northSouthMetres = 0;
    double eastWestMetres = 0;
    friend bool operator==(const Region&, const Region&) = default;
};

// What a local search or completer looks for (a bit set).
enum ResultTypes : unsigned { address = 1, pointOfInterest = 2 };

// One suggestion of the completer.
struct Completion {
    std::string title;
    std::string subtitle;
};

struct SearchRequest {
    std::string query;
    unsigned resultTypes = address | pointOfInterest;
    std::optional<Region> region;
    // A request made from a suggestion looks that suggestion up.
    std::optional<Completion> completion;
};

struct MapError : std::runtime_error {
    enum class Code { unknown, serverFailure, loadingThrottled, placemarkNotFound, directionsNotFound };
    Code code;
    explicit MapError(Code code);
};

enum class TransportType { automobile, walking, transit };

struct EtaRequest {
    double fromLatitude = 0, fromLongitude = 0;
    double toLatitude = 0, toLongitude = 0;
    TransportType transport = TransportType::automobile;
    Date departure;
};

struct Eta {
    double expectedTravelTime = 0;  // seconds
    double distance = 0;            // metres
    Date expectedArrival;
};

}  // namespace MapKit

// One run of a request. The handler is called at most once, on the main
// queue: with items, or with an error (a MapKit::MapError or another).
class LocalSearch {
public:
    using Handler = std::function<void(std::optional<std::vector<MapKit::MapItem>>, std::exception_ptr)>;
    virtual ~LocalSearch() = default;
    virtual void start(Handler handler) = 0;
    virtual void cancel() = 0;
};

class SearchCompleterDelegate {
public:
    virtual ~SearchCompleterDelegate() = default;
    virtual void completerDidUpdateResults() = 0;
    virtual void completerDidFail(std::exception_ptr error) = 0;
};

// Suggestions for a query fragment; setting the fragment starts it, and the
// delegate (held weakly) hears on the main queue, or never.
class SearchCompleter {
public:
    virtual ~SearchCompleter() = default;
    virtual void setDelegate(std::weak_ptr<SearchCompleterDelegate> delegate) = 0;
    virtual void setResultTypes(unsigned types) = 0;
    virtual void setRegion(const MapKit::Region& region) = 0;
    virtual void setQueryFragment(const std::string& fragment) = 0;
    virtual std::vector<MapKit::Completion> results() const = 0;
    virtual void cancel() = 0;
};

// One travel-time estimate; the handler is called at most once, on the main
// queue.
class Directions {
public:
    using Handler = std::function<void(std::optional<MapKit::Eta>, std::exception_ptr)>;
    virtual ~Directions() = default;
    virtual void calculateEta(Handler handler) = 0;
    virtual void cancel() = 0;
};

struct GeocodeRequest {
    std::string address;
    std::string preferredLocale;
    std::optional<MapKit::Region> region;
};

class MapService {
public:
    using GeocodeHandler = LocalSearch::Handler;
    virtual ~MapService() = default;
    virtual std::shared_ptr<LocalSearch> makeLocalSearch(const MapKit::SearchRequest& request) = 0;
    virtual std::shared_ptr<SearchCompleter> makeCompleter() = 0;
    // The handler hears the items found for the address on the main queue.
    virtual void geocode(const GeocodeRequest& request, GeocodeHandler handler) = 0;
    virtual std::shared_ptr<Directions> makeDirections(const MapKit::EtaRequest& request) = 0;

    // The process's service: this machine's unless a test put another in place.
    static std::shared_ptr<MapService> current();
    static void setCurrent(std::shared_ptr<MapService> service);

    // The region centred on a point, `northSouth` by `eastWest` metres.
    static MapKit::Region region(double latitude, double longitude, double northSouth, double eastWest);
};

class MachineMapService : public MapService {
public:
    std::shared_ptr<LocalSearch> makeLocalSearch(const MapKit::SearchRequest& request) override;
    std::shared_ptr<SearchCompleter> makeCompleter() override;
    void geocode(const GeocodeRequest& request, GeocodeHandler handler) override;
    std::shared_ptr<Directions> makeDirections(const MapKit::EtaRequest& request) override;
};

}  // namespace velmoran::platform
