#include "VelmoranKit/Design/KeyboardTheme.hpp"

#include <algorithm>

#include "Platform/Foundation/Json.hpp"

#include "VelmoranKit/Design/SkillColors.hpp"
#include "VelmoranKit/Skills/SettingEnums.hpp"
#include "VelmoranKit/Skills/Words.hpp"

namespace velmoran {

const KeyboardTheme& KeyboardTheme::system() {
    static const KeyboardTheme theme{std::string(systemID), "iOS", KeyboardPalette::systemLight(),
                                     KeyboardPalette::systemDark(), std::nullopt, std::nullopt};
    return theme;
}

const std::vector<KeyboardTheme>& KeyboardTheme::builtIn() {
    static const std::vector<KeyboardTheme> themes = [] {
        std::vector<KeyboardTheme> all;
        for (const KeyboardTint tint : KeyboardTints::allCases) {
            const auto color = fromSkillColorRaw(rawValue(tint));
            all.push_back(color ? tinted(*color) : system());
        }
        return all;
    }();
    return themes;
}

KeyboardTheme KeyboardTheme::tinted(SkillColor color) {
    const std::string raw(rawValue(color));
    return KeyboardTheme{raw,
                         raw,
                         KeyboardPalette::tinted(color, platform::ui::ColorScheme::light),
                         KeyboardPalette::tinted(color, platform::ui::ColorScheme::dark),
                         LightPalettes::of(color),
                         std::nullopt};
}

KeyboardTheme KeyboardTheme::ofPhoto(const ThemePhoto& photo) {
    return KeyboardTheme{std::string(photoID),
                         std::string(photoID),
                         KeyboardPalette::photo(photo, platform::ui::ColorScheme::light),
                         KeyboardPalette::photo(photo, platform::ui::ColorScheme::dark),
                         std::nullopt,
                         photo};
}

KeyboardTheme KeyboardTheme::named(std::string_view id, const std::optional<ThemePhoto>& photo) {
    if (id == photoID && photo) return ofPhoto(*photo);
    const auto& themes = builtIn();
    const auto found = std::find_if(themes.begin(), themes.end(), [&](const KeyboardTheme& t) { return t.id == id; });
    return found != themes.end() ? *found : system();
}

std::string KeyboardTheme::photoName() { return Words::shown("Your photo"); }

std::string KeyboardTheme::shownName() const {
    if (id == systemID) return "iOS";
    if (id == photoID) return photoName();
    if (const auto color = fromSkillColorRaw(id)) {
        if (fromKeyboardTintRaw(id)) return SkillColors::name(*color);
    }
    return name;
}

void to_json(nlohmann::json& json, const KeyboardTheme& theme) {
    json = nlohmann::json{{"id", theme.id}, {"name", theme.name}, {"light", theme.light}, {"dark", theme.dark}};
    if (theme.glow) json["glow"] = *theme.glow;
    if (theme.photo) json["photo"] = *theme.photo;
}

void from_json(const nlohmann::json& json, KeyboardTheme& theme) {
    if (!json.is_object()) throw nlohmann::json::type_error::create(302, "a theme is not an object", &json);
    KeyboardTheme read{json.at("id").get<std::string>(), json.at("name").get<std::string>(),
                       json.at("light").get<KeyboardPalette>(), json.at("dark").get<KeyboardPalette>(),
                       std::nullopt, std::nullopt};
    if (const auto glow = json.find("glow"); glow != json.end()) read.glow = glow->get<LightPalette>();
    if (const auto photo = json.find("photo"); photo != json.end()) read.photo = photo->get<ThemePhoto>();
    theme = std::move(read);
}

}  // namespace velmoran
