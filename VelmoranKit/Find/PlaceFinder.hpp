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
#include "VelmoranKit/Find/Area.hpp"
#include "VelmoranKit/Find/FoundItem.hpp"
#include "VelmoranKit/Find/MapLinks.hpp"
#include "VelmoranKit/Find/PlaceAsk.hpp"
#include "VelmoranKit/Find/SavedPlace.hpp"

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

    // Sends a progress step of the look-up, its title in the interface language.
    void emitStep(std::string_view id, std::string_view title, RunStep::State state) const;

    // The item that stands for "none of these places": id "none", app "maps".
    static const FoundItem& none();
    // The current locale's region code, or nothing.
    static std::optional<std::string> currentRegion();

    // The place the words name. `asked`: the user asked for this place, so a
    // missing source or a failed look-up is an error rather than nothing.
    Outcome find(std::string_view words, bool asked, std::stop_token token = {}) const;

    // A person whose place the words ask for: the name variants to look up,
    // and "home" or "work" when the words say which.
    struct Person {
        std::vector<std::string> names;
        std::optional<std::string> kind;
        friend bool operator==(const Person&, const Person&) = default;
    };
    static std::optional<Person> person(std::string_view words);

    // The sources of `find`. Nothing from `contact` or `event` means the
    // source does not apply and the look-up goes on.
    Outcome here(bool asked, std::stop_token token = {}) const;
    std::optional<Outcome> contact(const Person& person, bool asked, std::stop_token token = {}) const;
    std::optional<Outcome> event(std::string_view words, bool asked, std::stop_token token = {}) const;
    // The last source: the map service, near the right point, ranked. Ends in
    // one place, nothing, or a thrown Choosing.
    Outcome map(std::string_view words, const std::vector<SavedPlace>& saved, bool asked,
                std::stop_token token = {}) const;

    // A found item for a place, its link in `links`.
    FoundItem item(const Place& place, std::string id, std::string app, std::string_view title,
                   std::string_view subtitle, std::string_view detail) const;
    // A picked map item with its address in its own country's language.
    FoundItem local(const FoundItem& found, std::stop_token token = {}) const;

    // Map results worth showing for the words, best first.
    static std::vector<Place> ranked(const std::vector<Place>& places, std::string_view name,
                                     const std::optional<Area>& area);
    // How many distinct spots (60 m apart) the items' places cover; at least 1.
    static std::size_t apart(const std::vector<FoundItem>& items);
    // The company whose head office the words ask for ("Acme HQ").
    static std::optional<std::string> headquartered(std::string_view words);
    static std::vector<Place> heads(const std::vector<Place>& places, std::string_view company);
    struct OnStreet {
        std::string name;
        std::string street;
        friend bool operator==(const OnStreet&, const OnStreet&) = default;
    };
    // "Blue Kettle on Main Street": the venue and the street.
    static std::optional<OnStreet> onStreet(std::string_view words);
    // Whether the address lies on the street (any street-type word).
    static bool on(std::string_view street, std::string_view address);
    // Where distances are measured from: a point and its name (empty for the
    // user's own position).
    struct Origin {
        Coordinate point;
        std::string name;
    };
    // "350 m away", "1.2 km from Home"; empty without an origin or coordinates.
    static std::string distance(const Place& to, const std::optional<Origin>& from);
    // A road distance in the interface locale's units ("1,100 ft", "1.2 km").
    static std::string metres(double metres);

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
