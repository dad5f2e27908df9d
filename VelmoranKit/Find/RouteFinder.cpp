/*
 * Answers a travel-time question with one found item. reads turns a draft into a FindAsk when
 * RouteAsk recognises it; find then takes the user's position, the destination and the way there,
 * and writes them as a sentence, a brief line and an Apple Maps directions link. The destination
 * is taken first from the saved places by name and only then from a map search near the user. Each
 * of the four sources may be null, and each absence becomes its own error at the step that needs
 * it; every error leaves find through PublicTrouble::refused, naming the maps app.
 */
#include "VelmoranKit/Find/RouteFinder.hpp"

#include <cmath>
#include <charconv>

#include "Platform/Foundation/Locale.hpp"
#include "VelmoranKit/Apps/AppCatalog.hpp"
#include "VelmoranKit/Doing/AskedDraft.hpp"
#include "VelmoranKit/Engine/EngineError.hpp"
#include "VelmoranKit/Engine/RunRequest.hpp"
#include "VelmoranKit/Engine/AccessNeeded.hpp"
#include "VelmoranKit/Find/MapLinks.hpp"
#include "VelmoranKit/Find/PublicNet.hpp"
#include "VelmoranKit/Find/SavedPlace.hpp"
#include "VelmoranKit/Skills/Words.hpp"
#include "VelmoranKit/Text/Say.hpp"

namespace velmoran {

namespace {

constexpr double searchRadius = 80000;  // metres
constexpr double metresPerMile = 1609.344;

struct Mode {
    std::string_view word;
    std::string_view directions;
    std::string_view english;
    std::string_view korean;
};

// Function-local statics, so the returned string_views stay valid; any value other than foot or
// transit gets the car phrases.
const Mode& mode(Travel travel) {
    static const Mode car{"car", "driving", "by car", "차로"};
    static const Mode foot{"foot", "walking", "on foot", "걸어서"};
    static const Mode transit{"transit", "transit", "by transit", "대중교통으로"};
    switch (travel) {
        case Travel::foot: return foot;
        case Travel::transit: return transit;
        case Travel::car: break;
    }
    return car;
}


// Miles only for English under a US measurement locale; one decimal below 10 units, none from 10
// up: 8,460 m gives "8.5 km", 23,700 m gives "24 km".
std::string distance(double metres, bool korean) {
    const bool miles = !korean && platform::Locale{platform::Calendar::current().locale}.measurementSystem() ==
                                      platform::Locale::Measurement::us;
    const double amount = miles ? metres / metresPerMile : metres / 1000;
    // Written without the C locale's say, always with a full stop.
    char buffer[64];
    const auto [end, error] =
        std::to_chars(buffer, buffer + sizeof buffer, amount, std::chars_format::fixed, amount < 10 ? 1 : 0);
    // A number too long for the buffer gives an empty string, which say reads as no distance.
    if (error != std::errc{}) return "";
    return std::string(buffer, end) + (miles ? " mi" : " km");
}

}  // namespace

RouteFinder::RouteFinder(std::shared_ptr<PlaceSource> place, std::shared_ptr<SavedPlaces> saved,
                         std::shared_ptr<MapSearch> maps, std::shared_ptr<WaySource> ways)
    : place_(std::move(place)), saved_(std::move(saved)), maps_(std::move(maps)), ways_(std::move(ways)) {}

std::optional<FindAsk> RouteFinder::reads(const AskedDraft& draft) const {
    const auto read = RouteAsk::read(draft.text);
    if (!read) return std::nullopt;
    FindAsk ask;
    ask.app = app();
    ask.words = read->to;
    ask.want = FindAsk::Want::item;
    // The draft is kept so find can read the way of travelling from the whole question again.
    ask.draft = draft.text;
    ask.language = draft.language;
    return ask;
}

std::vector<FoundItem> RouteFinder::find(const FindAsk& ask, platform::Date, std::stop_token token) {
    try {
        const Travel travel = RouteAsk::travelIn(ask.draft);
        const bool korean = ask.language == "ko";
        // AccessNeeded passes through refused unchanged, so the run can ask for location access.
        if (!place_) throw AccessNeeded("location");
        const auto here = place_->here(token).coordinate();
        if (!here) throw EngineError::refused("This iPhone doesn't know where it is just now.");
        const Place to = destination(ask.words, *here, token);
        const auto there = to.coordinate();
        if (!there) throw EngineError::refused("That place has no point on the map.");
        if (!ways_) throw MapTrouble(MapTrouble::Case::unreachable);
        const Way way = ways_->way(*here, *there, travel, token);
        // A place with no name falls back to the words the user gave.
        const std::string name = to.name.empty() ? ask.words : to.name;
        const auto calendar = RunRequest::newCalendar();
        const std::string sentence = say(way, name, travel, korean, calendar);
        // The same way is said twice, with the name for the whole form and without it for the
        // brief text.
        const std::string brief = say(way, std::nullopt, travel, korean, calendar);
        const auto directions = link(*there, std::nullopt, travel);
        std::vector<FoundItem::Form> forms{FoundItem::Form(FoundItem::Form::Kind::whole, sentence),
                                           FoundItem::Form(FoundItem::Form::Kind::text, brief)};
        if (directions) forms.emplace_back(FoundItem::Form::Kind::link, *directions);
        // The id joins the point and the travel word, as way/<latitude>,<longitude>/foot, so the
        // same place by another way is another item.
        FoundItem item("way/" + Coordinate::idText(there->latitude) + "," + Coordinate::idText(there->longitude) + "/" +
                           std::string(mode(travel).word),
                       app(), name, to.address, brief, directions, std::nullopt, std::nullopt, to, std::move(forms),
                       true);
        return {std::move(item)};
    } catch (...) {
        std::rethrow_exception(PublicTrouble::refused(std::current_exception(), AppCatalog::info("maps").name));
    }
}

Place RouteFinder::destination(const std::string& words, const Coordinate& near, std::stop_token token) const {
    const auto saved = saved_ ? saved_->all() : std::vector<SavedPlace>{};
    if (const auto called = SavedPlace::called(words, saved)) return called->place;
    // When SavedPlace::kindOf gives a kind for words no saved place is called by, PlaceNeeded is
    // thrown, a question the run can ask, and the map is not searched.
    if (SavedPlace::kindOf(words)) throw PlaceNeeded(words);
    if (!maps_) throw EngineError::refused("Velmoran can't look up places on this iPhone.");
    auto found = maps_->search(MapQuery(words, near, searchRadius, MapQuery::Kind::anything), token);
    if (found.empty())
        throw EngineError::refused(Words::filled("Apple Maps has no “%@”.", {FoundItem::line(words, 40)}));
    return std::move(found.front());
}

std::string RouteFinder::say(const Way& way, const std::optional<std::string>& to, Travel travel, bool korean,
                             const platform::Calendar& calendar) {
    // A non-finite or non-positive time counts as zero, and every time shows as at least 1 min;
    // the 1e12 cap keeps the cast in range.
    const double seconds = std::isfinite(way.seconds) && way.seconds > 0 ? way.seconds : 0;
    const long long minutes = std::max(1LL, static_cast<long long>(std::round(std::min(seconds, 1e12) / 60)));
    std::string duration;
    // 5,430 s rounds to 91 min, giving "1 hr 31 min"; exactly 120 min gives "2 hr".
    if (minutes > 59) {
        const long long hours = minutes / 60, rest = minutes % 60;
        duration = std::to_string(hours) + (korean ? "시간" : " hr");
        if (rest != 0) duration += " " + std::to_string(rest) + (korean ? "분" : " min");
    } else {
        duration = std::to_string(minutes) + (korean ? "분" : " min");
    }
    const auto& phrase = mode(travel);
    std::optional<std::string> far;
    if (way.metres && std::isfinite(*way.metres) && *way.metres > 0) {
        if (auto written = distance(*way.metres, korean); !written.empty()) far = std::move(written);
    }
    std::optional<std::string> when;
    if (way.arrival) when = Say::time(*way.arrival, korean, calendar);

    // E.g. "강남역까지 대중교통으로 약 25분 (8.5 km)", then the arrival when known.
    if (korean) {
        std::string out;
        if (to) out += *to + "까지 ";
        out += std::string(phrase.korean) + " 약 " + duration;
        if (far) out += " (" + *far + ")";
        if (when) out += ", " + *when + "쯤 도착";
        return out;
    }
    // E.g. "About 25 min by transit to Gangnam Station (8.5 km)."
    std::string out = "About " + duration + " " + std::string(phrase.english);
    if (to) out += " to " + *to;
    if (far) out += " (" + *far + ")";
    return out + (when ? ", there around " + *when + "." : ".");
}

std::optional<std::string> RouteFinder::link(const Coordinate& to, const std::optional<std::string>&, Travel travel) {
    // A non-finite coordinate gives no link; the mode word is driving, walking or transit.
    if (!std::isfinite(to.latitude) || !std::isfinite(to.longitude)) return std::nullopt;
    return "https://maps.apple.com/directions?destination=" + MapLinkRules::number(to.latitude) + "," +
           MapLinkRules::number(to.longitude) + "&mode=" + std::string(mode(travel).directions);
}

}  // namespace velmoran
