#pragma once
// Edits that a script's input rules make of the text before the caret.
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace velmoran {

class TextTarget;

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

// Syllable scripts whose keys join, reorder or mark what was typed before.
namespace velmoran::Sinhala {
std::optional<LetterEdit> edit(std::string_view before, std::string_view key);
}
namespace velmoran::Cherokee {
std::optional<LetterEdit> edit(std::string_view before, std::string_view key);
}
namespace velmoran::Adlam {
// The mark a letter takes when typed twice.
char32_t mark(char32_t letter);
std::optional<LetterEdit> edit(std::string_view before, std::string_view key);
}
namespace velmoran::Manipuri {
std::optional<LetterEdit> edit(std::string_view before, std::string_view key);
}
namespace velmoran::Uyghur {
std::optional<LetterEdit> edit(std::string_view before, std::string_view key);
}
namespace velmoran::Tibetan {
std::optional<LetterEdit> edit(std::string_view before, std::string_view key);
}
namespace velmoran::Burmese {
std::optional<LetterEdit> edit(std::string_view before, std::string_view key);
// What the delete key does, nil for an ordinary delete.
std::optional<LetterEdit> deleteEdit(std::string_view before);
// At a word end: the placeholder before a leading vowel sign goes.
std::optional<LetterEdit> settled(std::string_view before);
}
namespace velmoran::Amharic {
std::optional<LetterEdit> edit(std::string_view before, std::string_view key);
}

namespace velmoran::ScriptText {
// The last n scalars of a text, reading only its end.
std::u32string lastScalars(std::string_view text, std::size_t n);
}
