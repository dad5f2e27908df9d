#pragma once
// What every key view shares: the keyboard's measures and fixed colours, the
// fade the keys view hands each key, and the environment values through which
// a host tells the key views how much room lies above the keys, whether the
// keyboard is a still picture, and which key's callout to show.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Foundation/Geometry.hpp"
#include "Platform/Runtime/MainTask.hpp"
#include "Platform/Runtime/Observers.hpp"
#include "Platform/UI/Color.hpp"
#include "Platform/UI/Env.hpp"
#include "Platform/UI/Node.hpp"
#include "VelmoranKit/Keyboard/KeyHold.hpp"
#include "VelmoranKit/Keyboard/LanguageKeys.hpp"
#include "VelmoranKit/Skills/SettingEnums.hpp"

namespace velmoran {

struct KeyFade {
    bool blank = false;     // the space bar is a trackpad: captions hide, keys dim
    bool fromMenu = false;  // the trackpad began while the rail menu was up
    friend bool operator==(const KeyFade&, const KeyFade&) = default;
};

namespace KeyboardMetrics {

inline constexpr double keyHeight = 43;
inline constexpr double gap = 6;
inline constexpr double rowGap = 11;
inline constexpr double side = 6.5;
inline constexpr double corner = 8.5;
inline constexpr double height = 211;

// Light and dark pairs, made once.
const platform::ui::Color& plate();
const platform::ui::Color& key();
const platform::ui::Color& label();
const platform::ui::Color& onLabel();

}  // namespace KeyboardMetrics

inline const platform::ui::EnvKey<bool> keyboardIsPicture{"keyboardIsPicture", false};
inline const platform::ui::EnvKey<double> keyboardHeadroom{"keyboardHeadroom", 0};
inline const platform::ui::EnvKey<std::optional<Key>> keyCalloutPreview{"keyCalloutPreview", std::nullopt};
// The keyboard draws its own plate and key colours (the container turns it
// off where the system draws them).
inline const platform::ui::EnvKey<bool> keyboardPlate{"keyboardPlate", true};

class KeyboardModel;
class TouchEngine;

// One key's pressed state, which only that key's view follows.
class KeyPress {
public:
    platform::Observers& observers() { return observers_; }
    bool down() const { return down_; }
    void setDown(bool down) {
        if (down_ == down) return;
        down_ = down;
        observers_.tell("down");
    }

private:
    platform::Observers observers_;
    bool down_ = false;
};

// The spoken names of the special keys, in the interface language.
namespace KeyWords {
const std::string& shift();
const std::string& deleteKey();
const std::string& space();
const std::string& returnKey();
const std::string& letters();
const std::string& numbers();
const std::string& symbols();
const std::string& globe();
const std::string& tab();
const std::string& capsLock();
const std::string& dismiss();
// A keyboard language's name in the interface locale, else its own; an
// unknown language is named as English is. Cached per language.
std::string name(const KeyboardLanguage& language);
}  // namespace KeyWords

// The floating views' shared shadow, a modifier without fields.
struct PopupShadow {
    platform::ui::Node body(platform::ui::Node content) const;
};

// The preview bubble above a pressed letter key.
struct KeyCallout {
    std::string text;
    platform::Rect key;
    double width = 0;
    double headroom = 0;
    KeyLabelWeight weight = KeyLabelWeight::regular;

    // The bubble over `key`, kept inside `width` and below `top`.
    static platform::Rect bubble(platform::Rect key, double width, double top);
    platform::ui::Node body(const platform::ui::Env& env) const;
};

// The popup of a held key: its options, one lit.
struct KeyHoldPopup {
    KeyHold hold;
    std::shared_ptr<KeyboardModel> model;

    // The cells' corner radius: half the first cell's height, at most 10.5.
    double radius() const;
    platform::ui::Node body(const platform::ui::Env& env) const;
};

// The rail's menu above the space bar, the lit stop highlighted.
struct HoldMenu {
    std::shared_ptr<KeyboardModel> model;
    platform::Rect space;
    double bar = 0;
    platform::ui::LayoutDirection direction = platform::ui::LayoutDirection::leftToRight;

    platform::ui::Node body(const platform::ui::Env& env) const;
};

// The space bar: its plate and the product mark, and the rail's stops as
// named accessibility actions.
struct SpaceKey {
    std::shared_ptr<KeyboardModel> model;
    std::shared_ptr<KeyPress> press;
    KeyFade fade;

    // All the bar shows, read from the model, its press and the environment.
    struct Look {
        const KeyboardModel* model = nullptr;
        KeyFade fade;
        platform::ui::Color fill, label;
        std::optional<double> mark;  // the product mark's opacity, none without it
        bool picture = false;
        std::vector<std::string> railStops;
        friend bool operator==(const Look&, const Look&) = default;
    };
    Look look(const platform::ui::Env& env) const;
    std::optional<Look> inputs(const platform::ui::Env& env) const;
    platform::ui::Node body(const platform::ui::Env& env) const;
};

// The key dimming modifier: a key's opacity while a menu is open or the
// space bar is a trackpad, its changes animated with the menu spring.
struct MenuDims {
    std::shared_ptr<KeyboardModel> model;
    Key key;
    KeyFade fade;

    double opacity() const;
    platform::ui::Node body(platform::ui::Node content) const;
};

// The bridge between fingers and the touch engine: every touch event of the
// keys view goes to the engine it owns, the engine is woken at the deadlines
// it asks for, and what it reports is published for the views: one pressed
// state per key and the bubble of a pressed letter.
class KeyPresses final : public std::enable_shared_from_this<KeyPresses> {
public:
    using TouchID = std::uint64_t;
    struct Callout {
        Key key;
        platform::Rect rect;
        friend bool operator==(const Callout&, const Callout&) = default;
    };

    static std::shared_ptr<KeyPresses> make();
    explicit KeyPresses(std::shared_ptr<TouchEngine> engine);
    ~KeyPresses();
    KeyPresses(const KeyPresses&) = delete;
    KeyPresses& operator=(const KeyPresses&) = delete;

    platform::Observers& observers() { return observers_; }
    const std::shared_ptr<TouchEngine>& engine() const { return engine_; }

    // The one press object of a key, made on first use.
    std::shared_ptr<KeyPress> press(const Key& key);
    // The gesture's events of the moment, each handed to the engine.
    void update(const std::vector<platform::ui::SpatialTouch>& events, double width, KeyboardModel& model);
    // The gesture ended: every event's touch ends (or is cancelled) on the engine.
    void finish(const std::vector<platform::ui::SpatialTouch>& events, KeyboardModel& model);
    // Drops every touch: keys lift, the bubble goes, no wake-up is left.
    void reset();
    // Observed ("callout"): told only when it really changes; "keys" is told
    // when the set of keys down changes.
    const std::optional<Callout>& callout() const { return callout_; }
    const std::vector<TouchID>& begun() const { return begun_; }
    // Whether a wake-up of the engine is waiting.
    bool waking() const { return timer_.has_value() && !timer_->isFinished(); }

    // One touch step each; a time of none is the uptime when the step runs.
    void touchBegan(TouchID id, platform::Point at, std::optional<double> time, double width, KeyboardModel& model);
    void touchMoved(TouchID id, platform::Point to, std::optional<double> time, KeyboardModel& model);
    void touchEnded(TouchID id, std::optional<double> time, KeyboardModel& model);
    void touchCancelled(TouchID id, std::optional<double> time, KeyboardModel& model);

private:
    void show();
    void watch();
    void schedule(KeyboardModel& model);
    void forget(TouchID id);

    std::shared_ptr<TouchEngine> engine_;
    std::optional<platform::MainTask> timer_;
    std::vector<std::pair<Key, std::shared_ptr<KeyPress>>> keys_;
    std::vector<Key> shown_;
    std::optional<Callout> callout_;
    std::vector<TouchID> begun_;
    platform::Observers::Subscription watching_;
    platform::Observers observers_;
};

// One key other than the space bar: plate, caption, skill mark and its
// accessibility element.
struct KeyFace {
    Key key;
    std::shared_ptr<KeyboardModel> model;
    std::shared_ptr<KeyPress> press;
    KeyFade fade;
    bool second = false;
    bool wide = false;

    // All the face shows, read from the model, the key's press and the
    // environment: a key whose look is the same is not drawn again.
    struct Look {
        enum class Drawn { plain, pad, bottom, hinted };  // how a character key's caption is drawn
        Key key = Key::space();
        const KeyboardModel* model = nullptr;
        KeyFade fade;
        bool second = false;
        bool wide = false;
        KeyLabelWeight weight = KeyLabelWeight::regular;
        bool picture = false;
        platform::ui::Color fill, label, dot, captionColor;
        bool skilled = false;
        SkillKeyHint skillKeyHint = SkillKeyHint::none;
        std::string text;     // a character key's label
        std::string caption;  // a page or language key's caption, a hint, a pad key's letters
        std::string symbol;
        std::string accessibilityName;
        Drawn drawn = Drawn::plain;
        bool tablet = false;
        std::optional<std::string> skill;  // the shown name of a character key's skill
        friend bool operator==(const Look&, const Look&) = default;
    };
    Look look(const platform::ui::Env& env) const;
    // None while the key shows the light, which moves on its own.
    std::optional<Look> inputs(const platform::ui::Env& env) const;
    platform::ui::Node body(const platform::ui::Env& env) const;
};

// The on-screen keys: one view per key frame, the menus, the bubble and the
// hold popup over them; it writes the keys' width, headroom and the rail's
// rows back to the model.
struct KeyboardView {
    std::shared_ptr<KeyboardModel> model;
    std::shared_ptr<KeyPresses> presses = KeyPresses::make();

    // How long the keys take to turn into a trackpad and back.
    static double trackpadAnimation(bool isTrackpad, bool fromMenu);
    // The tag of the view within that draws the bubble over a pressed key:
    // with the keys' faces, the only one that reads the presses.
    static std::string calloutTag();
    platform::ui::Node body(const platform::ui::Env& env) const;
};

}  // namespace velmoran
