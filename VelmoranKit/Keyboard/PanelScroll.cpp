#include "VelmoranKit/Keyboard/PanelScroll.hpp"

#include "VelmoranKit/Keyboard/PanelKit.hpp"

namespace velmoran {

namespace ui = platform::ui;

ui::Node PanelScroll::body(const ui::Env&) const {
    // The stand-in's scroll view has no separate indicator insets, bounce or
    // edge-effect settings: the content margins and the faded edges are what
    // shows.
    ui::Node stack = ui::VStack(content, 0, ui::HAlign::center).padding(ui::Insets{margin, 0, margin, 0});
    return fadedEdges(ui::ScrollView(std::move(stack)), fade);
}

}  // namespace velmoran
