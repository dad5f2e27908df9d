#include "VelmoranKit/Design/LightPalette.hpp"

#include "Platform/Foundation/Json.hpp"

#include "VelmoranKit/Skills/Words.hpp"

namespace velmoran {

namespace {
constexpr std::array<std::string_view, 9> raws{"redder", "warm", "magenta", "violet", "amber",
                                               "blue",   "mono", "green",   "teal"};

struct Look {
    std::string_view label;
    std::array<std::string_view, 7> colors;
    LightBand band;
};

// In the enum's order.
constexpr std::array<Look, 9> looks{{
    {"Red", {"#FF2D2D", "#E5141B", "#E5141B", "#FF5252", "#FF5252", "#9E0A12", "#9E0A12"},
     {"#FFDADA", "#FF2D2D", "#D10F1A", "#7A0610"}},
    {"Warm", {"#FF5A36", "#FF3B2F", "#FF3B2F", "#FF8A5C", "#FF8A5C", "#C2241B", "#C2241B"},
     {"#FFE6DA", "#FF6A3D", "#FF3B2F", "#9E1A12"}},
    {"Magenta", {"#FF2D6B", "#E5145A", "#E5145A", "#FF5C9A", "#FF5C9A", "#9E0A4A", "#9E0A4A"},
     {"#FFD6E5", "#FF2D6B", "#D10F57", "#7A0640"}},
    {"Violet", {"#8B5CFF", "#6D3DFF", "#6D3DFF", "#B08CFF", "#B08CFF", "#4A1FB3", "#4A1FB3"},
     {"#ECE3FF", "#8B5CFF", "#6D3DFF", "#3A1A8A"}},
    {"Amber", {"#FFB020", "#FF8A00", "#FF8A00", "#FFCF5C", "#FFCF5C", "#C25E00", "#C25E00"},
     {"#FFF1D6", "#FFB020", "#FF8A00", "#8A4300"}},
    {"Blue", {"#3D7BFF", "#2F5BFF", "#2F5BFF", "#5EC8FF", "#5EC8FF", "#5B3DFF", "#5B3DFF"},
     {"#E3EEFF", "#4C8DFF", "#2F5BFF", "#2A1F9E"}},
    {"Mono", {"#FFFFFF", "#D9DCE3", "#D9DCE3", "#F2F3F5", "#F2F3F5", "#9EA3AD", "#9EA3AD"},
     {"#FFFFFF", "#E6E8EC", "#C4C8D0", "#7C818B"}},
    {"Green", {"#2DD47A", "#15B866", "#15B866", "#6CF0A8", "#6CF0A8", "#0A7A45", "#0A7A45"},
     {"#DDFBEA", "#34D07F", "#15A05A", "#0A5C33"}},
    {"Teal", {"#2CCDBD", "#12B5A6", "#12B5A6", "#6FEFE2", "#6FEFE2", "#0B7A70", "#0B7A70"},
     {"#DBFAF6", "#2CCDBD", "#0E9F90", "#075C54"}},
}};

const Look& lookOf(LightPalette palette) { return looks[static_cast<std::size_t>(palette)]; }

}  // namespace

std::string LightPalettes::label(LightPalette palette) { return Words::shown(lookOf(palette).label); }
const std::array<std::string_view, 7>& LightPalettes::colors(LightPalette palette) { return lookOf(palette).colors; }
LightBand LightPalettes::band(LightPalette palette) { return lookOf(palette).band; }
platform::ui::Color LightPalettes::swatch(LightPalette palette) { return platform::ui::Color::hex(lookOf(palette).colors[0]); }

void to_json(nlohmann::json& json, LightPalette palette) { json = std::string(rawValue(palette)); }

void from_json(const nlohmann::json& json, LightPalette& palette) {
    const auto& text = json.get_ref<const std::string&>();
    const auto read = fromLightPaletteRaw(text);
    if (!read) throw nlohmann::json::other_error::create(501, "not a light palette: " + text, &json);
    palette = *read;
}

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
