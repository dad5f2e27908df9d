/*
 * Builds colours from components, hex text or a light and dark pair; opacity scales both sides,
 * and resolving uses the dark side only for darkAqua.
 */
#include "Platform/UI/Color.hpp"

#include <cstdint>

namespace velmoran::platform::ui {

// Keeps the first colour's light side and the second colour resolved for darkAqua, so a pair given
// as `dark` gives its own dark side.
Color::Color(const Color& light, const Color& dark)
    : light_(light.light_), dark_(std::make_shared<const RGBA>(dark.resolve(Appearance::darkAqua))) {}

Color Color::hex(std::string_view text) {
    while (!text.empty() && text.front() == '#') text.remove_prefix(1);
    while (!text.empty() && text.back() == '#') text.remove_suffix(1);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    std::uint64_t value = 0;
    int significant = 0;
    bool readable = !text.empty();
    for (char c : text) {
        int digit;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        else {
            readable = false;
            break;
        }
        // Leading zeros are not counted: "00000000FF" has two significant digits and still reads.
        if (significant > 0 || digit != 0) ++significant;
        if (significant > 8) {
            readable = false;
            break;
        }
        value = value * 16 + static_cast<std::uint64_t>(digit);
    }
    if (!readable) value = 0;
    // For example "#FF8000": red 1, green 128/255 ≈ 0.502, blue 0.
    return Color(static_cast<double>((value >> 16) & 0xFF) / 255.0, static_cast<double>((value >> 8) & 0xFF) / 255.0,
                 static_cast<double>(value & 0xFF) / 255.0, 1);
}

Color Color::opacity(double factor) const {
    Color out = *this;
    out.light_.opacity *= factor;
    if (dark_) {
        RGBA dark = *dark_;
        dark.opacity *= factor;
        // The dark side is shared, so a scaled copy replaces it rather than changing other
        // colours.
        out.dark_ = std::make_shared<const RGBA>(dark);
    }
    return out;
}

RGBA Color::resolve(Appearance appearance) const {
    if (dark_ && appearance == Appearance::darkAqua) return *dark_;
    return light_;
}

bool operator==(const Color& a, const Color& b) {
    if (!(a.light_ == b.light_)) return false;
    // A pair never equals a plain colour with the same light side.
    if (!a.dark_ || !b.dark_) return !a.dark_ && !b.dark_;
    return *a.dark_ == *b.dark_;
}

}  // namespace velmoran::platform::ui
