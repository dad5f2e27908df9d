#pragma once
// The scroller and the pressed row look of the proposal's card and editors:
// rows stacked with a little room above and below in a scroll view whose
// edges fade, and a rounded soft highlight under the finger.
#include <utility>
#include <vector>

#include "Platform/UI/Node.hpp"
#include "VelmoranKit/Design/KeyboardColors.hpp"
#include "VelmoranKit/Keyboard/KeyboardContainer.hpp"

namespace velmoran::proposal {

inline platform::ui::Node scroll(std::vector<platform::ui::Node> rows) {
    namespace ui = platform::ui;
    ui::Node stack = ui::VStack(std::move(rows), 0, ui::HAlign::center).padding(ui::Insets{4, 0, 4, 0});
    return fadedEdges(ui::ScrollView(std::move(stack)), 16);
}

struct RowStyle {
    platform::ui::Node operator()(platform::ui::Node label, bool pressed, const platform::ui::Env& env) const {
        namespace ui = platform::ui;
        ui::Node highlight = ui::RoundedRectangle(16)
                                 .fill(ui::Paint(pressed ? env[keyboardColors].soft : ui::Color::clear()))
                                 .padding(ui::Insets::all(2));
        return std::move(label).background(std::move(highlight)).padding(ui::Insets::horizontal(4));
    }
};

}  // namespace velmoran::proposal
