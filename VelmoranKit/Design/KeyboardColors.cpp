/*
 * Turns a keyboard theme into dynamic colours: each role pairs the light palette's colour with the
 * dark palette's in one platform colour that resolves per scheme. An optional role is present only
 * when both palettes have it, and special falls back to key. system() builds the colours once from
 * the system theme and hands out the same object afterwards.
 */
#include "VelmoranKit/Design/KeyboardColors.hpp"

namespace velmoran {

namespace {

using Color = platform::ui::Color;

Color both(const ThemeColor& light, const ThemeColor& dark) { return Color(light.color(), dark.color()); }

// If either side is missing the result is empty, even when the other palette has the colour.
std::optional<Color> both(const std::optional<ThemeColor>& light, const std::optional<ThemeColor>& dark) {
    if (!light || !dark) return std::nullopt;
    return both(*light, *dark);
}

}  // namespace

KeyboardColors::KeyboardColors(const KeyboardTheme& theme) : theme(theme) {
    const KeyboardPalette& l = theme.light;
    const KeyboardPalette& d = theme.dark;
    key = both(l.key, d.key);
    // When either palette lacks a special colour, special takes whatever key resolved to, which
    // may itself be empty.
    special = l.special && d.special ? both(l.special, d.special) : key;
    label = both(l.label, d.label);
    onLabel = both(l.onLabel, d.onLabel);
    pressed = both(l.pressed, d.pressed);
    specialPressed = both(l.specialPressed, d.specialPressed);
    barText = both(l.barText, d.barText);
    barTextSoft = both(l.barTextSoft, d.barTextSoft);
    divider = both(l.divider, d.divider);
    popup = both(l.popup, d.popup);
    popupLit = both(l.popupLit, d.popupLit);
    menu = both(l.menu, d.menu);
    menuLit = both(l.menuLit, d.menuLit);
    onMenuLit = both(l.onMenuLit, d.onMenuLit);
    lit = both(l.lit, d.lit);
    litPressed = both(l.litPressed, d.litPressed);
    soft = both(l.soft, d.soft);
    marked = both(l.marked, d.marked);
    dot = both(l.dot, d.dot);
    note = both(l.note, d.note);
    done = both(l.done, d.done);
    pill = both(l.pill, d.pill);
    disabledFill = both(l.disabledFill, d.disabledFill);
    disabledLabel = both(l.disabledLabel, d.disabledLabel);
}

// Built on the first call and shared after that.
const KeyboardColors& KeyboardColors::system() {
    static const KeyboardColors colors(KeyboardTheme::system());
    return colors;
}

// All five special members are defaulted and act member by member.
KeyboardColors::KeyboardColors(const KeyboardColors&) = default;
KeyboardColors::KeyboardColors(KeyboardColors&&) noexcept = default;
KeyboardColors& KeyboardColors::operator=(const KeyboardColors&) = default;
KeyboardColors& KeyboardColors::operator=(KeyboardColors&&) noexcept = default;
KeyboardColors::~KeyboardColors() = default;

}  // namespace velmoran
