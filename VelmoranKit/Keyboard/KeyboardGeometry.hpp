#pragma once
// The keyboard's vertical metrics and the frames of its keys.
#include <string>

#include "Platform/Foundation/Geometry.hpp"
#include "VelmoranKit/Keyboard/LanguageKeys.hpp"

namespace velmoran {

// Vertical metrics of keys and bar, in points; the container sets them for
// the screen.
struct KeyboardFit {
    double keyHeight = 43;
    double rowGap = 11;
    double bar = 42;
    double top = 10;
    double foot = -4;
    double above = 0;

    friend bool operator==(const KeyboardFit&, const KeyboardFit&) = default;
};

// One key's rectangle on a page.
struct KeyFrame {
    Key key;
    platform::Rect rect;
    int row = 0;
    int slot = 0;
    bool second = false;  // a second key of the same text on the page

    std::string id() const { return second ? key.id() + "-2" : key.id(); }
    friend bool operator==(const KeyFrame&, const KeyFrame&) = default;
};

}  // namespace velmoran
