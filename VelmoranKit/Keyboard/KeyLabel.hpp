#pragma once
// How a key caption is drawn: its size by script, the text drawn for marks
// and joiners, the language whose letter shapes it uses, and its lift.
#include <optional>
#include <string>
#include <string_view>

#include "VelmoranKit/Keyboard/LanguageCatalog.hpp"

namespace velmoran::KeyLabel {

// The caption's font size in points.
double size(std::string_view text);
// The text to draw: a lone mark on a dotted circle, joiners by name.
std::string drawn(std::string_view text);
// The language identifier whose glyph shapes captions of the language use
// ("bg", "sr", "mk"), or none for the default shapes.
std::optional<std::string> shapes(const KeyboardLanguage& language);
// How many points the caption is raised.
double lift(std::string_view text);

}  // namespace velmoran::KeyLabel
