#pragma once
// The keyboard's light palettes.
#include <array>
#include <optional>
#include <string_view>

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

}  // namespace velmoran
