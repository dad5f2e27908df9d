// The place finder's last source: the map service, asked near the right
// point, its results ranked and worded, ending in one place or a choice.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <unordered_map>

#include <unicode/measunit.h>
#include <unicode/numberformatter.h>
#include <unicode/unistr.h>

#include "Platform/Foundation/Strings.hpp"
#include "Platform/Runtime/Cancelled.hpp"
#include "VelmoranKit/Engine/EngineError.hpp"
#include "VelmoranKit/Engine/NameMatch.hpp"
#include "VelmoranKit/Engine/Sources.hpp"
#include "VelmoranKit/Find/Choosing.hpp"
#include "VelmoranKit/Find/PlaceFinder.hpp"
#include "VelmoranKit/Skills/Words.hpp"
#include "VelmoranKit/Text/Find.hpp"

namespace velmoran {

namespace {

// Metres; a place whose distance from another is under this counts as the same spot, for dedupe
// and for counting spots in `apart`.
constexpr double sameSpot = 60;     // metres: closer than this is one spot
// Search radius passed to every map query unless an area is named; only the area case changes it.
constexpr double wideRadius = 40000;
// Floor on the radius around a named area: a reach of 1000 gives max(1500, 3000) = 3000.
constexpr double leastAreaRadius = 3000;
// Scores come from `fits`; at or above this a result is marked certain and stops further search
// rounds.
constexpr int sure = 76;
constexpr int exact = 100;
// Only this exact score sets `anotherScript`, which can bar an exact match from being taken alone.
constexpr int otherScript = 20;

// One list of street suffixes shared by the three patterns below, so a street `onStreet` accepts
// is one `on` can find again in an address.
#define VELMORAN_STREET_TYPES "st|street|ave|avenue|blvd|boulevard|rd|road|way|dr|drive"
// Captures 2 to 30 characters, lazily, before an optional 's and a trailing head-office word:
// "foo's hq" gives "foo".
const Find::Pattern headOfficeAsked{
    R"(^(?i)(.{2,30}?)(?:'s)? ?(?:hq|h\.q\.|headquarters|head office|main office|campus|본사)$)"};
const Find::Pattern headOfficeName{R"((?i)\bheadquarters\b|\bhq\b|본사)"};
const Find::Pattern headquartersWord{"(?i)headquarters"};
// Group 1 is the venue, group 2 the street: "cafe on main street" gives "cafe" and "main street".
// The street is 1 to 3 words plus a suffix and may not start with words such as "the" or "my".
const Find::Pattern venueOnStreet{
    R"(^(?i)(.{2,30}?) on ((?!(?:the|my|your|our|his|her|their|a|an|this|that) )(?:[a-z0-9]+ ){1,3}(?:)"
    VELMORAN_STREET_TYPES R"())\.?$)"};
const Find::Pattern streetType{"(?i) (?:" VELMORAN_STREET_TYPES ")$"};
const Find::Pattern digit{"[0-9]"};

// All-blank input returns an empty view.
std::string_view trimSpacesAndTabs(std::string_view text) {
    const auto start = text.find_first_not_of(" \t");
    if (start == std::string_view::npos) return {};
    // Length runs from the first to the last non-blank character inclusive.
    return text.substr(start, text.find_last_not_of(" \t") - start + 1);
}

// The shortest decimal form that reads back as the same number.
std::string shortest(double value) {
    // `to_chars` without a format writes the shortest text that parses back to the same double.
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, result.ptr);
    // Adds ".0" only when there is no point, exponent or the "n" of inf/nan, so 12 becomes "12.0"
    // and 1e+20 stays as is.
    if (text.find_first_of(".en") == std::string::npos) text += ".0";
    return text;
}

// Both coordinates must be present and finite before a distance is worked out.
bool validPoint(const Place& place) {
    return place.latitude && place.longitude && std::isfinite(*place.latitude) && std::isfinite(*place.longitude);
}

}  // namespace

// Drops places outside the area, unnamed places and near-duplicates of a same-named place already
// kept, then keeps those `fits` scores above zero, best first. Returns copies.
std::vector<Place> PlaceFinder::ranked(const std::vector<Place>& places, std::string_view name,
                                       const std::optional<Area>& area) {
    std::vector<const Place*> kept;
    // Kept places by name, so that a long list of results stays one pass.
    std::unordered_map<std::string_view, std::vector<const Place*>> byName;
    for (const Place& place : places) {
        // Allows 1.3 times the reach plus 600: a reach of 1000 keeps places within 1900. Places
        // without a map point pass; a NaN distance fails the test and is dropped.
        if (area && place.isOnMap() &&
            !(area->middle.distance(*place.coordinate()) <= area->reach * 1.3 + 600))
            continue;
        if (place.name.empty()) continue;
        // Keys view the names inside `places`, which outlives the map.
        auto& sameName = byName[place.name];
        const bool duplicate = std::any_of(sameName.begin(), sameName.end(), [&](const Place* other) {
            // When either place lacks a map point, only an identical address makes it a duplicate.
            if (!other->isOnMap() || !place.isOnMap()) return other->address == place.address;
            return other->coordinate()->distance(*place.coordinate()) < sameSpot;
        });
        if (duplicate) continue;
        kept.push_back(&place);
        sameName.push_back(&place);
    }
    std::vector<std::pair<int, const Place*>> scored;
    for (const Place* place : kept)
        if (const int score = fits(*place, name); score > 0) scored.emplace_back(score, place);
    // Stable, so equal scores keep the service's order.
    std::stable_sort(scored.begin(), scored.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<Place> out;
    out.reserve(scored.size());
    for (const auto& [score, place] : scored) out.push_back(*place);
    return out;
}

// Counts distinct spots, each point joining the first earlier spot within `sameSpot`. Items with
// no map point are ignored, and the result is at least 1, so an empty list also counts as one
// spot.
std::size_t PlaceFinder::apart(const std::vector<FoundItem>& items) {
    std::vector<Coordinate> spots;
    for (const auto& item : items) {
        if (!item.place || !item.place->isOnMap()) continue;
        const Coordinate point = *item.place->coordinate();
        if (std::none_of(spots.begin(), spots.end(),
                         [&](const Coordinate& spot) { return spot.distance(point) < sameSpot; }))
            spots.push_back(point);
    }
    return std::max<std::size_t>(spots.size(), 1);
}

// The company named in a head-office request, or nothing when it is under two characters.
std::optional<std::string> PlaceFinder::headquartered(std::string_view words) {
    const auto g = Find::first(headOfficeAsked, trimSpacesAndTabs(words));
    if (!g || g->size() < 2 || !g->at(1)) return std::nullopt;
    const std::string company(trimSpacesAndTabs(*g->at(1)));
    if (platform::characterCount(company) < 2) return std::nullopt;
    return company;
}

// Keeps places whose name has a head-office word and whose plain name contains the plain company
// name.
std::vector<Place> PlaceFinder::heads(const std::vector<Place>& places, std::string_view company) {
    const std::string plainCompany = NameMatch::plain(company);
    std::vector<Place> out;
    for (const Place& place : places)
        if (Find::has(headOfficeName, place.name) &&
            NameMatch::plain(place.name).find(plainCompany) != std::string::npos)
            out.push_back(place);
    return out;
}

std::optional<PlaceFinder::OnStreet> PlaceFinder::onStreet(std::string_view words) {
    const auto g = Find::first(venueOnStreet, trimSpacesAndTabs(words));
    if (!g || g->size() < 3 || !g->at(1) || !g->at(2)) return std::nullopt;
    return OnStreet{*g->at(1), *g->at(2)};
}

// Strips the suffix from the user's street and then accepts any suffix in the address, so "main
// st" matches "Main Street".
bool PlaceFinder::on(std::string_view street, std::string_view address) {
    const std::string bare = Find::replace(streetType, street, "");
    // The street is the user's words: matched as written, whatever it holds.
    const std::string pattern =
        "(?i)\\b" + Find::escapedPattern(bare) + " (?:" VELMORAN_STREET_TYPES ")\\b";
    return Find::has(pattern, address);
}

// ICU formats for road use in the engine's locale, with 1 to 2 significant digits, and may switch
// unit by locale. If formatting fails it falls back to whole metres plus " m".
std::string PlaceFinder::metres(double metres) {
    using namespace icu::number;
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale(Words::locale().c_str());
    const auto formatted = NumberFormatter::withLocale(locale)
                               .unit(icu::MeasureUnit::getMeter())
                               .usage("road")
                               .unitWidth(UNUM_UNIT_WIDTH_SHORT)
                               .precision(Precision::minMaxSignificantDigits(1, 2))
                               .formatDouble(metres, status);
    icu::UnicodeString text = formatted.toString(status);
    if (U_FAILURE(status)) return std::to_string(static_cast<long long>(std::llround(metres))) + " m";
    std::string out;
    text.toUTF8String(out);
    return out;
}

// Empty when there is no origin or the place has no usable point; an unnamed origin (the user's
// own position) reads "away", a named one "from" its name.
std::string PlaceFinder::distance(const Place& to, const std::optional<Origin>& from) {
    if (!from || !validPoint(to)) return "";
    const std::string m = metres(from->point.distance(*to.coordinate()));
    if (from->name.empty()) return Words::filled("%@ away", {m});
    return Words::filled("%1$@ from %2$@", {m, from->name});
}

// Searches the map service near the best known point, gathers and ranks results over several
// rounds, then returns one place when the results single one out, else throws a choice. Service
// failures are silent unless `asked`.
PlaceFinder::Outcome PlaceFinder::map(std::string_view words, const std::vector<SavedPlace>& saved, bool asked,
                                      std::stop_token token) const {
    // Without a map tool, returns nothing before any step is shown.
    if (!tools.maps) return Outcome::nothing();
    MapSearch& maps = *tools.maps;
    emitStep("maps", "Looking on Apple Maps", RunStep::State::working);

    const std::string whole(words);
    // A named area takes priority: when one splits off, no "on street" form is tried, and the
    // query is the remaining words.
    const auto split = Area::split(whole);
    const std::optional<Area> area = split ? std::optional<Area>(split->area) : std::nullopt;
    const auto street = area ? std::nullopt : onStreet(whole);
    const std::string query = area ? split->rest : street ? street->name : whole;

    std::optional<Coordinate> savedPoint;
    {
        // Prefers the first work place, then the first home, then the first saved place; a kind
        // whose place has no coordinate falls through to the next.
        const auto firstOf = [&](SavedPlace::Kind kind) -> const SavedPlace* {
            for (const auto& s : saved)
                if (s.kind == kind) return &s;
            return nullptr;
        };
        if (const auto* work = firstOf(SavedPlace::Kind::work)) savedPoint = work->place.coordinate();
        if (!savedPoint)
            if (const auto* home = firstOf(SavedPlace::Kind::home)) savedPoint = home->place.coordinate();
        if (!savedPoint && !saved.empty()) savedPoint = saved.front().place.coordinate();
    }

    std::optional<Coordinate> near;
    double radius = wideRadius;
    bool nearIsUser = false;
    // Search centre, in order: the named area with a widened radius, the user's last known
    // position, the saved point, then the region's home area. Without any, `near` stays empty.
    if (area) {
        near = area->middle;
        radius = std::max(1.5 * area->reach, leastAreaRadius);
    } else if (const auto last = tools.place ? tools.place->lastKnown() : std::nullopt) {
        near = last;
        nearIsUser = true;
    } else if (savedPoint) {
        near = savedPoint;
    } else if (const auto home = Area::home(region ? std::optional<std::string_view>(*region) : std::nullopt)) {
        near = home->middle;
    }
    const auto ask = [&](const std::string& text, MapQuery::Kind kind) { return MapQuery(text, near, radius, kind); };
    // Sureness is judged against `query`, not the whole words.
    const auto holdsSure = [&](const std::vector<Place>& places) {
        return std::any_of(places.begin(), places.end(), [&](const Place& p) { return fits(p, query) >= sure; });
    };

    std::vector<Place> places;
    try {
        // A street request searches the whole words first; an area request tries the remaining
        // words, then the whole. A round holding a sure result ends the loop.
        std::vector<std::string> queries{street ? whole : query};
        if (area) queries.push_back(whole);
        for (const auto& q : queries) {
            places = ranked(maps.search(ask(q, MapQuery::Kind::places), token), query, area);
            if (holdsSure(places)) break;
        }
        // Completions are merged and re-ranked so duplicates across both lists collapse.
        if (!holdsSure(places)) {
            auto completed = ranked(maps.complete(ask(area ? query : whole, MapQuery::Kind::places), token), query, area);
            places.insert(places.end(), completed.begin(), completed.end());
            places = ranked(places, query, area);
        }
        // Last resort for words with digits: a general search whose results are kept only if they
        // have an address, unranked.
        if (places.empty() && !area && Find::has(digit, whole)) {
            for (auto& p : maps.search(ask(whole, MapQuery::Kind::anything), token))
                if (!p.address.empty()) places.push_back(std::move(p));
        }
        // When no result is a head office yet, searches again for "<company> headquarters", unless
        // the query already says it.
        if (const auto company = headquartered(query);
            company && heads(places, *company).empty() && !Find::has(headquartersWord, query)) {
            auto more = maps.search(ask(*company + " headquarters", MapQuery::Kind::places), token);
            places.insert(places.end(), more.begin(), more.end());
            places = ranked(places, query, area);
        }
    } catch (const platform::Cancelled&) {
        throw platform::Cancelled();
    } catch (const MapTrouble& trouble) {
        // A failure after a stop request counts as cancellation.
        if (token.stop_requested()) throw platform::Cancelled();
        // When the user didn't ask for the map directly, a failure returns nothing instead of an
        // error.
        if (!asked) return Outcome::nothing();
        emitStep("maps", "Looking on Apple Maps", RunStep::State::failed);
        throw EngineError::failed(Words::shown(trouble.kind == MapTrouble::Case::busy
                                                   ? "Apple Maps is being asked too much. Try again in a minute."
                                                   : "Apple Maps couldn't be reached. Check your connection and try again."));
    } catch (const std::exception&) {
        if (token.stop_requested()) throw platform::Cancelled();
        if (!asked) return Outcome::nothing();
        emitStep("maps", "Looking on Apple Maps", RunStep::State::failed);
        throw EngineError::failed(
            Words::shown("Apple Maps couldn't be reached. Check your connection and try again."));
    }
    emitStep("maps", "Looked on Apple Maps", RunStep::State::done);

    // Distances are measured from the user's position, or else from the saved point, named after
    // the saved place at that exact point when there is one. With a named area this can still be
    // the saved point.
    std::optional<Origin> origin;
    if (nearIsUser) {
        origin = Origin{*near, ""};
    } else if (savedPoint) {
        for (const auto& s : saved)
            if (s.place.latitude == savedPoint->latitude && s.place.longitude == savedPoint->longitude) {
                origin = Origin{*savedPoint, s.name};
                break;
            }
        if (!origin) origin = Origin{*savedPoint, ""};
    }

    struct Scored {
        FoundItem item;
        int score;
    };
    std::vector<Scored> scored;
    std::vector<FoundItem> items;
    for (const Place& place : places) {
        // Id from name and coordinates; a missing coordinate becomes 0.0.
        const std::string id = place.name + "|" + shortest(place.latitude.value_or(0.0)) + "|" +
                               shortest(place.longitude.value_or(0.0));
        FoundItem found = item(place, id, "maps", place.name, place.address, distance(place, origin));
        const int score = fits(place, query);
        found.isCertain = score >= sure;
        scored.push_back({found, score});
        items.push_back(std::move(found));
    }
    if (items.empty()) return Outcome::nothing();

    const auto take = [&](const FoundItem& found) { return Outcome::of(local(found, token)); };
    // For a head-office request, takes the head-office results if they sit at one spot; if none
    // exist, results whose name starts with the company.
    if (const auto company = headquartered(query)) {
        std::vector<FoundItem> hq;
        for (const auto& found : items)
            if (found.place && heads({*found.place}, *company).size() == 1) hq.push_back(found);
        if (!hq.empty() && apart(hq) == 1) return take(hq.front());
        if (hq.empty()) {
            const std::string plainCompany = NameMatch::plain(*company);
            std::vector<FoundItem> named;
            for (const auto& found : items)
                if (found.place && NameMatch::plain(found.place->name).rfind(plainCompany, 0) == 0)
                    named.push_back(found);
            if (!named.empty() && apart(named) == 1) return take(named.front());
        }
    }
    // For a street request, takes sure results whose address lies on that street if they sit at
    // one spot.
    if (street) {
        std::vector<FoundItem> onIt;
        for (const auto& s : scored)
            if (s.score >= sure && s.item.place && on(street->street, s.item.place->address)) onIt.push_back(s.item);
        if (!onIt.empty() && apart(onIt) == 1) return take(onIt.front());
    }
    std::vector<FoundItem> certain;
    std::vector<FoundItem> exactItems;
    bool anotherScript = false;
    for (const auto& s : scored) {
        if (s.score == otherScript) anotherScript = true;
        if (s.score < sure) continue;
        certain.push_back(s.item);
        if (s.score == exact) exactItems.push_back(s.item);
    }
    // An exact match is not taken alone when its country differs from the region and some result
    // scored `otherScript`.
    const bool barred = !exactItems.empty() && exactItems.front().place->country != region && anotherScript;
    if (!exactItems.empty() && apart(exactItems) == 1 && !barred) return take(exactItems.front());
    // Any sure result is taken when all results sit at one spot.
    if (!certain.empty() && apart(items) == 1) return take(certain.front());
    // Otherwise the user chooses among every result; the question differs when none is sure.
    throw Choosing("place", Words::shown(certain.empty() ? "Is it one of these?" : "Which one?"), std::move(items),
                   MapLinkRules::search(links, words));
}

}  // namespace velmoran
