#include "VelmoranKit/Find/MapLinks.hpp"

namespace velmoran {

namespace {
constexpr std::array<std::string_view, 4> raws{"apple", "google", "naver", "kakao"};
}

std::string_view rawValue(MapLinks links) { return raws[static_cast<std::size_t>(links)]; }

std::optional<MapLinks> fromMapLinksRaw(std::string_view raw) {
    for (std::size_t i = 0; i < raws.size(); ++i)
        if (raws[i] == raw) return allMapLinks[i];
    return std::nullopt;
}

}  // namespace velmoran
