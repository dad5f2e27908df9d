#include "VelmoranKit/Keyboard/PanelRowStyle.hpp"

#include "VelmoranKit/Design/KeyboardColors.hpp"

namespace velmoran {

namespace ui = platform::ui;

ui::Node PanelRowStyle::operator()(ui::Node label, bool pressed, const ui::Env& env) const {
    const KeyboardColors& colors = env[keyboardColors];
    // No animation and no disabled look: the highlight follows the finger.
    ui::Node highlight = ui::RoundedRectangle(radius)
                             .fill(ui::Paint(pressed ? colors.soft : ui::Color::clear()))
                             .padding(ui::Insets::all(inset));
    return std::move(label).background(std::move(highlight)).padding(ui::Insets::horizontal(sides));
}

}  // namespace velmoran
