#pragma once
// The place a longer message names in passing ("내일 강남역에서 보자",
// "dinner at Blue Bottle Seongsu"), or one of the user's saved places named
// anywhere in it: the words as they stand and where they stand.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "VelmoranKit/Find/SavedPlace.hpp"
#include "VelmoranKit/Text/Find.hpp"

namespace velmoran {

struct PlaceMention {
    std::string words;
    Find::Range range;  // UTF-16 units of the message

    friend bool operator==(const PlaceMention&, const PlaceMention&) = default;

    static std::optional<PlaceMention> find(std::string_view message, const std::vector<SavedPlace>& saved);
};

}  // namespace velmoran
