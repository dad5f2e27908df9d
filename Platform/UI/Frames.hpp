#pragma once
// The frames most views ask for: all the width offered, or all the room.
#include "Platform/UI/Node.hpp"

namespace velmoran::platform::ui {

inline FrameSpec wide(Alignment alignment = {}) {
    FrameSpec spec;
    spec.maxWidth = infinity;
    spec.alignment = alignment;
    return spec;
}

inline FrameSpec filling(Alignment alignment = {}) {
    FrameSpec spec = wide(alignment);
    spec.maxHeight = infinity;
    return spec;
}

}  // namespace velmoran::platform::ui
