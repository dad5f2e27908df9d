#pragma once
// A map service held in memory, for tests: searches answer per query (a
// request made from a suggestion answers under the suggestion's title), or
// find the places the map holds by the words of their names; they fail,
// throttle or stay silent until cancelled; reports come late on the
// injected clock when asked. It records every request it was given.
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Device/MapService.hpp"
#include "Platform/Runtime/Clock.hpp"

namespace velmoran::platform {

class ScriptedMapService : public MapService, public std::enable_shared_from_this<ScriptedMapService> {
public:
    explicit ScriptedMapService(std::shared_ptr<Clock> clock = Clock::system()) : clock_(std::move(clock)) {}

    // Searches for `query` find these items, whatever the map holds.
    void answer(const std::string& query, std::vector<MapKit::MapItem> items);
    // A place on the map (a chain's cafés share a name). A search with no
    // answer set for its query finds, as a map's search does, the places whose
    // names hold every word of the query, in any case and with or without
    // accents: those named exactly so first, then the others as they were put.
    void hold(MapKit::MapItem item);
    // Searches after the first `after` ones fail with `error`.
    void fail(std::exception_ptr error, int after = 0);
    // Searches report nothing at all.
    void silent(bool on = true);
    // Every report (search, completer, geocoder, estimate) comes this late.
    void delay(Clock::Duration late);

    // The completer's suggestions for a fragment (other fragments: none).
    void suggest(const std::string& fragment, std::vector<MapKit::Completion> completions);
    void completerFails();
    void completerSilent();

    void geocoded(const std::string& address, std::vector<MapKit::MapItem> items);

    // Estimates by this transport answer `eta`; others find no directions.
    void eta(MapKit::TransportType transport, MapKit::Eta eta);
    void etaFails(std::exception_ptr error);
    // Estimates report nothing until cancelled.
    void etaSilent();

    std::vector<MapKit::SearchRequest> searches() const;
    std::vector<std::string> fragments() const;
    std::vector<GeocodeRequest> geocodes() const;
    std::vector<MapKit::EtaRequest> estimates() const;
    int cancels() const;

    std::shared_ptr<LocalSearch> makeLocalSearch(const MapKit::SearchRequest& request) override;
    std::shared_ptr<SearchCompleter> makeCompleter() override;
    void geocode(const GeocodeRequest& request, GeocodeHandler handler) override;
    std::shared_ptr<Directions> makeDirections(const MapKit::EtaRequest& request) override;

    // Runs `report` on the main queue, after the scripted delay.
    void report(std::function<void()> report);
    void cancelled();

private:
    friend class ScriptedSearch;
    friend class ScriptedCompleter;
    friend class ScriptedDirections;
    enum class Completer { answers, fails, silent };

    // The held places a query finds; called with the lock held.
    std::vector<MapKit::MapItem> named(const std::string& query) const;

    std::shared_ptr<Clock> clock_;
    mutable std::mutex lock_;
    std::map<std::string, std::vector<MapKit::MapItem>> answers_;
    std::vector<MapKit::MapItem> held_;
    std::exception_ptr error_;
    int failAfter_ = 0;
    bool silent_ = false;
    Clock::Duration delay_{0};
    std::map<std::string, std::vector<MapKit::Completion>> suggestions_;
    Completer completer_ = Completer::answers;
    std::map<std::string, std::vector<MapKit::MapItem>> geocoded_;
    std::map<MapKit::TransportType, MapKit::Eta> etas_;
    std::exception_ptr etaError_;
    bool etaSilent_ = false;
    std::vector<MapKit::SearchRequest> searches_;
    std::vector<std::string> fragments_;
    std::vector<GeocodeRequest> geocodes_;
    std::vector<MapKit::EtaRequest> estimates_;
    int cancels_ = 0;
    std::vector<std::shared_ptr<Clock::Timer>> timers_;
};

}  // namespace velmoran::platform
