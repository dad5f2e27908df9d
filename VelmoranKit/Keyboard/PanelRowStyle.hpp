#pragma once
// The pressed look of full-width rows in run panels: a soft rounded
// highlight just inside the row while it is held, nothing otherwise.
#include "Platform/UI/Node.hpp"

namespace velmoran {

struct PanelRowStyle {
    static constexpr double radius = 16;
    static constexpr double inset = 2;
    static constexpr double sides = 4;
    platform::ui::Node operator()(platform::ui::Node label, bool pressed, const platform::ui::Env& env) const;
};

}  // namespace velmoran
