/*
 * Builds the keyboard's fixed colours, each a light and a dark value made from hex strings. Each
 * pair is created on its first call and kept for the rest of the program.
 */
#include "VelmoranKit/Keyboard/KeyboardView.hpp"

namespace velmoran::KeyboardMetrics {

namespace {

using platform::ui::Color;

// The first string is the light appearance's value, the second the dark's.
Color pair(std::string_view light, std::string_view dark) { return Color(Color::hex(light), Color::hex(dark)); }

}  // namespace

const Color& plate() {
    // A function-local static, so the pair is built once, with initialisation the language makes
    // thread-safe.
    static const Color made = pair("#E7E8EC", "#2D2D2E");
    return made;
}
const Color& key() {
    static const Color made = pair("#FFFFFF", "#585858");
    return made;
}
const Color& label() {
    static const Color made = pair("#000000", "#F5F5F5");
    return made;
}
const Color& onLabel() {
    static const Color made = pair("#FFFFFF", "#1C1C1E");
    return made;
}

}  // namespace velmoran::KeyboardMetrics
