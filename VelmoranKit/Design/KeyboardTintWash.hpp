#pragma once
// The tint wash drawn behind a tinted keyboard: the theme's two wash colours
// as a vertical gradient in the shape of the tint fill, under rounded top
// corners. It never takes a touch.
#include <optional>

#include "Platform/UI/Node.hpp"
#include "VelmoranKit/Design/KeyboardPalette.hpp"
#include "VelmoranKit/Skills/SettingEnums.hpp"

namespace velmoran {

struct KeyboardTintWash {
    std::optional<KeyboardPalette::Wash> wash;
    KeyboardTintFill fill = KeyboardTintFill::bottom;
    double corner = 26;

    platform::ui::Node body(const platform::ui::Env& env) const;
};

}  // namespace velmoran
