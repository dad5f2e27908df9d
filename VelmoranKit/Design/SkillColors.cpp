#include "VelmoranKit/Design/SkillColors.hpp"

#include <array>

#include "VelmoranKit/Skills/Words.hpp"

namespace velmoran {

namespace {

struct Look {
    SkillColorEndsHex ends;
    std::string_view word;
};

// In the enum's order.
constexpr std::array<Look, 11> looks{{
    {{"#FF5A5F", "#E0313B"}, "Red"},
    {{"#FF9233", "#F26A0D"}, "Orange"},
    {{"#34D07F", "#15A05A"}, "Green"},
    {{"#2CCDBD", "#0E9F90"}, "Teal"},
    {{"#4AA3FF", "#1F72EE"}, "Blue"},
    {{"#7787FF", "#4A56E6"}, "Indigo"},
    {{"#B47BFF", "#8749EA"}, "Purple"},
    {{"#FF66B8", "#E03A91"}, "Pink"},
    {{"#D9A472", "#A8723F"}, "Brown"},
    {{"#8B919D", "#5C616C"}, "Graphite"},
    {{"#FF5A47", "#E3211A"}, "Velmoran"},
}};

const Look& lookOf(SkillColor color) {
    const auto index = static_cast<std::size_t>(color);
    return looks[index < looks.size() ? index : looks.size() - 1];
}

platform::ui::Color pair(std::string_view light, std::string_view dark) {
    return platform::ui::Color(platform::ui::Color::hex(light), platform::ui::Color::hex(dark));
}

}  // namespace

namespace SkillColors {

SkillColorEndsHex endsHex(SkillColor color) { return lookOf(color).ends; }

SkillColorEnds ends(SkillColor color) {
    const auto hex = endsHex(color);
    return {platform::ui::Color::hex(hex.top), platform::ui::Color::hex(hex.bottom)};
}

platform::ui::Color color(SkillColor color) { return platform::ui::Color::hex(endsHex(color).bottom); }

std::string name(SkillColor color) {
    // The product's name reads the same in every language.
    if (color == SkillColor::brand) return "Velmoran";
    return Words::shown(lookOf(color).word);
}

}  // namespace SkillColors

namespace Ink {
const platform::ui::Color& ground() {
    static const auto color = pair("#FFFFFF", "#08090A");
    return color;
}
const platform::ui::Color& groupedGround() {
    static const auto color = pair("#F2F2F7", "#08090A");
    return color;
}
const platform::ui::Color& surface() {
    static const auto color = pair("#F4F4F6", "#161718");
    return color;
}
const platform::ui::Color& text() {
    static const auto color = pair("#0A0A0B", "#F7F8F8");
    return color;
}
const platform::ui::Color& muted() {
    static const auto color = pair("#6E7179", "#8A8F98");
    return color;
}
const platform::ui::Color& glow() {
    static const platform::ui::Color color(1, 45.0 / 255, 45.0 / 255, 1);
    return color;
}
}  // namespace Ink

}  // namespace velmoran
