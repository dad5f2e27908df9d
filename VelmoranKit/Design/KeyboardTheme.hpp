#pragma once
// A keyboard theme, as far as the settings need one: its id, its photo and
// the light palette that goes with it.
#include <optional>
#include <string>
#include <string_view>

#include "VelmoranKit/Design/LightPalette.hpp"
#include "VelmoranKit/Design/ThemePhoto.hpp"

namespace velmoran {

struct KeyboardTheme {
    std::string id;
    std::optional<ThemePhoto> photo;
    std::optional<LightPalette> glow;  // the light palette that goes with the theme

    // Always a theme, also for an id the catalogue does not know. A photo
    // theme glows in its photo's light; the plain themes have no glow of
    // their own.
    static KeyboardTheme named(std::string_view id, const std::optional<ThemePhoto>& photo);
};

}  // namespace velmoran
