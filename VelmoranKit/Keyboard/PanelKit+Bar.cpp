// The suggestion bar's pieces: the slot style, the icon buttons and the
// modifiers of the bar line and the bar's touches.
#include "VelmoranKit/Keyboard/PanelKit.hpp"

#include <chrono>
#include <cmath>

#include "Platform/Runtime/MainQueue.hpp"
#include "Platform/UI/Button.hpp"
#include "Platform/UI/Frames.hpp"
#include "VelmoranKit/Design/KeyboardColors.hpp"
#include "VelmoranKit/Design/KeyboardLight.hpp"
#include "VelmoranKit/Keyboard/KeyboardModel.hpp"
#include "VelmoranKit/Keyboard/KeyboardView.hpp"

namespace velmoran {

namespace ui = platform::ui;

namespace {

// Returns `atEdge` only when `slotEdge` names this side. With no edge set, both helpers return
// `otherwise`.
double leadingInset(const ui::Env& env, double atEdge, double otherwise) {
    return env[slotEdge] == HorizontalEdge::leading ? atEdge : otherwise;
}
double trailingInset(const ui::Env& env, double atEdge, double otherwise) {
    return env[slotEdge] == HorizontalEdge::trailing ? atEdge : otherwise;
}

}  // namespace

// ---- slots ------------------------------------------------------------------

ui::Node SlotStyle::pill(ui::Color color, const ui::Env& env) {
    // The capsule is 38 high. Its inset is 6.5 on a side that is the bar's edge and 1.7 on other
    // sides, so neighbouring middle slots almost touch. It is lifted by barLift, the same as the
    // words.
    ui::FrameSpec high;
    high.height = 38;
    return ui::Capsule()
        .fill(ui::Paint(std::move(color)))
        .framed(high)
        .padding(ui::Insets{0, leadingInset(env, 6.5, 1.7), 0, trailingInset(env, 6.5, 1.7)})
        .offset(0, env[barLift]);
}

// The offset comes before the filling frame, so only the text moves down by barLift while the
// whole slot keeps its full area.
ui::Node barWords(ui::Node content, const ui::Env& env) {
    return std::move(content).offset(0, env[barLift]).framed(ui::filling());
}

// A lit slot always has a pill, in the pressed colour while pressed. An unlit slot shows the soft
// pill only while pressed and otherwise shows bare words.
ui::Node SlotStyle::operator()(ui::Node label, bool pressed, const ui::Env& env) const {
    const KeyboardColors& colors = env[keyboardColors];
    // Texts without a font of their own are in the system font at 17.
    ui::forEachText(label, [](ui::TextContent& text) {
        // Text stays on one line and may shrink to 70% before it is cut; at 17 points that is
        // about 11.9.
        text.lineLimit = 1;
        text.minimumScale = 0.7;
    });
    // The label gets 10 points on each side, plus 4.8 more on the side that is the bar's edge.
    ui::Node words = barWords(std::move(label)
                                  .foregroundColor(lit ? colors.barText : colors.barTextSoft)
                                  .padding(ui::Insets::horizontal(10))
                                  .padding(ui::Insets{0, leadingInset(env, 4.8, 0), 0, trailingInset(env, 4.8, 0)}),
                              env);
    if (lit) return std::move(words).background(pill(pressed ? colors.litPressed : colors.lit, env));
    if (pressed) return std::move(words).background(pill(colors.soft, env));
    return words;
}

// ---- icon buttons -------------------------------------------------------------

ui::Node BarIconStyle::operator()(ui::Node label, bool pressed, const ui::Env&) const {
    return std::move(label).opacity(pressed ? 0.4 : 1);
}

// A given size wins. Otherwise chevrons are 20 points and every other symbol is 19.
double BarIconButton::symbolSize(std::string_view symbol, std::optional<double> size) {
    if (size) return *size;
    return symbol.starts_with("chevron") ? 20 : 19;
}

ui::FontWeight BarIconButton::symbolWeight(std::string_view symbol) {
    return symbol.starts_with("chevron") ? ui::FontWeight::medium : ui::FontWeight::regular;
}

// Headroom over 30 loses 8 points, so 42 gives 34. Headroom of 30 or less is used as it is.
double BarIconButton::height(double bar) { return bar > 30 ? bar - 8 : bar; }

ui::Node BarIconButton::body(const ui::Env& env) const {
    using Clock = platform::Clock;
    const KeyboardColors& colors = env[keyboardColors];
    // These states outlive a single body: `holding` marks a hold in progress, and `heldUntil`
    // records when the last hold ended.
    const auto holding = env.state<bool>("holding", false);
    const auto heldUntil = env.state<std::optional<Clock::Instant>>("heldUntil", std::nullopt);
    const double pt = symbolSize(symbol, size);
    const double h = height(env[keyboardHeadroom]);
    const bool leading = edge == HorizontalEdge::leading;
    // The frame is 44 wide. A non-finite or negative height becomes 0.
    ui::Node icon = ui::Symbol(symbol, pt)
                        .font(ui::Font{pt, symbolWeight(symbol), ui::FontDesign::standard})
                        .foregroundColor(colors.barText)
                        .offset(0, env[barIconLift])
                        .framed(44, std::isfinite(h) ? std::max(0.0, h) : 0);
    // Both the end-of-hold stamp and the tap check read the main queue's clock, so the two times
    // can be compared.
    const auto now = [] { return platform::MainQueue::shared().clock()->now(); };
    // A tap just after a hold is the same finger lifting: it only clears the mark.
    const auto tapped = [heldUntil, now, action = action] {
        // `absorb` (0.5 s) is converted to the clock's duration. A tap within 0.5 s of the hold's
        // end only clears the stamp; any later tap runs the action.
        if (heldUntil.get() && now() - *heldUntil.get() < std::chrono::duration_cast<Clock::Duration>(
                                                               std::chrono::duration<double>(absorb))) {
            heldUntil.set(std::nullopt);
            return;
        }
        if (action) action();
    };
    const std::optional<Hold> hold = this->hold;
    const auto gestures = [hold, holding, heldUntil, now](ui::Node element, const ui::Env&) {
        // A button without a hold gets no hold gestures at all.
        if (!hold) return element;
        const auto began = [hold, holding] {
            // A second began while already holding is ignored, so `began` fires once per hold.
            if (holding.get()) return;
            holding.set(true);
            if (hold->began) hold->began();
        };
        // An ended and a cancelled hold end alike, so each hold ends exactly once.
        const auto ended = [hold, holding, heldUntil, now] {
            if (!holding.get()) return;
            holding.set(false);
            // The end time is stamped so the tap that comes from lifting the same finger is
            // absorbed.
            heldUntil.set(now());
            if (hold->ended) hold->ended();
        };
        // The hold starts after 0.35 s. A cancel is routed to the same `ended` closure, and the
        // allowed finger movement is set to holdReach (10 points).
        ui::Node out = std::move(element).onHold(holdAfter, began, ended);
        out.handlers->holdCancelled = ended;
        out.handlers->holdMaxDistance = holdReach;
        return out;
    };
    // The touch area grows by reachBelow downward, by 10 on the inner side and by 6 on the outer
    // side; the layout does not change.
    ui::Node button = ui::view(ui::Button{reach(std::move(icon), ui::Insets{0, leading ? 6.0 : 10.0, reachBelow,
                                                                              leading ? 10.0 : 6.0}),
                                          BarIconStyle{}, tapped, id, gestures});
    // Padding of 6 is added only on the side that faces the bar's edge.
    return std::move(button)
        .label(label)
        .padding(ui::Insets{0, leading ? 6.0 : 0, 0, leading ? 0 : 6.0});
}

// ---- the bar line and the bar's touches -----------------------------------------

ui::Node onBarLine(ui::Node content, const ui::Env& env) {
    ui::FrameSpec line;
    line.height = 37;
    return std::move(content).offset(0, env[barIconLift]).framed(line);
}

ui::Node BarTouches::body(const ui::Env&) const {
    // With no model the bar takes touches. With a model it takes them only while the rail phase is
    // idle.
    const bool touches = !model || takesTouches(model->rail().phase());
    return ui::Node(content).allowsHitTesting(touches);
}

ui::Node SpacePressed::body(const ui::Env&) const {
    // A missing model counts as idle, which is not pressed.
    const auto phase = model ? model->rail().phase() : RailModel::Phase::idle;
    // The change handler holds only a weak reference. If the model is gone by the time the phase
    // changes, the light is not told.
    std::weak_ptr<KeyboardModel> weak = model;
    return ui::ColorView(ui::Color::clear())
        .allowsHitTesting(false)
        .onChange<RailModel::Phase>(phase, true, [weak](const RailModel::Phase&, const RailModel::Phase& now) {
            if (auto live = weak.lock()) live->light().setSpacePressed(SpacePressed::pressed(now));
        });
}

}  // namespace velmoran
