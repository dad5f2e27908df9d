#include "VelmoranKit/Design/KeyboardTheme.hpp"

namespace velmoran {

KeyboardTheme KeyboardTheme::named(std::string_view id, const std::optional<ThemePhoto>& photo) {
    KeyboardTheme theme{std::string(id), std::nullopt, std::nullopt};
    if (id == "photo" && photo) {
        theme.photo = photo;
        theme.glow = photo->glow;
    }
    return theme;
}

}  // namespace velmoran
