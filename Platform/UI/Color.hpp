#pragma once
// Colours of the UI stand-in: sRGB with opacity, or a light and dark pair
// that resolves against the appearance it is drawn in.
#include <memory>
#include <string_view>

namespace velmoran::platform::ui {

enum class Appearance { aqua, darkAqua, other };
enum class ColorScheme { light, dark };

struct RGBA {
    double red = 0;
    double green = 0;
    double blue = 0;
    double opacity = 1;
    friend bool operator==(const RGBA&, const RGBA&) = default;
};

class Color {
public:
    Color() = default;
    constexpr Color(double red, double green, double blue, double opacity = 1) : light_{red, green, blue, opacity} {}
    // The dark side is used only in the dark appearance.
    Color(const Color& light, const Color& dark);

    // "#" at either end dropped, the rest one unsigned 32-bit hex number
    // ("+" allowed in front); an empty rest, any other character or more than
    // eight significant digits reads as 0 (opaque black). Bits 16–23, 8–15
    // and 0–7 are red, green and blue; the top byte is dropped.
    static Color hex(std::string_view text);

    static Color clear() { return Color(0, 0, 0, 0); }
    static Color black() { return Color(0, 0, 0); }
    static Color white() { return Color(1, 1, 1); }

    Color opacity(double factor) const;
    RGBA resolve(Appearance appearance) const;
    RGBA resolve(ColorScheme scheme) const {
        return resolve(scheme == ColorScheme::dark ? Appearance::darkAqua : Appearance::aqua);
    }
    bool isPair() const { return dark_ != nullptr; }

    friend bool operator==(const Color& a, const Color& b);

private:
    RGBA light_;
    std::shared_ptr<const RGBA> dark_;
};

}  // namespace velmoran::platform::ui
