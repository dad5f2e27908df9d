#include "VelmoranKit/Keyboard/SpaceTrackpad.hpp"

namespace velmoran {

void CursorPad::stop() { on_ = false; }

void CursorPad::answered() {}

}  // namespace velmoran
