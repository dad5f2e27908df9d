#include "VelmoranKit/Keyboard/RefineRow.hpp"

#include <atomic>

namespace velmoran {

RevealPill RevealPill::make(std::function<void(const Refinement&)> show) {
    static std::atomic<unsigned long long> next{0};
    return RevealPill{"reveal-" + std::to_string(++next), std::move(show)};
}

// For now the sides stay sharp: the scroll view is shown as it is.
platform::ui::Node FadedSides::body(const platform::ui::Env&) const { return content; }

platform::ui::Node fadedSides(platform::ui::Node scroll) { return platform::ui::view(FadedSides{std::move(scroll)}); }

}  // namespace velmoran
