#include "VelmoranKit/Design/KeyboardPalette.hpp"

#include <array>
#include <utility>

#include "Platform/Foundation/Json.hpp"

namespace velmoran {

namespace {

using Role = ThemeColor KeyboardPalette::*;
using OptionalRole = std::optional<ThemeColor> KeyboardPalette::*;

constexpr std::array<std::pair<const char*, Role>, 21> requiredRoles{{
    {"label", &KeyboardPalette::label},
    {"onLabel", &KeyboardPalette::onLabel},
    {"pressed", &KeyboardPalette::pressed},
    {"specialPressed", &KeyboardPalette::specialPressed},
    {"barText", &KeyboardPalette::barText},
    {"barTextSoft", &KeyboardPalette::barTextSoft},
    {"divider", &KeyboardPalette::divider},
    {"popup", &KeyboardPalette::popup},
    {"popupLit", &KeyboardPalette::popupLit},
    {"menuLit", &KeyboardPalette::menuLit},
    {"onMenuLit", &KeyboardPalette::onMenuLit},
    {"lit", &KeyboardPalette::lit},
    {"litPressed", &KeyboardPalette::litPressed},
    {"soft", &KeyboardPalette::soft},
    {"marked", &KeyboardPalette::marked},
    {"dot", &KeyboardPalette::dot},
    {"note", &KeyboardPalette::note},
    {"done", &KeyboardPalette::done},
    {"pill", &KeyboardPalette::pill},
    {"disabledFill", &KeyboardPalette::disabledFill},
    {"disabledLabel", &KeyboardPalette::disabledLabel},
}};

constexpr std::array<std::pair<const char*, OptionalRole>, 5> optionalRoles{{
    {"key", &KeyboardPalette::key},
    {"special", &KeyboardPalette::special},
    {"menu", &KeyboardPalette::menu},
    {"veil", &KeyboardPalette::veil},
    {"scrim", &KeyboardPalette::scrim},
}};

ThemeColor hex(std::string_view text, double alpha = 1) { return ThemeColor::fromHex(text, alpha); }

}  // namespace

const KeyboardPalette& KeyboardPalette::systemLight() {
    static const KeyboardPalette palette = [] {
        KeyboardPalette p;
        p.label = hex("#000000");
        p.onLabel = hex("#FFFFFF");
        p.pressed = hex("#A3A4AA");
        p.specialPressed = hex("#ADB2BC");
        p.barText = hex("#000000");
        p.barTextSoft = hex("#000000", 0.72);
        p.divider = hex("#D3D4D9");
        p.popup = hex("#FFFFFF");
        p.popupLit = hex("#E4E4E6");
        p.menuLit = hex("#000000");
        p.onMenuLit = hex("#FFFFFF");
        p.lit = hex("#FFFFFF");
        p.litPressed = hex("#000000", 0.07);
        p.soft = hex("#000000", 0.07);
        p.marked = hex("#DADDE3");
        p.dot = hex("#000000", 0.6);
        p.note = hex("#6E7179");
        p.done = hex("#18915A");
        p.pill = hex("#FFFFFF");
        p.disabledFill = hex("#767680", 0.12);
        p.disabledLabel = hex("#000000", 0.6);
        return p;
    }();
    return palette;
}

const KeyboardPalette& KeyboardPalette::systemDark() {
    static const KeyboardPalette palette = [] {
        KeyboardPalette p;
        p.label = hex("#F5F5F5");
        p.onLabel = hex("#1C1C1E");
        p.pressed = hex("#7B7B7D");
        p.specialPressed = hex("#7B7B7D");
        p.barText = hex("#F5F5F5");
        p.barTextSoft = hex("#F5F5F5", 0.72);
        p.divider = hex("#414145");
        p.popup = hex("#676767");
        p.popupLit = hex("#777779");
        p.menuLit = hex("#F5F5F5");
        p.onMenuLit = hex("#1C1C1E");
        p.lit = hex("#444444");
        p.litPressed = hex("#5C5C5C");
        p.soft = hex("#FFFFFF", 0.1);
        p.marked = hex("#6E6E70");
        p.dot = hex("#F5F5F5", 0.6);
        p.note = hex("#8A8F98");
        p.done = hex("#4CB782");
        p.pill = hex("#444444");
        p.disabledFill = hex("#767680", 0.24);
        p.disabledLabel = hex("#FFFFFF", 0.6);
        return p;
    }();
    return palette;
}

void to_json(nlohmann::json& json, const KeyboardPalette::Wash& wash) {
    json = nlohmann::json{{"top", wash.top}, {"bottom", wash.bottom}};
}

void from_json(const nlohmann::json& json, KeyboardPalette::Wash& wash) {
    wash = KeyboardPalette::Wash{json.at("top").get<ThemeColor>(), json.at("bottom").get<ThemeColor>()};
}

void to_json(nlohmann::json& json, const KeyboardPalette& palette) {
    json = nlohmann::json::object();
    if (palette.wash) json["wash"] = *palette.wash;
    for (const auto& [name, role] : optionalRoles) {
        if (palette.*role) json[name] = *(palette.*role);
    }
    for (const auto& [name, role] : requiredRoles) json[name] = palette.*role;
}

void from_json(const nlohmann::json& json, KeyboardPalette& palette) {
    if (!json.is_object()) throw nlohmann::json::type_error::create(302, "a palette is not an object", &json);
    KeyboardPalette read;
    if (const auto found = json.find("wash"); found != json.end()) read.wash = found->get<KeyboardPalette::Wash>();
    for (const auto& [name, role] : optionalRoles) {
        if (const auto found = json.find(name); found != json.end()) read.*role = found->get<ThemeColor>();
    }
    for (const auto& [name, role] : requiredRoles) read.*role = json.at(name).get<ThemeColor>();
    palette = read;
}

}  // namespace velmoran
