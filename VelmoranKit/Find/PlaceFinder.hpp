#pragma once
// What one place look-up works with: the run's sources, its moment and
// calendar, the user's earlier picks and the item just shown, the map service
// whose links are made, and where progress steps go. Also the shared rules of
// a found place: its insertable forms in the order a question wants them, a
// name with its address, and how well a place's name fits the words.
#include <functional>
#include <map>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/Calendar.hpp"
#include "Platform/Foundation/Date.hpp"
#include "VelmoranKit/Engine/RunEvent.hpp"
#include "VelmoranKit/Engine/Tools.hpp"
#include "VelmoranKit/Find/FoundItem.hpp"
#include "VelmoranKit/Find/MapLinks.hpp"
#include "VelmoranKit/Find/PlaceAsk.hpp"

namespace velmoran {

struct PlaceFinder {
    // A found item holding the place, or nothing.
    struct Outcome {
        std::optional<FoundItem> found;

        static Outcome nothing() { return Outcome{}; }
        static Outcome of(FoundItem item) { return Outcome{std::move(item)}; }
        bool isNothing() const { return !found.has_value(); }

        friend bool operator==(const Outcome&, const Outcome&) = default;
    };

    ToolBox tools;
    platform::Date now;
    platform::Calendar calendar;
    std::map<std::string, FoundItem> picked;  // "place": a place picked earlier
    std::optional<FoundItem> recent;
    MapLinks links = MapLinks::apple;
    std::optional<std::string> region;  // the map search's region code
    std::function<void(const RunEvent&)> emit;

    PlaceFinder(ToolBox tools, platform::Date now, platform::Calendar calendar,
                std::map<std::string, FoundItem> picked, std::optional<FoundItem> recent, MapLinks links,
                std::function<void(const RunEvent&)> emit, std::optional<std::string> region = currentRegion());

    // The item that stands for "none of these places": id "none", app "maps".
    static const FoundItem& none();
    // The current locale's region code, or nothing.
    static std::optional<std::string> currentRegion();

    // The place the words name. `asked`: the user asked for this place, so a
    // missing source or a failed look-up is an error rather than nothing.
    Outcome find(std::string_view words, bool asked, std::stop_token token = {}) const;

    // The forms of a found place to offer, ordered for `want`; empty when the
    // wanted kind is missing (never for `whole`).
    static std::vector<FoundItem::Form> forms(const FoundItem& item, PlaceAsk::Want want, std::string_view language,
                                              MapLinks links);
    // "Name (address)" in Korean, Japanese and Chinese, "Name, address" otherwise.
    static std::string named(std::string_view name, std::string_view address, std::string_view language);
    // 0 to 100: how well the place's name fits the words.
    static int fits(const Place& place, std::string_view words);
};

}  // namespace velmoran
