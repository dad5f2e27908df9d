#pragma once
// The keyboard's light palettes.
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "Platform/UI/Color.hpp"

#include "VelmoranKit/Skills/Skill.hpp"

namespace velmoran {

enum class LightPalette { redder, warm, magenta, violet, amber, blue, mono, green, teal };

namespace LightPalettes {
inline constexpr std::array<LightPalette, 9> allCases{LightPalette::redder, LightPalette::warm,  LightPalette::magenta,
                                                      LightPalette::violet, LightPalette::amber, LightPalette::blue,
                                                      LightPalette::mono,   LightPalette::green, LightPalette::teal};
}  // namespace LightPalettes

namespace LightPalettes {
// The light of a skill colour; every colour has one.
LightPalette of(SkillColor color);
}  // namespace LightPalettes

std::string_view rawValue(LightPalette palette);
std::optional<LightPalette> fromLightPaletteRaw(std::string_view raw);

// The four colours of a palette's band, from the bright core outward.
struct LightBand {
    std::string_view core;
    std::string_view above;
    std::string_view mid;
    std::string_view below;
};

namespace LightPalettes {
// The palette's name in the interface language.
std::string label(LightPalette palette);
// Seven hex texts; the 2nd and 3rd, 4th and 5th, 6th and 7th are the same.
const std::array<std::string_view, 7>& colors(LightPalette palette);
LightBand band(LightPalette palette);
// The first of its colours.
platform::ui::Color swatch(LightPalette palette);
}  // namespace LightPalettes

// The raw value as a string; an unknown name fails to read.
void to_json(nlohmann::json& json, LightPalette palette);
void from_json(const nlohmann::json& json, LightPalette& palette);

}  // namespace velmoran
