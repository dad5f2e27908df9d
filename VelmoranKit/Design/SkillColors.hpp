#pragma once
// How the skill colours look: each one's two gradient ends, its flat colour
// and its display name; and the ink of the app's own screens.
#include <string>
#include <string_view>

#include "Platform/UI/Color.hpp"
#include "VelmoranKit/Skills/Skill.hpp"

namespace velmoran {

struct SkillColorEndsHex {
    std::string_view top;     // "#" and six upper-case digits
    std::string_view bottom;
};
struct SkillColorEnds {
    platform::ui::Color top;
    platform::ui::Color bottom;
};

namespace SkillColors {
SkillColorEndsHex endsHex(SkillColor color);
SkillColorEnds ends(SkillColor color);
// The flat colour: the bottom end.
platform::ui::Color color(SkillColor color);
// The product's name for `brand`; the interface language's word for the rest.
std::string name(SkillColor color);
}  // namespace SkillColors

namespace Ink {
const platform::ui::Color& ground();
const platform::ui::Color& groupedGround();
const platform::ui::Color& surface();
const platform::ui::Color& text();
const platform::ui::Color& muted();
// #FF2D2D in both appearances (45/255 exactly, not 0.18).
const platform::ui::Color& glow();
}  // namespace Ink

}  // namespace velmoran
