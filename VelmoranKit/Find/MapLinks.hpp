#pragma once
// The map service whose links the user wants, its stored raw values, and the
// links each service makes for a search or a place.
#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace velmoran {

struct Place;

enum class MapLinks { apple, google, naver, kakao };

inline constexpr std::array<MapLinks, 4> allMapLinks{MapLinks::apple, MapLinks::google, MapLinks::naver,
                                                     MapLinks::kakao};

std::string_view rawValue(MapLinks links);
std::optional<MapLinks> fromMapLinksRaw(std::string_view raw);

namespace MapLinkRules {

// A search for the words on the service's web map; none for blank words.
std::optional<std::string> search(MapLinks links, std::string_view words);
// A link to the place: at its coordinate when it has one, else a search.
std::optional<std::string> link(MapLinks links, const Place& place);
// "%.6f" without grouping or locale: 37.500000, -122.419000.
std::string number(double value);
// The service's name in the interface language ("Naver Map").
std::string name(MapLinks links);
// Every byte but RFC 3986's unreserved characters as %XX.
std::string percentEncoded(std::string_view text);

}  // namespace MapLinkRules
}  // namespace velmoran
