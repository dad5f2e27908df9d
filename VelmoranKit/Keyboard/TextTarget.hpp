#pragma once
// The keyboard's view of a host text field: what the keyboard may do to it.
#include "VelmoranKit/Keyboard/HangulComposer.hpp"

#include <string_view>

namespace velmoran {

class TextTarget {
public:
    virtual ~TextTarget() = default;

    // Puts text in at the caret, replacing any selection.
    virtual void insertText(std::string_view text) = 0;
    // Removes the selection, else the character before the caret; nothing at
    // the start of the field.
    virtual void deleteBackward() = 0;
    // Applies a Hangul composition edit. A field that can mark text may show
    // the edit's composing text as marked; by default the edit is written
    // out: its deletions, then its insert.
    virtual void compose(const HangulComposer::Edit& edit);
};

}  // namespace velmoran
