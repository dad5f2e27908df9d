#pragma once
// One appearance's keyboard colours: every role a key, the bar, the menus
// and the panels draw with. A theme keeps one for light and one for dark.
#include <optional>

#include <nlohmann/json_fwd.hpp>

#include "Platform/UI/Color.hpp"
#include "VelmoranKit/Design/ThemeColor.hpp"
#include "VelmoranKit/Skills/Skill.hpp"

namespace velmoran {

struct ThemePhoto;

struct KeyboardPalette {
    // The two colours of a theme's tint wash; the shape is the tint fill's.
    struct Wash {
        ThemeColor top;
        ThemeColor bottom;
        friend bool operator==(const Wash&, const Wash&) = default;
    };

    std::optional<Wash> wash;
    std::optional<ThemeColor> key;  // absent: the theme leaves the key faces to the system
    std::optional<ThemeColor> special;
    ThemeColor label;
    ThemeColor onLabel;
    ThemeColor pressed;
    ThemeColor specialPressed;
    ThemeColor barText;
    ThemeColor barTextSoft;
    ThemeColor divider;
    ThemeColor popup;
    ThemeColor popupLit;
    std::optional<ThemeColor> menu;
    ThemeColor menuLit;
    ThemeColor onMenuLit;
    ThemeColor lit;
    ThemeColor litPressed;
    ThemeColor soft;
    ThemeColor marked;
    ThemeColor dot;
    ThemeColor note;
    ThemeColor done;
    ThemeColor pill;
    ThemeColor disabledFill;
    ThemeColor disabledLabel;
    std::optional<ThemeColor> veil;   // over a theme photo only
    std::optional<ThemeColor> scrim;  // over a theme photo only

    static constexpr double dotOpacity = 0.6;
    static constexpr double dotSize = 4;
    // The least contrast a label keeps against the surfaces it sits on.
    static constexpr double labelContrast = 4.5;

    static const KeyboardPalette& systemLight();
    static const KeyboardPalette& systemDark();
    // The palette of a skill colour's tint.
    static KeyboardPalette tinted(SkillColor color, platform::ui::ColorScheme scheme);
    // The palette that keeps text readable over a theme photo; the same
    // photo always gives the same palette.
    static KeyboardPalette photo(const ThemePhoto& photo, platform::ui::ColorScheme scheme);

    friend bool operator==(const KeyboardPalette&, const KeyboardPalette&) = default;
};

// An object with a member per role, named as the role; absent optional roles
// are left out. Reading needs all 21 other roles (a missing one or a bad
// colour fails the whole palette) and ignores unknown members.
void to_json(nlohmann::json& json, const KeyboardPalette::Wash& wash);
void from_json(const nlohmann::json& json, KeyboardPalette::Wash& wash);
void to_json(nlohmann::json& json, const KeyboardPalette& palette);
void from_json(const nlohmann::json& json, KeyboardPalette& palette);

}  // namespace velmoran
