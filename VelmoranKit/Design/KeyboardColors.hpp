#pragma once
// The colour roles of the keyboard, resolved from a theme. Two are equal
// when they were resolved from equal themes.
#include "VelmoranKit/Design/KeyboardTheme.hpp"

namespace velmoran {

struct KeyboardColors {
    KeyboardTheme theme;

    KeyboardColors() : KeyboardColors(KeyboardTheme::system()) {}
    explicit KeyboardColors(const KeyboardTheme& theme) : theme(theme) {}

    // The system theme's colours.
    static const KeyboardColors& system() {
        static const KeyboardColors colors(KeyboardTheme::system());
        return colors;
    }

    friend bool operator==(const KeyboardColors& a, const KeyboardColors& b) { return a.theme == b.theme; }
};

}  // namespace velmoran
