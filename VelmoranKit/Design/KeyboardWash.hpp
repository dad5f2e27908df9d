#pragma once
// The tint wash behind a tinted keyboard, the surfaces text must stay
// readable on, sampled from the glass and the wash.
#include <optional>
#include <vector>

#include "Platform/UI/Color.hpp"
#include "VelmoranKit/Design/KeyboardPalette.hpp"
#include "VelmoranKit/Skills/SettingEnums.hpp"

namespace velmoran {

namespace KeyboardWash {

enum class End { top, bottom };

struct Stop {
    double location;  // 0 at the top edge of the washed area, 1 at the bottom
    End end;
    double strength;  // multiplies the end colour's alpha; may exceed 1
};

const std::vector<Stop>& stops(KeyboardTintFill fill);
// The opacity of a tinted theme's wash colours.
double strength(platform::ui::ColorScheme scheme);
// The wash at height y (0...1), blended in premultiplied colour so a clear
// stop does not tint its neighbour.
ThemeColor at(double y, const KeyboardPalette::Wash& wash, KeyboardTintFill fill);

}  // namespace KeyboardWash

namespace ThemeSurfaces {

// The two backdrop shades of the appearance, lighter first.
const std::vector<ThemeColor>& glass(platform::ui::ColorScheme scheme);
// Three heights per key row (top edge, middle, bottom edge), 0...1.
const std::vector<double>& rows();
// Two heights inside the suggestion bar.
const std::vector<double>& bar();
// Every glass shade, or with a wash every shade under each fill's wash at
// each height: 2, or 72 and 12 colours.
std::vector<ThemeColor> keys(const std::optional<KeyboardPalette::Wash>& wash, platform::ui::ColorScheme scheme);
std::vector<ThemeColor> bar(const std::optional<KeyboardPalette::Wash>& wash, platform::ui::ColorScheme scheme);

}  // namespace ThemeSurfaces

}  // namespace velmoran
