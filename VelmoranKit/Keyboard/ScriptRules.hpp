#pragma once
// Edits that a script's input rules make of the text before the caret.
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "VelmoranKit/Keyboard/LanguageCatalog.hpp"
#include "VelmoranKit/Keyboard/TextTarget.hpp"

namespace velmoran {

// What a script rule makes of a key: a text that ends the text before the
// caret, taken back, and what goes in its place. Both empty swallows the key.
struct LetterEdit {
    std::string replacing;
    std::string insert;

    LetterEdit() = default;
    // Drops the characters both texts share at their start: replacing "ab"
    // with "ac" takes back only "b".
    LetterEdit(std::string_view replacing, std::string_view with);

    void apply(TextTarget& target) const;
    friend bool operator==(const LetterEdit&, const LetterEdit&) = default;
};

}  // namespace velmoran

namespace velmoran::AccentKeys {

// base letter -> accented letter, upper-case pairs included.
using Table = std::map<std::string, std::string, std::less<>>;
// The table a dead key uses in a layout, if any.
const Table* marks(std::string_view key, std::string_view layout);
std::optional<LetterEdit> edit(std::string_view before, std::string_view key, std::string_view layout);

}  // namespace velmoran::AccentKeys

namespace velmoran::Indic {

bool isConsonant(char32_t scalar);
std::optional<LetterEdit> edit(std::string_view before, std::string_view key);

// Whether a layout joins vowels to the consonant before them: "ta.Tamil",
// and the alphabetic layouts of the Indic scripts that compose.
bool composes(std::string_view layoutId);

}  // namespace velmoran::Indic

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
