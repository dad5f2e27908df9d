#pragma once
// The keyboard's view of a host text field: what the keyboard may do to it.
#include "VelmoranKit/Keyboard/HangulComposer.hpp"

#include <cstdint>
#include <optional>
#include <string>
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
    // The text around the caret as the field shows it: perhaps only a window
    // of it, and for a remote field perhaps an older state. Callers read an
    // absent value as empty.
    virtual std::optional<std::string> documentContextBeforeInput() const = 0;
    virtual std::optional<std::string> documentContextAfterInput() const { return std::nullopt; }
    // As the field reports it; a long selection may come shortened.
    virtual std::optional<std::string> selectedText() const { return std::nullopt; }
    // Forward when positive; ends a selection. The field decides the unit
    // (UTF-16 units or characters).
    virtual void moveCursor(std::int64_t by) = 0;
    // The host answers late, so the reported context may lag behind our edits.
    virtual bool isRemote() const { return false; }
    // Raised each time the host tells the target about the field; absent when
    // the target keeps no such counter. Only successive values are compared.
    virtual std::optional<std::int64_t> answers() const { return std::nullopt; }
    // Applies a Hangul composition edit. A field that can mark text may show
    // the edit's composing text as marked; by default the edit is written
    // out: its deletions, then its insert.
    virtual void compose(const HangulComposer::Edit& edit);
    virtual bool canMark() const { return false; }
    virtual void setMarkedText(std::string_view) {}
    virtual void unmarkText() {}

    bool hasSelection() const;
    // Removes a text just typed from before the caret. Where its characters
    // and scalars differ (a field may join or split them differently), the
    // text before the caret is re-read after each delete until as many
    // scalars as the text holds are gone; a delete the field does not report
    // counts as one character of the text last seen.
    void takeBack(std::string_view text);
};

}  // namespace velmoran
