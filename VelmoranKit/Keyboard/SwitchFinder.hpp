#pragma once
// A screenshot's pixels, and the toggle switch beside a line of its text:
// found on either side of the line and judged on, off, or of another colour.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "Platform/Foundation/Geometry.hpp"

namespace velmoran {

struct PicturePixels {
    // Larger pictures are not decoded (a phone screenshot is far below).
    static constexpr long long mostPixels = 7'000'000;

    int width = 0;
    int height = 0;
    // Premultiplied 8-bit RGBA, rows from the top: pixel (x, y) starts at
    // byte (y × width + x) × 4.
    std::vector<std::uint8_t> bytes;

    struct RGB {
        int r = 0, g = 0, b = 0;
        double saturation() const;
        double hue() const;  // degrees
        // This colour seen through `k`: each channel scaled by 255 / k's.
        RGB under(RGB k) const;
        static std::optional<RGB> middle(const std::vector<RGB>& colors);
        friend bool operator==(const RGB&, const RGB&) = default;
    };
    struct Patch {
        RGB color;
        int spread = 0;
    };

    // PNG or JPEG bytes; nothing for anything else, a damaged picture, or
    // one whose header claims more than `mostPixels`.
    static std::optional<PicturePixels> from(std::string_view encoded);

    RGB at(long x, long y) const;
    // The median colour of the rectangle's pixels and the 90th percentile of
    // their differences from it; nothing when it covers no pixel.
    std::optional<Patch> patch(const platform::Rect& rect) const;
};

// The largest channel difference.
int colorDifference(PicturePixels::RGB a, PicturePixels::RGB b);

namespace SwitchFinder {

enum class State { on, off, colored };
struct Found {
    State state = State::off;
    platform::Rect box;
};

// The switch beside a line of text with box `box` and text height `height`.
std::optional<Found> find(const platform::Rect& box, double height, const PicturePixels& pixels);

}  // namespace SwitchFinder

}  // namespace velmoran
