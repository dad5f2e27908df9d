#pragma once
// The hook through which the keyboard draws its light. The kit draws no
// light of its own: the host puts a renderer into the environment, and
// without one the light layer and the key lights are empty.
#include <functional>

#include "Platform/UI/Node.hpp"
#include "VelmoranKit/Design/KeyboardLight.hpp"
#include "VelmoranKit/Design/LightPalette.hpp"

namespace velmoran {

struct LightRenderer {
    // The light layer of the whole keyboard.
    std::function<platform::ui::Node(KeyboardLight&, LightPalette)> keyboard;
    // The light inside one key of the given corner radius.
    std::function<platform::ui::Node(KeyboardLight&, LightPalette, double)> key;

    // Draws nothing.
    static const LightRenderer& none();
};

inline const platform::ui::EnvKey<LightRenderer> lightRenderer{"lightRenderer", LightRenderer::none()};

}  // namespace velmoran
