#pragma once
// The map service whose links the user wants: the cases and their stored
// raw values. The links each service makes live with the map links.
#include <array>
#include <optional>
#include <string_view>

namespace velmoran {

enum class MapLinks { apple, google, naver, kakao };

inline constexpr std::array<MapLinks, 4> allMapLinks{MapLinks::apple, MapLinks::google, MapLinks::naver,
                                                     MapLinks::kakao};

std::string_view rawValue(MapLinks links);
std::optional<MapLinks> fromMapLinksRaw(std::string_view raw);

}  // namespace velmoran
