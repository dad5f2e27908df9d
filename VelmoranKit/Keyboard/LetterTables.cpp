/*
 * Looks a language's packed letter table up in KeyboardData; nothing when it has none.
 */
#include "VelmoranKit/Keyboard/LetterTables.hpp"

#include "VelmoranKit/Keyboard/Data/KeyboardData.hpp"

namespace velmoran::LetterTables {

std::optional<std::string_view> packed(std::string_view code) { return KeyboardData::letterTable(code); }

}  // namespace velmoran::LetterTables
