#pragma once
// The language menu drawn over the keys: a glass panel with one row per
// keyboard language in its own name, the finger's row lit.
#include "Platform/UI/Env.hpp"
#include "Platform/UI/Node.hpp"
#include "VelmoranKit/Keyboard/LanguageMenu.hpp"

namespace velmoran {

struct LanguageMenuView {
    LanguageMenu menu;

    platform::ui::Node body(const platform::ui::Env& env) const;
};

}  // namespace velmoran
