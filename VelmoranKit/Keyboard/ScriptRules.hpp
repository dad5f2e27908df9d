#pragma once
// Edits that a script's input rules make of the text before the caret.
#include <string>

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
