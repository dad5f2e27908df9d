#pragma once
// The user's own photo behind the keys of the photo theme, kept as JSON in the
// settings: the files the photo maker wrote, how it was blurred and dimmed,
// and the colours measured on it.
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "VelmoranKit/Design/ThemeColor.hpp"

namespace velmoran {

struct ThemePhoto {
    // Colour statistics measured on the blurred image; luminances are
    // relative and linear, 0 to 1.
    struct Stats {
        ThemeColor mean;     // the whole image, averaged in linear light
        ThemeColor barMean;  // the top strip under the suggestion bar
        double dark = 0;     // 5th-percentile luminance of the whole image
        double bright = 0;   // 95th-percentile luminance of the whole image
        double barDark = 0;
        double barBright = 0;

        friend bool operator==(const Stats&, const Stats&) = default;
    };

    std::string file;    // the blurred, cropped backdrop JPEG, a name in the themes folder
    std::string source;  // the unblurred cropped JPEG, so the blur can change later
    double blur = 0;     // 0 to 1
    // The black veil's opacity in light mode, 0 to 1, read and stored as a
    // number; asked with a colour scheme, `dim(scheme)` is the veil actually
    // used: unchanged in light mode, darker in dark mode (0.25 more, at most
    // 0.85).
    struct Dim {
        double light = 0;
        constexpr Dim(double value = 0) : light(value) {}
        constexpr operator double() const { return light; }
        double operator()(platform::ui::ColorScheme scheme) const;
    };
    Dim dim;
    Stats stats;

    // The most a settings screen should offer for `dim` (nothing clamps it).
    static constexpr double maxDim = 0.7;

    friend bool operator==(const ThemePhoto&, const ThemePhoto&) = default;
};

// {"file", "source", "blur", "dim", "stats": {"mean", "barMean", "dark",
// "bright", "barDark", "barBright"}}, every key required: a missing or
// mistyped one fails the whole record (nlohmann::json::exception).
void to_json(nlohmann::json& json, const ThemePhoto::Stats& stats);
void from_json(const nlohmann::json& json, ThemePhoto::Stats& stats);
void to_json(nlohmann::json& json, const ThemePhoto& photo);
void from_json(const nlohmann::json& json, ThemePhoto& photo);

}  // namespace velmoran
