#include "VelmoranKit/Keyboard/RefineRow.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "VelmoranKit/Keyboard/KeyboardContainer.hpp"
#include "VelmoranKit/Keyboard/KeyboardView.hpp"
#include "VelmoranKit/Skills/RefinementNames.hpp"
#include "VelmoranKit/Skills/Words.hpp"

namespace velmoran {

namespace ui = platform::ui;

RevealPill RevealPill::make(std::function<void(const Refinement&)> show) {
    static std::atomic<unsigned long long> next{0};
    return RevealPill{"reveal-" + std::to_string(++next), std::move(show)};
}

ui::Node FadedSides::body(const ui::Env& env) const {
    const auto before = env.state<bool>("before", false);
    const auto after = env.state<bool>("after", false);
    ui::Node scroll = content;
    scroll.handlers.scrolled = [before, after, also = content.handlers.scrolled](platform::Point offset,
                                                                                  platform::Size content,
                                                                                  platform::Size viewport) {
        if (also) also(offset, content, viewport);
        const bool hiddenBefore = offset.x > 1;
        const bool hiddenAfter = offset.x + viewport.width < content.width - 1;
        if (hiddenBefore != before.get()) before.set(hiddenBefore);
        if (hiddenAfter != after.get()) after.set(hiddenAfter);
    };
    // The mask runs left to right whatever the direction: the reading order's
    // leading side is the right one in a right-to-left layout.
    const bool rtl = env[ui::layoutDirection] == ui::LayoutDirection::rightToLeft;
    const double leftLength = rtl ? trailing : leading, rightLength = rtl ? leading : trailing;
    const bool fadeLeft = rtl ? after.get() : before.get();
    const bool fadeRight = rtl ? before.get() : after.get();
    return ui::GeometryReader([scroll = std::move(scroll), leftLength, rightLength, fadeLeft, fadeRight](platform::Size size) {
        const double w = std::isfinite(size.width) && size.width > 0 ? size.width : 1;
        const double a = std::clamp(leftLength / w, 0.0, 1.0);
        const double b = std::clamp(1 - rightLength / w, a, 1.0);
        const ui::Color black = ui::Color::black();
        ui::Gradient mask;
        mask.start = {0, 0.5};
        mask.end = {1, 0.5};
        mask.stops = {{black.opacity(fadeLeft ? 0 : 1), 0}, {black, a}, {black, b}, {black.opacity(fadeRight ? 0 : 1), 1}};
        ui::Node masked = scroll;
        return std::move(masked).gradientMask(std::move(mask));
    });
}

ui::Node fadedSides(ui::Node scroll) { return ui::view(FadedSides{std::move(scroll)}); }

std::string ResultButtonsPicture::insert() { return Words::shown("Insert"); }

ui::Node ResultButtonsPicture::body(const ui::Env&) const {
    std::vector<ui::Node> more;
    for (const Refinement& button : buttons) {
        more.push_back(pill(RefinementNames::name(button, skills), PillStyle::Kind::plain, "", [] {}).id(button.id()));
    }
    ui::Node panel = ui::view(Panel{ui::view(PanelText{text, "picture-result"}),
                                    ui::view(PillRow{pill(insert(), PillStyle::Kind::primary, "", [] {}), std::move(more)})});
    ui::FrameSpec high;
    high.height = 164;
    return std::move(panel)
        .padding(ui::Insets{-38, 0, 4, 0})
        .padding(ui::Insets::horizontal(6))
        .framed(high)
        .background(ui::ColorView(KeyboardMetrics::plate()))
        .environment(ui::dynamicTypeSize, ui::DynamicTypeSize::large)
        .allowsHitTesting(false);
}

}  // namespace velmoran
