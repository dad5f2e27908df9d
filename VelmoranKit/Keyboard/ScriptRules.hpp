#pragma once
// Edits that a script's input rules make of the text before the caret.
#include <string>
#include <string_view>

#include "VelmoranKit/Keyboard/TextTarget.hpp"

namespace velmoran {

struct LetterEdit {
    std::string takeBack;  // deleted from before the caret first
    std::string insert;

    void apply(TextTarget& target) const {
        target.takeBack(takeBack);
        if (!insert.empty()) target.insertText(insert);
    }
    friend bool operator==(const LetterEdit&, const LetterEdit&) = default;
};

}  // namespace velmoran

namespace velmoran::Indic {

// Whether a layout joins vowels to the consonant before them: "ta.Tamil",
// and the alphabetic layouts of the Indic scripts that compose.
bool composes(std::string_view layoutId);

}  // namespace velmoran::Indic
