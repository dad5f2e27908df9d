#pragma once
// Letter weights for the next key, prepared from the text before the caret
// so that the touch engine can read the next press at once.
#include <string>
#include <string_view>

#include "VelmoranKit/Keyboard/LanguageCatalog.hpp"

namespace velmoran {

class TypingPredictor {
public:
    virtual ~TypingPredictor() = default;

    // Precomputes the weights for the word being typed.
    virtual void prepare(const std::string& before, const KeyboardLanguage& language) = 0;

    // The English word at the end of a text: its trailing letters and apostrophes.
    static std::string currentWord(std::string_view text);
};

}  // namespace velmoran
