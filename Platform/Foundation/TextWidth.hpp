#pragma once
// How wide a line of text is in DejaVu Sans (the system font here), read
// with FreeType from the font file: the sum of the glyphs' advances, without
// shaping. Main thread or one thread at a time.
#include <optional>
#include <string_view>

namespace velmoran::platform::TextWidth {

// Points at `size` points; none when the font cannot be read.
std::optional<double> of(std::string_view text, double size);

}  // namespace velmoran::platform::TextWidth
