/*
 * Builds the run panel's blocks and the layout helpers they rely on. BalancedLines binary-searches
 * for the narrowest width at which a text needs no extra line. FadedEdges and FadedSides pass
 * their scroll view through watchingEnds, whose scroll callback keeps two state flags; those flags
 * decide which ends of an edgeMask gradient fade out. Panel stacks a glass sheet and an optional
 * action row below the bar's headroom, and PanelCard and PanelText fill that sheet. PillRow
 * chooses between an inline row of pills and a scrolling one, which pills can ask through the
 * revealPill hook to bring them into view.
 */
#include "VelmoranKit/Keyboard/PanelKit.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <string>
#include <utility>

#include "Platform/UI/Button.hpp"
#include "VelmoranKit/Design/Design.hpp"
#include "VelmoranKit/Design/KeyboardColors.hpp"
#include "VelmoranKit/Keyboard/KeyboardView.hpp"
#include "VelmoranKit/Skills/Words.hpp"

namespace velmoran {

namespace ui = platform::ui;
using platform::Rect;
using platform::Size;

namespace {

constexpr double inf = ui::infinity;

// Lets the view grow on both axes, aligned as given.
ui::FrameSpec fill(ui::Alignment alignment) {
    ui::FrameSpec spec;
    spec.maxWidth = inf;
    spec.maxHeight = inf;
    spec.alignment = alignment;
    return spec;
}
// Lets the view grow on the width only.
ui::FrameSpec fullWidth(ui::Alignment alignment) {
    ui::FrameSpec spec;
    spec.maxWidth = inf;
    spec.alignment = alignment;
    return spec;
}

ui::Shape roundedShape(double radius) {
    ui::Shape shape;
    shape.kind = ui::ShapeKind::rounded;
    shape.radius = radius;
    return shape;
}
ui::Shape capsuleShape() {
    ui::Shape shape;
    shape.kind = ui::ShapeKind::capsule;
    return shape;
}

// The fade mask along an axis of `extent`: `start` long at the start, `end`
// long at the end, each fading to nothing when its flag is set.
ui::Gradient edgeMask(double extent, double start, double end, bool fadeStart, bool fadeEnd, bool horizontal) {
    // A zero, negative or non-finite extent becomes 1 so the division is defined. For example,
    // extent 200 with start 16 and end 30 gives a = 0.08 and b = 0.85. b is clamped to at least a,
    // so the stops stay in order when start + end exceeds the extent.
    const double e = std::isfinite(extent) && extent > 0 ? extent : 1;
    const double a = std::clamp(start / e, 0.0, 1.0);
    const double b = std::clamp(1 - end / e, a, 1.0);
    const ui::Color black = ui::Color::black();
    ui::Gradient mask;
    if (horizontal) {
        // A horizontal mask runs left to right at mid-height. A vertical mask keeps the gradient's
        // own start and end.
        mask.start = {0, 0.5};
        mask.end = {1, 0.5};
    }
    // An outer stop is transparent only when its flag is set. With both flags clear the mask is
    // opaque throughout and nothing fades.
    mask.stops = {{black.opacity(fadeStart ? 0 : 1), 0}, {black, a}, {black, b}, {black.opacity(fadeEnd ? 0 : 1), 1}};
    return mask;
}

// The scroll view, keeping `start` set while content lies before its
// viewport along the axis and `end` while more follows. The scroll view may
// report to its own view as well.
ui::Node watchingEnds(const ui::Node& content, bool horizontal, ui::StateRef<bool> start, ui::StateRef<bool> end) {
    ui::Node scroll = content;
    // Any scrolled callback the content already had runs first, so setting these flags does not
    // replace it.
    scroll.handlers->scrolled = [horizontal, start, end, also = content.handlers->scrolled](platform::Point offset,
                                                                                         Size content, Size viewport) {
        if (also) also(offset, content, viewport);
        const double at = horizontal ? offset.x : offset.y;
        const double seen = horizontal ? viewport.width : viewport.height;
        const double whole = horizontal ? content.width : content.height;
        // There is 1 point of slack at each end. For example, offset 100, viewport 200 and content
        // 400 give 300 < 399, so more follows.
        const bool before = at > 1;
        const bool after = at + seen < whole - 1;
        // A flag is written only when its value changes.
        if (before != start.get()) start.set(before);
        if (after != end.get()) end.set(after);
    };
    return scroll;
}

}  // namespace

// ---- balanced lines ---------------------------------------------------------

double BalancedLines::width(ui::Subviews& children, double offered) {
    // A non-finite or negative offered width becomes 0.
    const double w = std::isfinite(offered) ? std::max(0.0, offered) : 0;
    // This is the height at the full width; no narrower width may exceed it by more than 0.5.
    const double full = children.sizeThatFits(0, w, std::nullopt).height;
    // The search runs from 30% of the width up to the full width. Twelve halvings shrink the
    // interval to 0.7w/4096, which for w = 300 is about 0.05 points. `high` starts at w, so it
    // always fits.
    double low = 0.3 * w, high = w;
    for (int step = 0; step < 12; ++step) {
        const double mid = (low + high) / 2;
        if (children.sizeThatFits(0, mid, std::nullopt).height > full + 0.5) low = mid;
        else high = mid;
    }
    // Rounding up keeps the width at or above the last width that fitted.
    return std::ceil(high);
}

Size BalancedLines::sizeThatFits(std::optional<double> width, std::optional<double> height, ui::Subviews& children) {
    if (children.size() == 0) return {0, 0};
    // With no width or an infinite one, the child is measured as proposed; a NaN width counts as
    // no proposal.
    if (!width || !std::isfinite(*width)) {
        return children.sizeThatFits(0, width && !std::isnan(*width) ? width : std::nullopt, height);
    }
    const double w = std::max(0.0, *width);
    // Reports the whole offered width, but the height of the text at its balanced width.
    return {w, children.sizeThatFits(0, BalancedLines::width(children, w), std::nullopt).height};
}

void BalancedLines::placeSubviews(Rect bounds, ui::Subviews& children) {
    if (children.size() == 0) return;
    const double w = BalancedLines::width(children, bounds.width());
    const Size size = children.sizeThatFits(0, w, std::nullopt);
    // Only the first child is placed, at the balanced width and centred on both axes.
    children.place(0, {bounds.midX() - w / 2, bounds.midY() - size.height / 2}, w, std::nullopt);
}

ui::Node balancedLines(ui::Node text) {
    return ui::CustomLayout(std::make_shared<BalancedLines>(), {std::move(text)}, "BalancedLines");
}

// ---- faded edges --------------------------------------------------------------

ui::Node FadedEdges::body(const ui::Env& env) const {
    // Both flags start false, so nothing fades before the first scroll report.
    const auto top = env.state<bool>("top", false);
    const auto bottom = env.state<bool>("bottom", false);
    ui::Node scroll = watchingEnds(content, false, top, bottom);
    // These values are copied into locals so the closure does not capture `this`.
    const double length = this->length, bottomLength = this->bottomLength;
    const bool fadeTop = top.get(), fadeBottom = bottom.get();
    return ui::GeometryReader([scroll = std::move(scroll), length, bottomLength, fadeTop, fadeBottom](Size size) {
        ui::Node masked = scroll;
        // The mask's extent is the reader's height.
        return std::move(masked).gradientMask(edgeMask(size.height, length, bottomLength, fadeTop, fadeBottom, false));
    });
}

ui::Node fadedEdges(ui::Node scroll, double length, std::optional<double> bottom) {
    // The bottom fade defaults to the top fade's length.
    return ui::view(FadedEdges{length, bottom.value_or(length), std::move(scroll)});
}

// ---- faded sides ----------------------------------------------------------------

ui::Node FadedSides::body(const ui::Env& env) const {
    const auto before = env.state<bool>("before", false);
    const auto after = env.state<bool>("after", false);
    ui::Node scroll = watchingEnds(content, true, before, after);
    // The mask runs left to right whatever the direction: the reading order's
    // leading side is the right one in a right-to-left layout.
    const bool rtl = env[ui::layoutDirection] == ui::LayoutDirection::rightToLeft;
    // In right-to-left layout the left side gets the trailing length (30) and fades when more
    // follows; the right side gets 18 and fades when content lies before.
    const double leftLength = rtl ? trailing : leading, rightLength = rtl ? leading : trailing;
    const bool fadeLeft = rtl ? after.get() : before.get();
    const bool fadeRight = rtl ? before.get() : after.get();
    return ui::GeometryReader([scroll = std::move(scroll), leftLength, rightLength, fadeLeft, fadeRight](Size size) {
        ui::Node masked = scroll;
        return std::move(masked).gradientMask(edgeMask(size.width, leftLength, rightLength, fadeLeft, fadeRight, true));
    });
}

ui::Node fadedSides(ui::Node scroll) { return ui::view(FadedSides{std::move(scroll)}); }

// ---- the panel kit --------------------------------------------------------------

ui::Node reach(ui::Node view, ui::Insets insets) {
    return std::move(view).contentShapeOutset(insets);
}

ui::Node Panel::body(const ui::Env& env) const {
    const double bar = env[keyboardHeadroom];
    // The sheet fills the room from the top-leading corner, with a glass ground clipped to radius
    // 26 and 6.5 points at each side.
    ui::Node sheet = ui::Node(content)
                         .framed(fill(ui::Alignment::topLeading()))
                         .background(ui::RoundedRectangle(26).fill(ui::Paint(ui::Color::clear())).glassEffect(ui::Glass::regular))
                         .clipShape(roundedShape(26))
                         .element(ui::ElementMode::contain)
                         .identifier("panel-sheet")
                         .padding(ui::Insets::horizontal(6.5));
    std::vector<ui::Node> rows{std::move(sheet)};
    if (actions) rows.push_back(ui::Node(*actions).element(ui::ElementMode::contain).identifier("panel-actions"));
    // The panel starts below the bar: headroom 42 gives a top padding of 50. The sheet and the
    // action row are 10 apart.
    return ui::VStack(std::move(rows), 10).padding(ui::Insets{bar + 8, 0, 8, 0});
}

ui::Node PanelCard::body(const ui::Env& env) const {
    const KeyboardColors& colors = env[keyboardColors];
    // This builds a fresh card on each call, because each of the two arrangements below needs its
    // own copy.
    const auto words = [&] {
        ui::Node texts = ui::VStack({ui::Text(title, ui::Font{17, ui::FontWeight::semibold, ui::FontDesign::standard})
                                         .foregroundColor(colors.label)
                                         .fixedSize(false, true),
                                     ui::Text(detail, ui::Font{15}).foregroundColor(colors.note).fixedSize(false, true)},
                                    3, ui::HAlign::leading)
                             .framed(fullWidth(ui::Alignment::leading()));
        return ui::HStack({picture, std::move(texts)}, 12, ui::VAlign::top)
            .padding(ui::Insets{16, 16, 16, 16})
            .element(ui::ElementMode::contain)
            .identifier(id);
    };
    // Shows the plain card when it fits vertically. Otherwise it shows a scrolling copy with
    // 16-point faded edges.
    return ui::ViewThatFits({words(), fadedEdges(ui::ScrollView(words()), 16)}, ui::FitAxes::vertical);
}

double PanelText::shown(double room, double text) {
    // When the text is taller, the cut keeps whole lines plus 16 points. For example, room 200:
    // (200 − 16) / 24.3 = 7.57, so 7 lines, which gives 186.1. A tiny room still keeps one line
    // (40.3), even if that is more than the room.
    if (text > room + 0.5) return std::max(std::floor((room - 14 - 2) / lineHeight), 1.0) * lineHeight + 14 + 2;
    return room;
}

ui::Node PanelText::body(const ui::Env& env) const {
    const KeyboardColors& colors = env[keyboardColors];
    // The content height is 0 until the scroll view first reports, so the first layout uses the
    // whole room.
    const auto height = env.state<double>("height", 0);
    ui::Node label = ui::Text(text, ui::Font{17})
                         .lineSpacing(4)
                         .foregroundColor(colors.label)
                         .framed(fullWidth(ui::Alignment::leading()))
                         .padding(ui::Insets{14, 16, 14, 16})
                         .identifier(id);
    ui::Node scroll = ui::ScrollView(std::move(label));
    scroll.handlers->scrolled = [height](platform::Point, Size content, Size) {
        if (content.height != height.get()) height.set(content.height);
    };
    // Layout sees the height as it was when this body was built; a later report changes the state
    // and takes effect in the next body.
    const double kept = height.get();
    return ui::GeometryReader([scroll = std::move(scroll), kept](Size room) {
               ui::FrameSpec cut;
               cut.height = PanelText::shown(room.height, kept);
               cut.alignment = ui::Alignment::top();
               // The text fades over 30 points at the top and 6 at the bottom. The cut frame is
               // top-aligned, and the filling frame keeps it at the top of the room.
               return fadedEdges(scroll, 30, 6).framed(cut).framed(fill(ui::Alignment::top()));
           });
}

RevealPill RevealPill::make(std::function<void(const Refinement&)> show) {
    // The atomic counter gives each hook a distinct id across threads. The pre-increment makes the
    // first id "reveal-1".
    static std::atomic<unsigned long long> next{0};
    return RevealPill{"reveal-" + std::to_string(++next), std::move(show)};
}

ui::Node PillRow::body(const ui::Env& env) const {
    // In the inline arrangement the primary pill keeps its ideal width, the others follow, and a
    // spacer takes the rest.
    ui::Node fixedPrimary = ui::Node(primary).fixedSize(true, false);
    std::vector<ui::Node> inline_{fixedPrimary};
    for (const ui::Node& pill : more) inline_.push_back(pill);
    inline_.push_back(ui::Spacer(0));
    ui::Node row = ui::HStack(std::move(inline_), 8).padding(ui::Insets::horizontal(6.5));

    // The scrolling arrangement reveals a pill by scrolling to it.
    const auto reveal = env.state<std::optional<std::string>>("reveal", std::nullopt);
    // Each body makes a new hook with a new id, so the hook compares unequal to the previous
    // body's hook. Calling the hook stores the refinement's id as the scroll target.
    const RevealPill hook = RevealPill::make([reveal](const Refinement& refinement) { reveal.set(refinement.id()); });
    ui::Node pills = ui::HStack(more, 8).padding(ui::Insets{0, 4, 0, 6.5});
    // The scroll position follows the `reveal` state and moves with a 0.28 s smooth animation.
    ui::Node scroll = ui::ScrollView(std::move(pills), false).scrollPosition(reveal.get()).animate("smooth", 0.28);
    ui::Node scrolling = ui::HStack({ui::Node(primary).fixedSize(),
                                     fadedSides(std::move(scroll)).environment(revealPill, std::optional<RevealPill>(hook))},
                                    4)
                             .padding(ui::Insets{0, 6.5, 0, 0});
    ui::FrameSpec high;
    high.height = 46;
    // Uses the inline row when it fits across, otherwise the scrolling one. Both are 46 points
    // high.
    return ui::ViewThatFits({std::move(row), std::move(scrolling)}, ui::FitAxes::horizontal).framed(high);
}

ui::Node PillStyle::operator()(ui::Node label, bool, const ui::Env& env) const {
    const KeyboardColors& colors = env[keyboardColors];
    const bool enabled = env[ui::isEnabled];
    const bool primary = kind == Kind::primary;
    const ui::Font font{17, primary ? ui::FontWeight::semibold : ui::FontWeight::regular, ui::FontDesign::standard};
    ui::forEachText(label, [&](ui::TextContent& text) {
        text.font = font;
        text.lineLimit = 1;
    });
    // The disabled colours win over the kind. An enabled primary pill has onLabel ink on a
    // label-coloured ground.
    const ui::Color ink = !enabled ? colors.disabledLabel : primary ? colors.onLabel : colors.label;
    const ui::Color ground = !enabled ? colors.disabledFill : primary ? colors.label : colors.pill;
    ui::FrameSpec tall;
    tall.minHeight = 46;
    // Primary pills get 22 points of side padding and plain ones 18, with at least 46 points of
    // height.
    ui::Node styled = std::move(label)
                          .foregroundColor(ink)
                          .padding(ui::Insets::horizontal(primary ? 22 : 18))
                          .framed(tall)
                          .background(ui::Capsule()
                                          .fill(ui::Paint(ground))
                                          .glassEffect(enabled && primary ? ui::Glass::tinted : ui::Glass::interactive))
                          .clipShape(capsuleShape());
    // The touch area grows by 5 above, 8 below and 4 at each side.
    return reach(std::move(styled), ui::Insets{5, 4, 8, 4});
}

ui::Node pill(std::string caption, PillStyle::Kind kind, std::string id, std::function<void()> action) {
    return ui::view(ui::Button{ui::Text(std::move(caption)), PillStyle{kind}, std::move(action), std::move(id), nullptr});
}

ui::Node MarkLoader::body(const ui::Env& env) const {
    const KeyboardColors& colors = env[keyboardColors];
    const bool still = env[ui::reduceMotion];
    const auto on = env.state<bool>("on", false);
    // A non-finite or non-positive size becomes 0.
    const double s = std::isfinite(size) && size > 0 ? size : 0;
    ui::Node mark = VelmoranMark::shape()
                        .fill(ui::Paint(colors.label))
                        .framed(s, s)
                        .opacity(still ? 0.7 : on.get() ? 1 : 0.35)
                        .scaleEffect(still ? 1 : on.get() ? 1 : 0.86)
                        .label(Words::shown("Working"))
                        .identifier("mark-loader");
    if (still) return mark;
    return std::move(mark)
        .animate("easeInOut-repeat-autoreverse", 0.7)
        .onChange<bool>(true, true, [on](const bool&, const bool&) {
            // `on` is set only once.
            if (!on.get()) on.set(true);
        });
}

ui::Node OpenLabel::body(const ui::Env&) const {
    // The arrow is laid out 5 points after the text but hidden.
    return ui::HStack({ui::Text(text),
                       ui::Symbol("arrow.up.right", 13)
                           .font(ui::Font{13, ui::FontWeight::semibold, ui::FontDesign::standard})
                           .hidden()},
                      5);
}

}  // namespace velmoran
