#pragma once
// A text field held in memory: the text before and after the caret, with the
// Hangul edits it was handed, for tests of code that types into a field.
#include <string>
#include <string_view>
#include <vector>

#include "VelmoranKit/Keyboard/TextTarget.hpp"

namespace velmoran::testing {

class MemoryTextTarget : public TextTarget {
public:
    std::string before;  // the text before the caret
    std::string after;   // the text after the caret
    std::vector<HangulComposer::Edit> composed;  // every edit handed to compose()
    int deletes = 0;
    int inserts = 0;

    void insertText(std::string_view text) override;
    void deleteBackward() override;
    std::optional<std::string> documentContextBeforeInput() const override { return before; }
    std::optional<std::string> documentContextAfterInput() const override { return after; }
    // Moves the caret by characters.
    void moveCursor(std::int64_t by) override;
    void compose(const HangulComposer::Edit& edit) override;

    std::string text() const { return before + after; }
};

}  // namespace velmoran::testing
