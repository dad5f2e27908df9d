#include "VelmoranKit/Design/ThemeColor.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <vector>

#include "Platform/Foundation/Json.hpp"

namespace velmoran {

namespace {

int digitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// An unsigned 32-bit hexadecimal number, with one optional "+" (or a "-"
// before zeros only); nothing for anything else.
std::optional<std::uint32_t> hexNumber(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : text) {
        const int digit = digitValue(c);
        if (digit < 0) return std::nullopt;
        value = value * 16 + static_cast<std::uint64_t>(digit);
        if (value > 0xFFFFFFFFu) return std::nullopt;
    }
    if (negative && value != 0) return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

int channelByte(double channel) {
    if (!(channel > 0)) return 0;
    return static_cast<int>(std::round(std::min(channel, 1.0) * 255));
}

std::vector<std::string_view> piecesOf(std::string_view text) {
    std::vector<std::string_view> pieces;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == ' ') ++i;
        const std::size_t start = i;
        while (i < text.size() && text[i] != ' ') ++i;
        if (i > start) pieces.push_back(text.substr(start, i - start));
    }
    return pieces;
}

}  // namespace

ThemeColor ThemeColor::fromHex(std::string_view hex, double alpha) {
    while (!hex.empty() && hex.front() == '#') hex.remove_prefix(1);
    while (!hex.empty() && hex.back() == '#') hex.remove_suffix(1);
    const std::uint32_t n = hexNumber(hex).value_or(0);
    return ThemeColor{((n >> 16) & 0xFF) / 255.0, ((n >> 8) & 0xFF) / 255.0, (n & 0xFF) / 255.0, alpha};
}

std::string ThemeColor::hex() const {
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", channelByte(red), channelByte(green), channelByte(blue));
    return text;
}

const ThemeColor& ThemeColor::white() {
    static const ThemeColor color{1, 1, 1, 1};
    return color;
}

const ThemeColor& ThemeColor::black() {
    static const ThemeColor color{0, 0, 0, 1};
    return color;
}

platform::ui::Color ThemeColor::color() const { return platform::ui::Color(red, green, blue, 1).opacity(alpha); }

namespace {
double linear(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }
}  // namespace

double ThemeColor::luminance() const {
    return 0.2126 * linear(red) + 0.7152 * linear(green) + 0.0722 * linear(blue);
}

ThemeColor ThemeColor::grey(double luminance) {
    const double v = luminance <= 0.0031308 ? 12.92 * luminance : 1.055 * std::pow(luminance, 1 / 2.4) - 0.055;
    return {v, v, v, 1};
}

ThemeColor ThemeColor::saturated(double factor) const {
    const double m = (red + green + blue) / 3;
    const auto push = [&](double c) { return std::clamp(m + factor * (c - m), 0.0, 1.0); };
    return {push(red), push(green), push(blue), alpha};
}

void to_json(nlohmann::json& json, const ThemeColor& color) {
    if (!(color.alpha < 1)) {
        json = color.hex();
        return;
    }
    const double rounded = std::round(color.alpha * 1000) / 1000;
    char number[32];
    const auto written = std::to_chars(number, number + sizeof number, rounded);
    std::string alpha(number, written.ptr);
    if (alpha.find_first_of(".e") == std::string::npos) alpha += ".0";
    json = color.hex() + " " + alpha;
}

void from_json(const nlohmann::json& json, ThemeColor& color) {
    const auto& text = json.get_ref<const std::string&>();
    const auto pieces = piecesOf(text);
    if (pieces.empty() || pieces.front().size() != 7 || pieces.front().front() != '#') {
        throw nlohmann::json::other_error::create(501, "not a colour: " + text, &json);
    }
    double alpha = 1;
    if (pieces.size() > 1) {
        double read = 0;
        const auto [end, error] = std::from_chars(pieces[1].data(), pieces[1].data() + pieces[1].size(), read);
        if (error == std::errc() && end == pieces[1].data() + pieces[1].size() && std::isfinite(read)) alpha = read;
    }
    color = ThemeColor::fromHex(pieces.front(), alpha);
}

}  // namespace velmoran
