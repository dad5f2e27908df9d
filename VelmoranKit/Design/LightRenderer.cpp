#include "VelmoranKit/Design/LightRenderer.hpp"

namespace velmoran {

const LightRenderer& LightRenderer::none() {
    static const LightRenderer renderer{
        [](KeyboardLight&, LightPalette) { return platform::ui::EmptyView(); },
        [](KeyboardLight&, LightPalette, double) { return platform::ui::EmptyView(); },
    };
    return renderer;
}

}  // namespace velmoran
