#pragma once
// The colour roles of the keyboard, resolved from a theme into colours that
// follow the appearance they are drawn in. Two are equal when they were
// resolved from equal themes.
#include <optional>

#include "Platform/UI/Env.hpp"
#include "VelmoranKit/Design/KeyboardTheme.hpp"

namespace velmoran {

struct KeyboardColors {
    using Color = platform::ui::Color;

    KeyboardTheme theme;
    std::optional<Color> key;      // absent unless both palettes paint key faces
    std::optional<Color> special;  // the key colour where a palette has none
    Color label;
    Color onLabel;
    Color pressed;
    Color specialPressed;
    Color barText;
    Color barTextSoft;
    Color divider;
    Color popup;
    Color popupLit;
    std::optional<Color> menu;
    Color menuLit;
    Color onMenuLit;
    Color lit;
    Color litPressed;
    Color soft;
    Color marked;
    Color dot;
    Color note;
    Color done;
    Color pill;
    Color disabledFill;
    Color disabledLabel;

    KeyboardColors() : KeyboardColors(system()) {}
    explicit KeyboardColors(const KeyboardTheme& theme);
    // Defined once in the .cpp: thirty colours copied inline would be
    // compiled again into every view file that passes them along.
    KeyboardColors(const KeyboardColors&);
    KeyboardColors(KeyboardColors&&) noexcept;
    KeyboardColors& operator=(const KeyboardColors&);
    KeyboardColors& operator=(KeyboardColors&&) noexcept;
    ~KeyboardColors();

    // The theme paints its own key faces.
    bool ownFaces() const { return key.has_value(); }

    // The system theme's colours.
    static const KeyboardColors& system();

    friend bool operator==(const KeyboardColors& a, const KeyboardColors& b) { return a.theme == b.theme; }
};

inline const platform::ui::EnvKey<KeyboardColors> keyboardColors{"keyboardColors", KeyboardColors::system()};

}  // namespace velmoran
