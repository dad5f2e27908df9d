#pragma once
// Every finger on the keys. The key views hand each touch over by an opaque
// id with a point and a time; the engine decides which key it means, tracks
// it as a press and turns presses into the keyboard model's actions: typing
// with roll-over, page keys and shift with chords, delete with key repeat,
// the space bar's rail and trackpad, the language key and its menu, holds,
// flicks and slides. It publishes the keys down and the preview callout,
// owns the wake-up deadlines of holds and repeats, and feeds the touch
// learner. Main queue only.
//
// Wake-ups: after every began, moved, ended and cancelled the caller drops
// its pending wake-up and asks `wake(now)`; when that gives a time it wakes
// then and calls `woke(now, due, model)`, scheduling again with its answer.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/Geometry.hpp"
#include "Platform/Runtime/Observers.hpp"
#include "VelmoranKit/Keyboard/KeyboardGeometry.hpp"
#include "VelmoranKit/Keyboard/KeyboardModel.hpp"
#include "VelmoranKit/Keyboard/LanguageKeys.hpp"
#include "VelmoranKit/Keyboard/TouchCalibration.hpp"
#include "VelmoranKit/Keyboard/TouchLearner.hpp"
#include "VelmoranKit/Keyboard/TouchModel.hpp"

namespace velmoran {

class TouchEngine final : public std::enable_shared_from_this<TouchEngine> {
public:
    enum class Feedback { tap, hold, turned };
    // A touch's opaque id, as the touch source gives it.
    using TouchID = std::uint64_t;
    using Resolve = std::function<std::optional<Key>(platform::Point, const std::vector<KeyFrame>&,
                                                     const TouchModel::Weight&, const TouchCalibration*,
                                                     std::optional<double> pace)>;

    struct Press {
        Key key;
        platform::Rect rect;
        platform::Point start;
        platform::Point last;
        double downAt = 0;
        bool done = false;
        std::optional<double> holdAt;
        double repeated = 0;  // delete: seconds after the touch-down up to which repeat steps were taken
        std::optional<KeyboardModel::Shift> shiftBefore;  // shift: the state before the touch-down
        bool chorded = false;
        std::optional<KeyPage> returnTo;
        bool plain = true;
        std::optional<std::string> flick;
    };
    struct Callout {
        Key key;
        platform::Rect rect;
        friend bool operator==(const Callout&, const Callout&) = default;
    };

    static constexpr double letterHold = 0.38;
    static constexpr double languageHold = 0.3;
    static constexpr double repeatFrom = 0.45;
    static constexpr double charStep = 0.09;
    static constexpr double wordsFrom = 1.45;
    static constexpr double wordStep = 0.18;
    static constexpr double lateBy = 0.05;
    static constexpr double postpone = 0.03;
    static constexpr int postponedWakes = 3;

    TouchEngine();
    TouchEngine(const TouchEngine&) = delete;
    TouchEngine& operator=(const TouchEngine&) = delete;

    platform::Observers& observers() { return observers_; }

    // Observed: told only on a real change.
    const std::vector<Key>& keysDown() const { return keysDown_; }
    const std::optional<Callout>& callout() const { return callout_; }

    // Asks the host for feedback; nothing by default.
    std::function<void(Feedback)> feedback = [](Feedback) {};
    // The key a touch means; the touch model with spreads 5.0 and 7.5 by default.
    Resolve resolve;
    TouchLearner learner;

    void began(TouchID id, platform::Point at, double time, double width, KeyboardModel& model);
    void moved(TouchID id, platform::Point to, double time, KeyboardModel& model);
    void ended(TouchID id, double time, KeyboardModel& model);
    void cancelled(TouchID id, double time, KeyboardModel& model);
    std::optional<double> wake(double now) const;
    std::optional<double> woke(double now, double due, KeyboardModel& model);
    // Types every pending press now, as a roll-over at the current uptime.
    void settle(KeyboardModel& model);
    // The keys under the fingers changed: character presses take the key now under their start.
    void keysChanged(KeyboardModel& model);
    void reset();
    // The key a point means on the model's current keys; none where there is none.
    std::optional<Key> key(platform::Point at, KeyboardModel& model);
    // The key a point means on the letters of another layout (the one a word
    // was typed on before the keyboard turned), at the model's width, bottom
    // row and calibration, with that layout's letter weights.
    std::optional<Key> key(platform::Point at, const LanguageLayout& layout, const TouchModel::Weight& weight,
                           std::optional<double> pace, const KeyboardModel& model) const;
    bool isDown(const Key& key) const;
    std::optional<double> nextDeadline() const;

    const std::map<TouchID, Press>& presses() const { return presses_; }

private:
    struct Cache {
        KeyPage page;
        double width;
        std::shared_ptr<const LanguageLayout> layout;
        BottomRow bottom;
        bool compact;
        std::vector<KeyFrame> frames;
    };

    const std::vector<KeyFrame>& frames(const KeyboardModel& model);
    void refuse(TouchID id);
    void store(TouchID id, const Press& press);
    void remove(TouchID id);
    void setKeysDown();
    void setCallout(std::optional<Callout> callout);
    void clearCallout(const Key& of);
    void rollOver(double time, KeyboardModel& model, std::optional<TouchID> except);
    void type(TouchID id, Press& press, KeyboardModel& model);
    void held(const KeyboardModel::HoldOutcome& outcome, Press& press, KeyboardModel& model);
    void wordEnded(KeyboardModel& model);
    void chord();
    void advance(double now, KeyboardModel& model);
    bool flickTo(Press& press, platform::Point point);
    void slide(Press& press, platform::Point point, KeyboardModel& model);
    std::optional<std::string> slotOf(const Press& press, const KeyboardModel& model) const;
    // The first repeat step time after `after` seconds.
    static double nextStep(double after);

    std::map<TouchID, Press> presses_;
    std::vector<Key> keysDown_;
    std::optional<Callout> callout_;
    std::vector<TouchID> order_;
    std::vector<TouchID> ignored_;
    double width_ = 0;
    std::optional<Cache> cache_;
    std::optional<double> landed_;
    int lateWakes_ = 0;
    platform::Observers observers_;
};

}  // namespace velmoran
