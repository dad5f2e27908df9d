#pragma once
// A short request for one thing about a place: the place words, what is
// wanted of the place, and whether the words surely name one.
#include <optional>
#include <string>
#include <string_view>

namespace velmoran {

struct PlaceAsk {
    enum class Want { whole, address, link, phone };

    std::string words;  // empty: the place the user saw last
    Want want = Want::whole;
    bool isPlain = false;

    friend bool operator==(const PlaceAsk&, const PlaceAsk&) = default;
};

std::string_view rawValue(PlaceAsk::Want want);
std::optional<PlaceAsk::Want> fromPlaceWantRaw(std::string_view raw);

}  // namespace velmoran
