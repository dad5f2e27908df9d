#include "VelmoranKit/Design/LightPalette.hpp"

namespace velmoran {

namespace {
constexpr std::array<std::string_view, 9> raws{"redder", "warm", "magenta", "violet", "amber",
                                               "blue",   "mono", "green",   "teal"};
}  // namespace

LightPalette LightPalettes::of(SkillColor color) {
    switch (color) {
        case SkillColor::red: return LightPalette::redder;
        case SkillColor::orange: return LightPalette::amber;
        case SkillColor::green: return LightPalette::green;
        case SkillColor::teal: return LightPalette::teal;
        case SkillColor::blue: return LightPalette::blue;
        case SkillColor::indigo: return LightPalette::violet;
        case SkillColor::purple: return LightPalette::violet;
        case SkillColor::pink: return LightPalette::magenta;
        case SkillColor::brown: return LightPalette::warm;
        case SkillColor::graphite: return LightPalette::mono;
        case SkillColor::brand: return LightPalette::redder;
    }
    return LightPalette::redder;
}

std::string_view rawValue(LightPalette palette) { return raws[static_cast<std::size_t>(palette)]; }

std::optional<LightPalette> fromLightPaletteRaw(std::string_view raw) {
    for (LightPalette palette : LightPalettes::allCases) {
        if (rawValue(palette) == raw) return palette;
    }
    return std::nullopt;
}

}  // namespace velmoran
