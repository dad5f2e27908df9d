#include "VelmoranKit/Design/LightPalette.hpp"

namespace velmoran {

namespace {
constexpr std::array<std::string_view, 9> raws{"redder", "warm", "magenta", "violet", "amber",
                                               "blue",   "mono", "green",   "teal"};
}  // namespace

std::string_view rawValue(LightPalette palette) { return raws[static_cast<std::size_t>(palette)]; }

std::optional<LightPalette> fromLightPaletteRaw(std::string_view raw) {
    for (LightPalette palette : LightPalettes::allCases) {
        if (rawValue(palette) == raw) return palette;
    }
    return std::nullopt;
}

}  // namespace velmoran
