#pragma once
// The top of the phone keyboard and the blocks its screens are made of.
//
// `KeyboardContainer` fills the keyboard's frame with one screen at a time
// (the bar over the keys, the voice panel, the clipboard or snippets shelf,
// or the panel of the run's phase), paints the backdrop and the light behind
// it, and wires the keyboard model, the run controller and voice typing to
// each other and to the host through the closures it is given.
//
// The rest are the blocks of the run panels and the suggestion bar: the
// panel frame, card, text cut at whole lines, pill row and pill style, the
// working mark and open label, balanced lines and faded edges, the bar's slot
// style and icon buttons, and the modifiers that put views on the bar line
// and govern the bar's touches. Colours come from `keyboardColors`, fixed
// texts through `Words`.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/UI/Button.hpp"
#include "Platform/UI/Node.hpp"
#include "VelmoranKit/Design/KeyboardLight.hpp"
#include "VelmoranKit/Keyboard/ClipboardPanel.hpp"
#include "VelmoranKit/Keyboard/Coach.hpp"
#include "VelmoranKit/Keyboard/RailModel.hpp"
#include "VelmoranKit/Keyboard/SnippetsPanel.hpp"
#include "VelmoranKit/Records/ClipItem.hpp"
#include "VelmoranKit/Records/Snippet.hpp"

namespace velmoran {

class KeyboardModel;
class KeyPresses;
class RunController;
class VoiceTyping;
struct KeyboardLanguage;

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

// ---- the container ---------------------------------------------------------

class KeyboardContainer {
public:
    using Clipboard = std::function<std::vector<ClipItem>()>;
    using Snippets = std::function<std::vector<Snippet>()>;
    // The host's word predictor: the typed word and its language to words.
    using Predict = std::function<std::vector<std::string>(const std::string&, const KeyboardLanguage&)>;
    using OpenApp = std::function<void(const std::string&)>;
    using OnEvent = std::function<void(KeyboardEvent)>;

    // Reads `snippets()` and then `clipboard()`, once each, only when
    // starting on the shelf; calls nothing else.
    KeyboardContainer(std::shared_ptr<KeyboardModel> model, std::shared_ptr<RunController> run, Clipboard clipboard,
                      ClipboardPictures pictures, bool suggestLanguage, Predict predict, OpenApp openApp,
                      OnEvent onEvent, bool startOnClipboard, std::shared_ptr<VoiceTyping> voice, Snippets snippets,
                      KeyboardShelf startShelf);

    // ---- heights for code outside the container -------------------------------
    static constexpr double barHeight = 42;
    // The usual keyboard's height.
    static constexpr double height() { return 253; }
    // The height of the fit for a screen width: compact wins over the globe row.
    static double height(bool globe, bool compact, double width);

    // The light's mode for the run's phase, voice typing and the rail.
    static KeyboardLight::Mode lightMode(const RunController& run, const VoiceTyping* voice, const KeyboardModel& model);

    platform::ui::Node body(const platform::ui::Env& env) const;

    std::shared_ptr<KeyboardModel> model;
    std::shared_ptr<RunController> run;
    Clipboard clipboard;
    ClipboardPictures pictures;
    bool suggestLanguage = true;
    Predict predict;
    OpenApp openApp;
    OnEvent onEvent;
    std::shared_ptr<VoiceTyping> voice;
    Snippets snippets;

    // The view-local state, kept by the host under the container's identity,
    // and the key presses both key views share.
    struct Local {
        platform::ui::StateRef<bool> showClipboard;
        platform::ui::StateRef<std::vector<ClipItem>> clips;
        platform::ui::StateRef<KeyboardShelf> shelf;
        platform::ui::StateRef<std::vector<Snippet>> snippetList;
        platform::ui::StateRef<bool> barFree;
        platform::ui::StateRef<std::shared_ptr<KeyPresses>> presses;
    };

private:
    // What the initialiser seeded; reaches the state only when it is first made.
    struct Seeds {
        bool showClipboard = false;
        std::vector<ClipItem> clips;
        KeyboardShelf shelf = KeyboardShelf::clipboard;
        std::vector<Snippet> snippetList;
    };
    Seeds seeds_;

    // The container value the screens' closures hold: views are values, and
    // the one being evaluated goes when its evaluation ends.
    using Self = std::shared_ptr<const KeyboardContainer>;

    Local local(const platform::ui::Env& env) const;
    platform::ui::Node screens(const Self& self, const Local& local, const platform::ui::Env& env) const;
    platform::ui::Node content(const Self& self, const Local& local, const platform::ui::Env& env) const;
    platform::ui::Node keys(const Self& self, const Local& local, const platform::ui::Env& env) const;
    platform::ui::Node lineEditor(const Local& local) const;
    platform::ui::Node clipboardList(const Self& self, const Local& local) const;
    platform::ui::Node corner(const Self& self, const Local& local, const platform::ui::Env& env) const;
    platform::ui::Node globeRow() const;
    platform::ui::Node light(const platform::ui::Env& env) const;
    // The host's closures, called so that one that throws costs only its
    // answer (the failure goes to the failure observer).
    std::vector<ClipItem> readClipboard() const;
    std::vector<Snippet> readSnippets() const;
    bool copyPicture(const ClipItem& item) const;
    std::optional<ClipboardWatch::Withheld> withheldNow() const;
    void open(const std::string& page) const;
    void tell(KeyboardEvent event) const;
    void back(const Local& local) const;
    void openShelf(const Local& local) const;
    void pick(const Snippet& snippet, const Local& local) const;
    void pick(const ClipItem& item, const Local& local) const;
    bool panelUp(const Local& local) const;
    bool keysBusy() const;
    bool drawsGlobeRow(const platform::ui::Env& env) const;
};

}  // namespace velmoran
