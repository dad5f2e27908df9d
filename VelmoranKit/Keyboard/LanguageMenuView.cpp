/*
 * Draws a `LanguageMenu` as a highlight behind the lit row and one text button per language, then
 * puts them on the glass panel that `menuGlass` makes. The rows are in keyboard coordinates, but
 * the layers are stacked from the panel's top-leading corner, so every offset subtracts the
 * panel's origin. `menuGlass` frames the stack to the panel's size, places it at the panel's
 * centre, and sets the glass shape behind it. It is tinted when the colours give a menu colour,
 * else regular glass over a clear fill.
 */
#include "VelmoranKit/Keyboard/LanguageMenuView.hpp"

#include <string>
#include <utility>
#include <vector>

#include "VelmoranKit/Design/KeyboardColors.hpp"

namespace velmoran {

namespace ui = platform::ui;

ui::Node LanguageMenuView::body(const ui::Env& env) const {
    const auto& colors = env[keyboardColors];
    const platform::Rect& panel = menu.panel;
    // For example, a row at (20, 100) in a panel at (14, 94) is offset by (6, 6).
    const auto at = [&](const platform::Rect& row) {
        return std::pair{row.minX() - panel.minX(), row.minY() - panel.minY()};
    };
    // A negative lit index matches no row, so no label is drawn as lit.
    const auto isLit = [&](std::size_t i) { return menu.lit && *menu.lit >= 0 && static_cast<std::size_t>(*menu.lit) == i; };
    std::vector<ui::Node> layers;
    // The highlight is added only for an index inside the rows, and it is added first so that the
    // labels stack above it.
    if (menu.lit && *menu.lit >= 0 && static_cast<std::size_t>(*menu.lit) < menu.rows.size()) {
        const platform::Rect& row = menu.rows[static_cast<std::size_t>(*menu.lit)];
        const auto [x, y] = at(row);
        layers.push_back(ui::RoundedRectangle(13).fill(colors.menuLit).framed(row.width(), row.height()).offset(x, y));
    }
    // The loop stops at the shorter list, so a menu with fewer rows than languages never reads
    // past the rows.
    for (std::size_t i = 0; i < menu.languages.size() && i < menu.rows.size(); ++i) {
        const KeyboardLanguage& language = menu.languages[i];
        const platform::Rect& row = menu.rows[i];
        const bool lit = isLit(i);
        const auto [x, y] = at(row);
        // Each label is one line of the language's own name, shrunk down to 70% before it is cut.
        // It is padded 12 on each side and starts from the leading edge of the host's direction;
        // the lit label is semibold.
        layers.push_back(ui::Text(language.info().nativeName(),
                                  ui::Font{16, lit ? ui::FontWeight::semibold : ui::FontWeight::regular})
                             .foregroundColor(lit ? colors.onMenuLit : colors.label)
                             .lineLimit(1)
                             .minimumScaleFactor(0.7)
                             .padding(ui::Insets{0, 12, 0, 12})
                             .framed(row.width(), row.height(), ui::Alignment::leading())
                             .environment(ui::layoutDirection, direction)
                             .offset(x, y)
                             .identifier("language-" + language.code)
                             .button(lit));
    }
    return menuGlass(std::move(layers), panel, colors, "snappySpring", 0.14).identifier("language-menu");
}

ui::Node menuGlass(std::vector<ui::Node> layers, const platform::Rect& panel, const KeyboardColors& colors,
                   std::string animation, double duration) {
    ui::FrameSpec size;
    size.width = panel.width();
    size.height = panel.height();
    size.alignment = ui::Alignment::topLeading();
    // With no menu colour, the shape is filled clear and only the regular glass shows.
    ui::Node glass = ui::RoundedRectangle(19).fill(colors.menu.value_or(ui::Color(0, 0, 0, 0)));
    std::move(glass).glassEffect(colors.menu ? ui::Glass::tinted : ui::Glass::regular);
    return ui::ZStack(std::move(layers), ui::Alignment::topLeading())
        .framed(size)
        .animate(std::move(animation), duration)
        .background(std::move(glass))
        .position(panel.midX(), panel.midY());
}

}  // namespace velmoran
