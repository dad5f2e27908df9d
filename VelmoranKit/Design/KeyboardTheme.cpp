#include "VelmoranKit/Design/KeyboardTheme.hpp"

#include <algorithm>

#include "VelmoranKit/Skills/SettingEnums.hpp"

namespace velmoran {

const KeyboardTheme& KeyboardTheme::system() {
    static const KeyboardTheme theme{std::string(systemID), "iOS", std::nullopt, std::nullopt};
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
    return KeyboardTheme{raw, raw, LightPalettes::of(color), std::nullopt};
}

KeyboardTheme KeyboardTheme::ofPhoto(const ThemePhoto& photo) {
    return KeyboardTheme{std::string(photoID), std::string(photoID), std::nullopt, photo};
}

KeyboardTheme KeyboardTheme::named(std::string_view id, const std::optional<ThemePhoto>& photo) {
    if (id == photoID && photo) return ofPhoto(*photo);
    const auto& themes = builtIn();
    const auto found = std::find_if(themes.begin(), themes.end(), [&](const KeyboardTheme& t) { return t.id == id; });
    return found != themes.end() ? *found : system();
}

}  // namespace velmoran
