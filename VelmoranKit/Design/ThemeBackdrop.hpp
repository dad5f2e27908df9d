#pragma once
// What lies behind the keys and the suggestion bar: the theme's tint wash
// and, for a photo theme, the photo (or its mean colour until it is
// decoded) under the palette's veil and bar scrim, cut to the rounded top
// corners and faded out at the bottom. It never takes a touch.
#include <memory>

#include "Platform/UI/Bitmap.hpp"
#include "Platform/UI/Node.hpp"
#include "VelmoranKit/Design/KeyboardTheme.hpp"
#include "VelmoranKit/Skills/SettingEnums.hpp"

namespace velmoran {

struct ThemeBackdrop {
    KeyboardTheme theme;
    std::shared_ptr<const platform::ui::Bitmap> photo;
    KeyboardTintFill fill = KeyboardTintFill::bottom;
    double corner = 26;

    platform::ui::Node body(const platform::ui::Env& env) const;
};

}  // namespace velmoran
