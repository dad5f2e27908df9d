#pragma once
// The packed letter n-gram tables of the keyboard languages (English has its
// own table in EnglishLetterModel).
#include <optional>
#include <string_view>

namespace velmoran::LetterTables {

// The packed text of a two-letter language code's table, or nothing:
// alphabet, "\n", order, "\n", Base64 of raw DEFLATE wrapped at 116.
std::optional<std::string_view> packed(std::string_view code);

}  // namespace velmoran::LetterTables
