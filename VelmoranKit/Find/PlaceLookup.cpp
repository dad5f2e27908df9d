/*
 * Searches the map for a few words around a centre and radius picked from the words, the saved
 * places or the country, and reads the device's position. The area named in the words comes first,
 * then the first saved home or work place, then the middle of the current region. Up to three
 * queries run in order, and the first one with results is returned.
 */
#include "VelmoranKit/Find/PlaceLookup.hpp"

#include <algorithm>

#include "VelmoranKit/Engine/Sources.hpp"
#include "VelmoranKit/Find/Area.hpp"
#include "VelmoranKit/Find/CoreLocationPlace.hpp"
#include "VelmoranKit/Find/PlaceFinder.hpp"

namespace velmoran::PlaceLookup {

std::vector<Place> search(std::string_view words, const std::vector<SavedPlace>& saved, MapSearch& maps,
                          std::stop_token token) {
    const std::string whole(words);
    const auto split = Area::split(whole);
    std::string query = whole;
    std::optional<Coordinate> centre;
    // 40 km when the words name no area.
    double radius = 40000;
    if (split) {
        query = split->rest;
        centre = split->area.middle;
        // 1.5 times the area's reach, but at least 3 km: a reach of 1,000 gives 3,000, and a reach
        // of 10,000 gives 15,000.
        radius = std::max(1.5 * split->area.reach, 3000.0);
    } else {
        // The first home or work place in saved order; if it has no coordinate, the region's
        // middle is used.
        const auto first = std::find_if(saved.begin(), saved.end(), [](const SavedPlace& s) {
            return s.kind == SavedPlace::Kind::work || s.kind == SavedPlace::Kind::home;
        });
        if (first != saved.end()) centre = first->place.coordinate();
        if (!centre) {
            const auto region = PlaceFinder::currentRegion();
            if (const auto home = Area::home(region ? std::optional<std::string_view>(*region) : std::nullopt))
                centre = home->middle;
        }
    }
    // First the words without the area, then, only when an area was split off, the whole words,
    // and last a completion limited to places.
    if (auto found = maps.search(MapQuery(query, centre, radius, MapQuery::Kind::anything), token); !found.empty())
        return found;
    if (split)
        if (auto found = maps.search(MapQuery(whole, centre, radius, MapQuery::Kind::anything), token); !found.empty())
            return found;
    return maps.complete(MapQuery(query, centre, radius, MapQuery::Kind::places), token);
}

Place here(std::stop_token token) {
    // A fresh location source is made on each call.
    CoreLocationPlace source;
    return source.here(token);
}

}  // namespace velmoran::PlaceLookup
