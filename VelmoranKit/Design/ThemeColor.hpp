#pragma once
// A colour of a keyboard theme: four doubles, kept in JSON as a short hex text.
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "Platform/UI/Color.hpp"

namespace velmoran {

struct ThemeColor {
    double red = 0;    // sRGB, 0...1 (not clamped when built)
    double green = 0;
    double blue = 0;
    double alpha = 1;  // opacity, 0...1

    // From a hex text: "#" at either end is dropped, the rest read as a
    // 32-bit hexadecimal number whose low 24 bits are red, green and blue. A
    // text that does not read is black at `alpha`, never a failure.
    static ThemeColor fromHex(std::string_view hex, double alpha = 1);
    // "#RRGGBB" of the channels clamped to 0...1 (alpha is not part of it).
    std::string hex() const;

    static const ThemeColor& white();
    static const ThemeColor& black();

    // The framework colour: these channels at opacity `alpha`.
    platform::ui::Color color() const;
    ThemeColor opacity(double factor) const { return {red, green, blue, alpha * factor}; }
    // This colour laid over `background`; always opaque.
    ThemeColor over(const ThemeColor& background) const {
        return {red * alpha + background.red * (1 - alpha), green * alpha + background.green * (1 - alpha),
                blue * alpha + background.blue * (1 - alpha), 1};
    }
    // `amount` of the way to `other`; always opaque.
    ThemeColor mixed(const ThemeColor& other, double amount) const {
        return {red + amount * (other.red - red), green + amount * (other.green - green),
                blue + amount * (other.blue - blue), 1};
    }
    // Relative luminance of the sRGB channels (alpha ignored).
    double luminance() const;
    // Contrast ratio of the two luminances, 1 to 21.
    double contrast(const ThemeColor& other) const { return contrastOf(luminance(), other.luminance()); }
    static double contrastOf(double a, double b) {
        return a > b ? (a + 0.05) / (b + 0.05) : (b + 0.05) / (a + 0.05);
    }
    // The neutral grey of a relative luminance.
    static ThemeColor grey(double luminance);
    // Channels pushed away from (factor > 1) or toward their average, clamped.
    ThemeColor saturated(double factor) const;

    // The first of 101 steps from here to `target` (this colour first, all
    // opaque) that passes `test`; the target itself when none does.
    template <class Test>
    ThemeColor toward(const ThemeColor& target, Test&& test) const {
        for (int i = 0; i <= 100; ++i) {
            const ThemeColor step = stepToward(target, i);
            if (test(step)) return step;
        }
        return target;
    }
    // The last of the steps 1...100 toward `target` before one fails `test`:
    // this colour unchanged when the first step fails, the opaque target when
    // none does.
    template <class Test>
    ThemeColor farthest(const ThemeColor& target, Test&& test) const {
        ThemeColor last = *this;
        for (int i = 1; i <= 100; ++i) {
            const ThemeColor step = stepToward(target, i);
            if (!test(step)) return last;
            last = step;
        }
        return last;
    }

    friend bool operator==(const ThemeColor&, const ThemeColor&) = default;

private:
    ThemeColor stepToward(const ThemeColor& target, int i) const {
        const double t = i / 100.0;
        return {red + (target.red - red) * t, green + (target.green - green) * t, blue + (target.blue - blue) * t, 1};
    }
};

// One JSON string: the hex text, followed by a space and the alpha (three
// decimals) when it is below 1. Reading fails (nlohmann::json::exception)
// unless the first piece is "#" and six more characters; a missing or
// unreadable alpha (or one that is not finite) reads as 1.
void to_json(nlohmann::json& json, const ThemeColor& color);
void from_json(const nlohmann::json& json, ThemeColor& color);

}  // namespace velmoran
