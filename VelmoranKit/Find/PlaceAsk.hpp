#pragma once
// A short request for one thing about a place: the place words, what is
// wanted of the place, and whether the words surely name one.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "VelmoranKit/Find/FoundItem.hpp"
#include "VelmoranKit/Find/SavedPlace.hpp"

namespace velmoran {

struct PlaceAsk {
    enum class Want { whole, address, link, phone };

    std::string words;  // empty: the place the user saw last
    Want want = Want::whole;
    bool isPlain = false;

    friend bool operator==(const PlaceAsk&, const PlaceAsk&) = default;

    // The place ask a short request makes, or nothing. `recent` is the item
    // the user saw last, which "that place" points at.
    static std::optional<PlaceAsk> read(std::string_view text, const std::vector<SavedPlace>& saved,
                                        const std::optional<FoundItem>& recent = std::nullopt);
    static std::optional<PlaceAsk> korean(std::string_view text, const std::vector<SavedPlace>& saved,
                                          const std::optional<FoundItem>& recent);
    static std::optional<PlaceAsk> english(std::string_view text, const std::vector<SavedPlace>& saved,
                                           const std::optional<FoundItem>& recent);
    // Japanese, Chinese, Spanish, French, German and Vietnamese asks.
    static std::optional<PlaceAsk> others(std::string_view text, const std::vector<SavedPlace>& saved);
    // An ask for words already cut out of a request.
    static std::optional<PlaceAsk> named(std::string_view words, Want want, const std::vector<SavedPlace>& saved);
    // Whether the words plainly name a place.
    static bool isPlainly(std::string_view words);
    // The prepared text when a whole short text is nothing but a place's name.
    static std::optional<std::string> bare(std::string_view text);
    // What the field words of an ask want.
    static Want wantOf(std::string_view field);
    // Whether Korean place words can be a place's own name.
    static bool isName(std::string_view words);
};

std::string_view rawValue(PlaceAsk::Want want);
std::optional<PlaceAsk::Want> fromPlaceWantRaw(std::string_view raw);

}  // namespace velmoran
