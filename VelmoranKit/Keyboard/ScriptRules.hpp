#pragma once
// Edits that a script's input rules make of the text before the caret.
#include <string>
#include <string_view>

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

namespace velmoran::Indic {

// Whether a layout joins vowels to the consonant before them: "ta.Tamil",
// and the alphabetic layouts of the Indic scripts that compose.
bool composes(std::string_view layoutId);

}  // namespace velmoran::Indic
