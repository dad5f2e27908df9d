#pragma once
// The animated light along the keyboard. The container writes its two
// inputs; a renderer steps its eased values once per drawn frame.
#include "Platform/Runtime/Observers.hpp"

namespace velmoran {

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

private:
    platform::Observers observers_;
    Mode mode_;
    bool spacePressed_ = false;
};

}  // namespace velmoran
