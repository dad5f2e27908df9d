#pragma once
// Places for a caller that wants them without the whole place finder: a few
// words searched on the map around the right centre, and where the device is.
#include <stop_token>
#include <string_view>
#include <vector>

#include "VelmoranKit/Find/Place.hpp"
#include "VelmoranKit/Find/SavedPlace.hpp"

namespace velmoran {

class MapSearch;

namespace PlaceLookup {

// Searched around a named area, else the first saved home or work place,
// else the middle of the user's country; the map search's errors pass on.
std::vector<Place> search(std::string_view words, const std::vector<SavedPlace>& saved, MapSearch& maps,
                          std::stop_token token = {});
// The device's current place; missing access and the like pass on.
Place here(std::stop_token token = {});

}  // namespace PlaceLookup
}  // namespace velmoran
