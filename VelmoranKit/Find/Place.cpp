/*
 * Maps place origins to and from their stored strings, encodes places as JSON objects and hashes
 * them field by field. Encoding leaves out absent optionals, and decoding reads a missing or null
 * key as absent. The hash mixes a marker that tells an absent field from any present value, so
 * places that compare equal hash alike.
 */
#include "VelmoranKit/Find/Place.hpp"

#include <array>
#include <functional>

#include "Platform/Foundation/Json.hpp"

namespace velmoran {

namespace {

// Indexed by the Origin value, so this order must stay the enum's order: saved, contact, event,
// maps, here.
constexpr std::array<std::string_view, 5> origins{"saved", "contact", "event", "maps", "here"};

// Folds one value into the seed with a fixed constant and two shifts of the seed, so the order
// fields are mixed in changes the result.
void mix(std::size_t& seed, std::size_t value) {
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

template <typename T>
void mixOptional(std::size_t& seed, const std::optional<T>& value) {
    // An absent value is a marker of its own, apart from any present one.
    mix(seed, value ? 1 : 0);
    if (value) mix(seed, std::hash<T>{}(*value));
}

template <typename T>
void readOptional(const nlohmann::json& json, const char* key, std::optional<T>& out) {
    // Reset first, so a missing or null key leaves the field absent rather than keeping an earlier
    // value.
    out.reset();
    const auto found = json.find(key);
    if (found == json.end() || found->is_null()) return;
    out = found->get<T>();
}

}  // namespace

// Casts the enum to an index into origins, so each Origin needs its entry there.
std::string_view rawValue(Place::Origin origin) { return origins[static_cast<std::size_t>(origin)]; }

// A linear search over the five strings; an unknown string gives none, which from_json turns into
// a JSON error.
std::optional<Place::Origin> fromOriginRaw(std::string_view raw) {
    for (std::size_t i = 0; i < origins.size(); ++i)
        if (origins[i] == raw) return static_cast<Place::Origin>(i);
    return std::nullopt;
}

void to_json(nlohmann::json& json, const Place& place) {
    json = nlohmann::json::object();
    json["name"] = place.name;
    json["address"] = place.address;
    if (place.latitude) json["latitude"] = *place.latitude;
    if (place.longitude) json["longitude"] = *place.longitude;
    if (place.phone) json["phone"] = *place.phone;
    if (place.url) json["url"] = *place.url;
    if (place.country) json["country"] = *place.country;
    json["origin"] = std::string(rawValue(place.origin));
}

void from_json(const nlohmann::json& json, Place& place) {
    // Decoded into a fresh Place and moved into the target only at the end, so any throw from a
    // missing key, a wrong type or an unknown origin leaves the target unchanged.
    Place out;
    out.name = json.at("name").get<std::string>();
    out.address = json.at("address").get<std::string>();
    readOptional(json, "latitude", out.latitude);
    readOptional(json, "longitude", out.longitude);
    readOptional(json, "phone", out.phone);
    readOptional(json, "url", out.url);
    readOptional(json, "country", out.country);
    const auto& raw = json.at("origin");
    const auto origin = fromOriginRaw(raw.get<std::string>());
    if (!origin) throw nlohmann::json::other_error::create(501, "unknown place origin", &raw);
    out.origin = *origin;
    place = std::move(out);
}

}  // namespace velmoran

// Hashes the same fields that operator== compares. Each optional adds its presence marker before
// its value, so an absent latitude and a latitude of 0 hash differently.
std::size_t std::hash<velmoran::Place>::operator()(const velmoran::Place& place) const noexcept {
    using velmoran::rawValue;
    std::size_t seed = 0;
    velmoran::mix(seed, std::hash<std::string>{}(place.name));
    velmoran::mix(seed, std::hash<std::string>{}(place.address));
    velmoran::mixOptional(seed, place.latitude);
    velmoran::mixOptional(seed, place.longitude);
    velmoran::mixOptional(seed, place.phone);
    velmoran::mixOptional(seed, place.url);
    velmoran::mixOptional(seed, place.country);
    velmoran::mix(seed, std::hash<std::string_view>{}(rawValue(place.origin)));
    return seed;
}
