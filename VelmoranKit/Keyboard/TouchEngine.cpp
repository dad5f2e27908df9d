#include "VelmoranKit/Keyboard/TouchEngine.hpp"

namespace velmoran {

// The engine keeps no presses yet: no key under any point, nothing pending.
std::optional<Key> TouchEngine::key(platform::Point, KeyboardModel&) { return std::nullopt; }

void TouchEngine::reset() {}

void TouchEngine::settle(KeyboardModel&) {}

}  // namespace velmoran
