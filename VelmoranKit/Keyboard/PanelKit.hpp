#pragma once
// The blocks the keyboard's run panels and suggestion bar are made of: the
// panel frame, card, text cut at whole lines, pill row and pill style, the
// working mark and open label, balanced lines and faded edges and sides, the
// bar's slot style and icon buttons, and the modifiers that put views on the
// bar line and govern the bar's touches. Colours come from `keyboardColors`,
// fixed texts through `Words`.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/UI/Node.hpp"
#include "VelmoranKit/Engine/Refinement.hpp"
#include "VelmoranKit/Keyboard/RailModel.hpp"

namespace velmoran {

class KeyboardModel;

enum class HorizontalEdge { leading, trailing };

// ---- balanced lines and faded edges ---------------------------------------

// Lays one text out at the narrowest width that costs no extra line.
class BalancedLines final : public platform::ui::Layout {
public:
    platform::Size sizeThatFits(std::optional<double> width, std::optional<double> height,
                                platform::ui::Subviews& children) override;
    void placeSubviews(platform::Rect bounds, platform::ui::Subviews& children) override;
    // The balanced width of the first child within `width`.
    static double width(platform::ui::Subviews& children, double width);
};
platform::ui::Node balancedLines(platform::ui::Node text);

// Fades a vertical scroll view's top while content lies above and its bottom
// while more lies below.
struct FadedEdges {
    double length = 16;
    double bottomLength = 16;
    platform::ui::Node content;
    platform::ui::Node body(const platform::ui::Env& env) const;
};
platform::ui::Node fadedEdges(platform::ui::Node scroll, double length, std::optional<double> bottom = std::nullopt);

// Fades a horizontal scroll view's leading side over 18 points while content
// lies before it and its trailing side over 30 points while more follows.
struct FadedSides {
    platform::ui::Node content;
    static constexpr double leading = 18;
    static constexpr double trailing = 30;
    platform::ui::Node body(const platform::ui::Env& env) const;
};
platform::ui::Node fadedSides(platform::ui::Node scroll);

// ---- the run panel kit ----------------------------------------------------

// Enlarges the touch area by the insets without changing the layout.
platform::ui::Node reach(platform::ui::Node view, platform::ui::Insets insets);

struct Panel {
    platform::ui::Node content;
    std::optional<platform::ui::Node> actions;  // none: no action row
    platform::ui::Node body(const platform::ui::Env& env) const;
};

struct PanelCard {
    std::string id;
    std::string title;
    std::string detail;
    platform::ui::Node picture;
    platform::ui::Node body(const platform::ui::Env& env) const;
};

struct PanelText {
    std::string text;
    std::string id;
    static constexpr double lineHeight = 24.3;
    // The height the text may take in `room`: cut after a whole line when it
    // is taller, at least one line.
    static double shown(double room, double text);
    platform::ui::Node body(const platform::ui::Env& env) const;
};

// The hook through which a pill asks the row that scrolls it to bring it
// into view.
struct RevealPill {
    std::string id;
    std::function<void(const Refinement&)> show;

    // A hook with a fresh identity.
    static RevealPill make(std::function<void(const Refinement&)> show);
    friend bool operator==(const RevealPill& a, const RevealPill& b) { return a.id == b.id; }
};

inline const platform::ui::EnvKey<std::optional<RevealPill>> revealPill{"revealPill", std::nullopt};

struct PillRow {
    platform::ui::Node primary;
    std::vector<platform::ui::Node> more;
    platform::ui::Node body(const platform::ui::Env& env) const;
};

struct PillStyle {
    enum class Kind { primary, plain };
    Kind kind = Kind::plain;
    platform::ui::Node operator()(platform::ui::Node label, bool pressed, const platform::ui::Env& env) const;
};
// A pill button: the caption in `PillStyle` of the kind.
platform::ui::Node pill(std::string caption, PillStyle::Kind kind, std::string id, std::function<void()> action);

struct MarkLoader {
    double size = 24;
    platform::ui::Node body(const platform::ui::Env& env) const;
};

struct OpenLabel {
    std::string text;
    platform::ui::Node body(const platform::ui::Env& env) const;
};

// ---- the suggestion bar's pieces ------------------------------------------

inline const platform::ui::EnvKey<double> barLift{"barLift", 0};
inline const platform::ui::EnvKey<std::optional<HorizontalEdge>> slotEdge{"slotEdge", std::nullopt};
inline const platform::ui::EnvKey<double> barIconLift{"barIconLift", 0};

struct SlotStyle {
    bool lit = false;
    platform::ui::Node operator()(platform::ui::Node label, bool pressed, const platform::ui::Env& env) const;
    static platform::ui::Node pill(platform::ui::Color color, const platform::ui::Env& env);
};

// Bar text moved onto the bar's text line, the whole slot taking taps.
platform::ui::Node barWords(platform::ui::Node content, const platform::ui::Env& env);

struct BarIconStyle {
    platform::ui::Node operator()(platform::ui::Node label, bool pressed, const platform::ui::Env& env) const;
};

struct BarIconButton {
    struct Hold {
        std::function<void()> began;
        std::function<void()> ended;
    };
    static constexpr double holdAfter = 0.35;
    static constexpr double holdReach = 10;
    static constexpr double absorb = 0.5;

    std::string symbol;
    std::string label;
    std::string id;
    HorizontalEdge edge = HorizontalEdge::leading;
    std::optional<double> size;
    double reachBelow = 0;
    std::optional<Hold> hold;
    std::function<void()> action;

    // The symbol's size and weight when none is given.
    static double symbolSize(std::string_view symbol, std::optional<double> size);
    static platform::ui::FontWeight symbolWeight(std::string_view symbol);
    // The button's height for the bar's headroom.
    static double height(double bar);

    platform::ui::Node body(const platform::ui::Env& env) const;
};

// Any view on the bar line: moved down by `barIconLift`, 37 points high.
platform::ui::Node onBarLine(platform::ui::Node content, const platform::ui::Env& env);
struct OnBarLine {
    platform::ui::Node content;
    platform::ui::Node body(const platform::ui::Env& env) const { return onBarLine(content, env); }
};

// The bar takes touches only while the space bar is at rest.
struct BarTouches {
    std::shared_ptr<KeyboardModel> model;
    platform::ui::Node content;
    static bool takesTouches(RailModel::Phase phase) { return phase == RailModel::Phase::idle; }
    platform::ui::Node body(const platform::ui::Env& env) const;
};

// Tells the keyboard light whether the space bar is held; draws nothing.
struct SpacePressed {
    std::shared_ptr<KeyboardModel> model;
    static bool pressed(RailModel::Phase phase) {
        return phase == RailModel::Phase::pressing || phase == RailModel::Phase::rail;
    }
    platform::ui::Node body(const platform::ui::Env& env) const;
};

}  // namespace velmoran
