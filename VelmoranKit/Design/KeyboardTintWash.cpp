#include "VelmoranKit/Design/KeyboardTintWash.hpp"

#include "VelmoranKit/Design/KeyboardWash.hpp"

namespace velmoran {

platform::ui::Node KeyboardTintWash::body(const platform::ui::Env&) const {
    namespace ui = platform::ui;
    if (!wash) return ui::EmptyView();
    ui::Gradient gradient;
    for (const KeyboardWash::Stop& stop : KeyboardWash::stops(fill)) {
        const ThemeColor& end = stop.end == KeyboardWash::End::top ? wash->top : wash->bottom;
        // The drawn stop takes the strength uncapped, unlike a sampled one.
        gradient.stops.push_back(
            {ui::Color(end.red, end.green, end.blue, 1).opacity(stop.strength * end.alpha), stop.location});
    }
    return ui::UnevenRoundedRectangle(corner, 0, 0, corner).fill(ui::Paint(gradient)).allowsHitTesting(false);
}

}  // namespace velmoran
