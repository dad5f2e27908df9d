#pragma once
// The photo backdrop of a photo theme, kept as JSON in the settings.
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "VelmoranKit/Design/LightPalette.hpp"

namespace velmoran {

struct ThemePhoto {
    std::string file;                  // the picture's file name in the app-group container
    std::optional<LightPalette> glow;  // the light that goes with the picture, if any

    friend bool operator==(const ThemePhoto&, const ThemePhoto&) = default;
};

// {"file": text, "glow": palette raw value or null}. Decoding throws
// nlohmann::json::exception when "file" is not a text; an unknown glow reads as none.
void to_json(nlohmann::json& json, const ThemePhoto& photo);
void from_json(const nlohmann::json& json, ThemePhoto& photo);

}  // namespace velmoran
