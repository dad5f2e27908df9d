#pragma once
// The vertical scroller of run panels whose content may not fit: a stack of
// the content with a little room above and below, its edges faded while
// more lies beyond them.
#include <vector>

#include "Platform/UI/Node.hpp"

namespace velmoran {

struct PanelScroll {
    std::vector<platform::ui::Node> content;
    // The room kept above and below the content inside the scroller.
    static constexpr double margin = 4;
    static constexpr double fade = 16;
    platform::ui::Node body(const platform::ui::Env& env) const;
};

}  // namespace velmoran
