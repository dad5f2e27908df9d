#pragma once
// How big a text is. The standard measurer is deterministic, for tests: half
// an em per character (a whole em for wide ones), lines 1.194 em high. The
// renderer's measurer uses the drawing fonts. Both break lines where the
// platform does (between words), through `textLines`.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// One line of a text as it shows, and its width.
struct TextLine {
    std::string text;
    double width = 0;
    bool cut = false;  // stands for more of the text than it shows
    friend bool operator==(const TextLine&, const TextLine&) = default;
};

// The character that stands for what a cut text leaves out.
inline constexpr std::string_view ellipsis = "\u2026";

// The lines a text shows within `width` (none or infinite: unbounded), where
// `advance` gives each character's width and a line's width is the sum of
// its characters'. Lines end at the text's own line ends and, where the next
// word would not fit, at the last place the language lets a line break
// (ICU's line breaking: after spaces, between CJK characters, ...); the
// spaces a line breaks after hang outside it. A word longer than a line
// breaks between characters. With more lines than its limit, the text's last
// shown line is cut as its truncation mode says and marked with an ellipsis.
// An empty text has one empty line.
std::vector<TextLine> textLines(const TextContent& text, std::optional<double> width,
                                const std::function<double(std::string_view character)>& advance);
// The size of those lines: as wide as the widest (a cut text takes the whole
// width it was offered), lines 1.194 em high with the text's spacing between.
Size sizeOfLines(const std::vector<TextLine>& lines, const TextContent& text, std::optional<double> width);

}  // namespace velmoran::platform::ui
