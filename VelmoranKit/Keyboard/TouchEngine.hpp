#pragma once
// The touch tracker that drives the keyboard model: every finger on the keys.
#include <optional>

#include "Platform/Foundation/Geometry.hpp"
#include "VelmoranKit/Keyboard/LanguageKeys.hpp"

namespace velmoran {

class KeyboardModel;

class TouchEngine {
public:
    TouchEngine() = default;
    TouchEngine(const TouchEngine&) = delete;
    TouchEngine& operator=(const TouchEngine&) = delete;

    // The key a touch point means on the model's current layout; none where
    // there is none.
    std::optional<Key> key(platform::Point at, KeyboardModel& model);
    // Drops all presses, keys down and the callout.
    void reset();
    // Types every press still pending, so that all typed keys reach the model.
    void settle(KeyboardModel& model);
};

}  // namespace velmoran
