#pragma once
// The colours and look of the suggestion bar's paste chip: a soft fill that
// reads as part of the theme's bar, with the bar's own text colour.
#include <string>

#include "Platform/UI/Node.hpp"
#include "VelmoranKit/Design/KeyboardTheme.hpp"
#include "VelmoranKit/Skills/SettingEnums.hpp"

namespace velmoran {

namespace BarPaste {

struct Look {
    ThemeColor fill;  // opaque
    ThemeColor ink;   // the palette's bar text, with its own alpha
};

// The bare bar surface of the scheme.
ThemeColor glass(platform::ui::ColorScheme scheme);
// The chip's colours over the theme's bar as drawn with `tint`.
Look look(const KeyboardTheme& theme, platform::ui::ColorScheme scheme, KeyboardTintFill tint);

}  // namespace BarPaste

// A 34 pt capsule of `fill` with a one-line 15 pt semibold label in `ink`,
// dimmed while pressed.
struct BarPasteStyle {
    platform::ui::Color fill;
    platform::ui::Color ink;

    platform::ui::Node body(std::string label, bool pressed) const;
    // Any label: its texts in the style's font and ink.
    platform::ui::Node body(platform::ui::Node label, bool pressed) const;
};

}  // namespace velmoran
