#pragma once
// A colour of a keyboard theme: four doubles, kept in JSON as a short hex text.
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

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

    friend bool operator==(const ThemeColor&, const ThemeColor&) = default;
};

// One JSON string: the hex text, followed by a space and the alpha (three
// decimals) when it is below 1. Reading fails (nlohmann::json::exception)
// unless the first piece is "#" and six more characters; a missing or
// unreadable alpha reads as 1.
void to_json(nlohmann::json& json, const ThemeColor& color);
void from_json(const nlohmann::json& json, ThemeColor& color);

}  // namespace velmoran
