#pragma once
// How big a text is. The standard measurer is deterministic, for tests: half
// an em per character (a whole em for wide ones), lines 1.194 em high,
// wrapping at characters. The renderer's measurer uses the drawing font.
#include <memory>
#include <optional>

#include "Platform/Foundation/Geometry.hpp"
#include "Platform/UI/Node.hpp"

namespace velmoran::platform::ui {

class TextMeasurer {
public:
    virtual ~TextMeasurer() = default;
    // The text's size within `width` (none or infinite: on as few lines as
    // it needs), on at most its line limit of lines.
    virtual Size measure(const TextContent& text, std::optional<double> width) = 0;

    static std::shared_ptr<TextMeasurer> standard();
    // Remembers answers by text, font and width; for repeated layouts.
    static std::shared_ptr<TextMeasurer> cached(std::shared_ptr<TextMeasurer> inner);
};

inline constexpr double lineHeightFactor = 1.194;

}  // namespace velmoran::platform::ui
