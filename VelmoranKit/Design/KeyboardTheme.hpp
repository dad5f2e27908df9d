#pragma once
// A keyboard theme as the settings keep it: the chosen theme's id rebuilt
// into the theme, with the band of keyboard light that belongs to it and,
// for the photo theme only, the photo.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "VelmoranKit/Design/KeyboardPalette.hpp"
#include "VelmoranKit/Design/LightPalette.hpp"
#include "VelmoranKit/Design/ThemePhoto.hpp"
#include "VelmoranKit/Skills/Skill.hpp"

namespace velmoran {

struct KeyboardTheme {
    static constexpr std::string_view systemID = "system";
    static constexpr std::string_view photoID = "photo";

    std::string id;
    std::string name;
    KeyboardPalette light;
    KeyboardPalette dark;
    std::optional<LightPalette> glow;  // the keyboard light's band of the theme
    std::optional<ThemePhoto> photo;   // the photo theme's photo only

    bool isSystem() const { return id == systemID; }
    const KeyboardPalette& palette(platform::ui::ColorScheme scheme) const {
        return scheme == platform::ui::ColorScheme::dark ? dark : light;
    }
    // What the user sees: "iOS", the photo's name, a tint's colour name in
    // the interface language, else the stored name.
    std::string shownName() const;
    static std::string photoName();

    // The default theme: the system look, no glow, no photo.
    static const KeyboardTheme& system();
    // The ten built-in themes: the system theme, then one per keyboard tint
    // (red, orange, green, teal, blue, indigo, purple, pink, graphite).
    static const std::vector<KeyboardTheme>& builtIn();
    // The theme of a skill colour: named by the colour, glowing in its light.
    static KeyboardTheme tinted(SkillColor color);
    // The photo theme of a photo, its palettes derived from the photo; it
    // has no glow of its own.
    static KeyboardTheme ofPhoto(const ThemePhoto& photo);
    // The theme for a stored id: the photo theme for "photo" with a photo,
    // else the built-in theme of that id, else the system theme (an unknown
    // or empty id, or "photo" without a photo, is never an error).
    static KeyboardTheme named(std::string_view id, const std::optional<ThemePhoto>& photo);

    friend bool operator==(const KeyboardTheme&, const KeyboardTheme&) = default;
};

// {"id", "name", "light", "dark", "glow", "photo"}: the first four required
// (a missing or bad one fails the whole), "glow" and "photo" left out when
// absent; unknown members are ignored.
void to_json(nlohmann::json& json, const KeyboardTheme& theme);
void from_json(const nlohmann::json& json, KeyboardTheme& theme);

}  // namespace velmoran
