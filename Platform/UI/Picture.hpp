#pragma once
// Pictures of laid-out trees, for people: PNG files drawn with the DejaVu
// fonts. Glass is a translucent fill, symbols are placeholder glyphs (a
// rounded box with the symbol's initial), animations show their end state.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "Platform/UI/Node.hpp"
#include "Platform/UI/TextMeasurer.hpp"

namespace velmoran::platform::ui {

struct PictureOptions {
    double scale = 2;
    Appearance appearance = Appearance::aqua;
};

// Draws the laid-out tree in `size` points at the options' scale and writes
// it as a PNG; nothing is left at `out` when it fails. Nothing on success,
// else what went wrong.
std::optional<std::string> writePNG(const Node& root, Size size, const PictureOptions& options,
                                    const std::filesystem::path& out);

// Measures texts with the drawing fonts.
std::shared_ptr<TextMeasurer> fontMeasurer();
// Frees the font and drawing caches once nothing is drawn or measured any
// more (no measurer left), so a program ends with all its memory returned.
void finishPictures();

}  // namespace velmoran::platform::ui
