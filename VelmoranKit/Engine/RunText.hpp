#pragma once
// Cuts a field's text down to what one run may take.
#include <cstddef>
#include <string>
#include <string_view>

namespace velmoran::RunText {

// Characters (grapheme clusters) one run may take.
inline constexpr std::size_t maxCharacters = 4000;

// Trims white space and line breaks; a longer text keeps its last
// maxCharacters characters, starting after the first space or line feed in
// them, so it keeps the end nearest the caret and starts at a word.
std::string prepare(std::string_view text);

}  // namespace velmoran::RunText
