/*
 * Builds web links for four map services, looking up raw names, shown names and hosts by the
 * MapLinks value. search turns free text into a query link. link points at a place's coordinates
 * when both are present and finite, and otherwise falls back to a search by address or name. Query
 * values go through percentEncoded, which gives nothing for ill-formed UTF-8, and url restores
 * encoded commas so that coordinate pairs stay readable.
 */
#include "VelmoranKit/Find/MapLinks.hpp"

#include <cmath>
#include <cstdio>
#include <vector>

#include "Platform/Foundation/Url.hpp"
#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Apps/ServiceHosts.hpp"
#include "VelmoranKit/Find/Place.hpp"
#include "VelmoranKit/Skills/Words.hpp"

namespace velmoran {

namespace {
// These three arrays are indexed by the MapLinks value and must follow its order.
constexpr std::array<std::string_view, 4> raws{"apple", "google", "naver", "kakao"};
constexpr std::array<std::string_view, 4> names{"Apple Maps", "Google Maps", "Naver Map", "KakaoMap"};
constexpr std::array<HostKind, 4> hosts{HostKind::appleMapsWeb, HostKind::googleWeb, HostKind::naverMapWeb,
                                        HostKind::kakaoMapWeb};

// "https://" and the service's web host.
std::string host(MapLinks links) { return ServiceHosts::url(hosts[static_cast<std::size_t>(links)], ""); }

// Base and ordered pairs; every "%2C" in a value is turned back into ",".
std::string url(std::string_view base, const std::vector<std::pair<std::string_view, std::string>>& pairs) {
    std::string out(base);
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        auto value = MapLinkRules::percentEncoded(pairs[i].second);
        std::string unescaped;
        for (std::size_t at = 0; at < value.size();) {
            // Only the exact uppercase "%2C" is restored. Example: "37.5%2C127.0" becomes
            // "37.5,127.0".
            if (value.compare(at, 3, "%2C") == 0) {
                unescaped += ',';
                at += 3;
            } else {
                unescaped += value[at++];
            }
        }
        out += (i == 0 ? "?" : "&") + std::string(pairs[i].first) + "=" + unescaped;
    }
    return out;
}

}  // namespace

std::string_view rawValue(MapLinks links) { return raws[static_cast<std::size_t>(links)]; }

std::optional<MapLinks> fromMapLinksRaw(std::string_view raw) {
    for (std::size_t i = 0; i < raws.size(); ++i)
        if (raws[i] == raw) return allMapLinks[i];
    return std::nullopt;
}

namespace MapLinkRules {

std::string percentEncoded(std::string_view text) {
    // Ill-formed bytes cannot stand for any text: nothing is encoded then.
    if (!platform::isValidUtf8(text)) return {};
    return platform::percentEncoded(text);
}

std::string number(double value) {
    char buffer[64];
    // Always six decimals: 37.5665 becomes "37.566500".
    std::snprintf(buffer, sizeof buffer, "%.6f", value);
    return buffer;
}

std::string name(MapLinks links) { return Words::shown(names[static_cast<std::size_t>(links)]); }

std::optional<std::string> search(MapLinks links, std::string_view raw) {
    // Blank words give nothing; the last two services take the encoded words in the path instead
    // of a query.
    auto words = std::string(platform::trimWhitespaceAndNewlines(raw));
    if (words.empty()) return std::nullopt;
    auto base = host(links);
    switch (links) {
    case MapLinks::apple: return url(base + "/search", {{"query", words}});
    case MapLinks::google: return url(base + "/maps/search/", {{"api", "1"}, {"query", words}});
    case MapLinks::naver: return base + "/p/search/" + percentEncoded(words);
    case MapLinks::kakao: return base + "/link/search/" + percentEncoded(words);
    }
    return std::nullopt;
}

std::optional<std::string> link(MapLinks links, const Place& place) {
    const auto& label = place.name.empty() ? place.address : place.name;
    // A coordinate that is no number cannot be pointed at: search instead.
    bool located = place.latitude && place.longitude && std::isfinite(*place.latitude) && std::isfinite(*place.longitude);
    // Without usable coordinates, the address is searched, or the name when there is no address.
    if (!located) return search(links, place.address.empty() ? label : place.address);
    auto lat = number(*place.latitude);
    auto lon = number(*place.longitude);
    auto base = host(links);
    switch (links) {
    case MapLinks::apple: return url(base + "/place", {{"coordinate", lat + "," + lon}, {"name", label}});
    case MapLinks::google: return url(base + "/maps/search/", {{"api", "1"}, {"query", lat + "," + lon}});
    case MapLinks::naver: {
        // This service is given words rather than coordinates: the name followed by the address.
        std::string words = label;
        // A place without a name is labelled by its address: say it once.
        if (!place.address.empty() && place.address != label) words += (words.empty() ? "" : " ") + place.address;
        return search(links, words);
    }
    case MapLinks::kakao: {
        std::string spaced;
        // Commas in the label become spaces because the path separates the label, latitude and
        // longitude with commas; "Cafe, Seoul" becomes "Cafe  Seoul" before encoding.
        for (char c : label) spaced += c == ',' ? ' ' : c;
        return base + "/link/map/" + percentEncoded(spaced) + "," + lat + "," + lon;
    }
    }
    return std::nullopt;
}

}  // namespace MapLinkRules
}  // namespace velmoran
