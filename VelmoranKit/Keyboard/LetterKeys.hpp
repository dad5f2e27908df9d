#pragma once
// Which script rule a typed key goes through: the language's own rule, else
// the layout's vowel joining or its dead keys.
#include <optional>
#include <string>
#include <string_view>

#include "VelmoranKit/Keyboard/LanguageCatalog.hpp"
#include "VelmoranKit/Keyboard/ScriptRules.hpp"

namespace velmoran {
class LanguageLayout;
}

namespace velmoran::LetterKeys {

// The edit the language's script rule makes of a typed key, nil when the key
// is typed as it is. `composed` is the text before the caret right after a
// rule swallowed a key; the rules that swallow keys read and replace it.
std::optional<LetterEdit> edit(std::string_view before, std::string_view key, std::string_view code,
                               LanguageInfo::Composing composing, const LanguageLayout& layout,
                               std::optional<std::string>& composed);

}  // namespace velmoran::LetterKeys
