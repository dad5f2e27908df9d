#pragma once
// The animated light along the keyboard. The container writes its two
// inputs; a renderer steps its eased values once per drawn frame.
#include <optional>

#include "Platform/Runtime/Observers.hpp"

namespace velmoran {

// What a renderer draws at one moment.
struct LightMotion {
    double gather = 0;
    double offset = 0;
    double stretch = 0;
    double heldLevel = 0;
    double cornerFollow = 0;

    static constexpr LightMotion rest() { return {}; }
    friend bool operator==(const LightMotion&, const LightMotion&) = default;
};

class KeyboardLight {
public:
    // holding(stop:), off, running, waitingForAccess, result.
    struct Mode {
        enum class Kind { holding, off, running, waitingForAccess, result };
        Kind kind = Kind::off;
        int stop = 0;  // the lit rail stop, for holding only

        static Mode holding(int stop) { return {Kind::holding, stop}; }
        static Mode off() { return {Kind::off, 0}; }
        static Mode running() { return {Kind::running, 0}; }
        static Mode waitingForAccess() { return {Kind::waitingForAccess, 0}; }
        static Mode result() { return {Kind::result, 0}; }
        friend bool operator==(const Mode&, const Mode&) = default;
    };

    KeyboardLight() = default;
    KeyboardLight(const KeyboardLight&) = delete;
    KeyboardLight& operator=(const KeyboardLight&) = delete;

    platform::Observers& observers() { return observers_; }

    const Mode& mode() const { return mode_; }
    void setMode(Mode mode) {
        if (mode_ == mode) return;
        mode_ = mode;
        observers_.tell("mode");
    }
    bool spacePressed() const { return spacePressed_; }
    void setSpacePressed(bool pressed) {
        if (spacePressed_ == pressed) return;
        spacePressed_ = pressed;
        observers_.tell("spacePressed");
    }

    // The `spaceLevel` targets while the space bar is up and held.
    static constexpr double spaceRest = 0.16;
    static constexpr double spacePressedLevel = 0.55;

    bool isOn() const { return mode_.kind != Mode::Kind::off; }
    double level() const { return level_; }
    double spaceLevel() const { return spaceLevel_; }

    // The sideways offset of the light over a lit rail stop (2 is the middle).
    static double offset(int stop) { return ((stop - 2) / 5.0) * 402 / 126; }

    // Eases the outputs to time `t` (seconds, any monotonic base), counting
    // 60 Hz frames and never more than 15 at once. The first call, a repeated
    // time and a time going back only record the time. Allocates nothing and
    // tells no observer: renderers call it once per frame.
    void step(double t);
    // The motion to draw at `t`; changes nothing.
    LightMotion motion(double t) const;

private:
    platform::Observers observers_;
    Mode mode_;
    bool spacePressed_ = false;
    double level_ = 0;
    double spaceLevel_ = spaceRest;
    double gather_ = 0;
    double held_ = 0;
    double amp_ = 0;
    double off_ = 0;
    std::optional<double> last_;
};

}  // namespace velmoran
