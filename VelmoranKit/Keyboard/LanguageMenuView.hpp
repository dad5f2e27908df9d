#pragma once
// The language menu drawn over the keys: a glass panel with one row per
// keyboard language in its own name, the finger's row lit.
#include <string>
#include <vector>

#include "Platform/Foundation/Geometry.hpp"
#include "Platform/UI/Env.hpp"
#include "Platform/UI/Node.hpp"
#include "VelmoranKit/Keyboard/LanguageMenu.hpp"

namespace velmoran {

struct KeyboardColors;

struct LanguageMenuView {
    LanguageMenu menu;
    // The host's direction: the names read from its leading side.
    platform::ui::LayoutDirection direction = platform::ui::LayoutDirection::leftToRight;

    platform::ui::Node body(const platform::ui::Env& env) const;
};

// The glass panel both menus over the keys are drawn on: `layers` laid out
// from the panel's top-leading corner, animated with `animation`, the panel
// placed at `panel` in the keys' space.
platform::ui::Node menuGlass(std::vector<platform::ui::Node> layers, const platform::Rect& panel,
                             const KeyboardColors& colors, std::string animation, double duration);

}  // namespace velmoran
