#include "VelmoranKit/Keyboard/TextTarget.hpp"

#include "Platform/Foundation/Strings.hpp"

#include <algorithm>

namespace velmoran {

void TextTarget::compose(const HangulComposer::Edit& edit) { edit.write(*this); }

bool TextTarget::hasSelection() const {
    const auto selected = selectedText();
    return selected && !selected->empty();
}

void TextTarget::takeBack(std::string_view text) {
    const std::size_t characters = platform::characterCount(text);
    const std::size_t scalars = platform::toUtf32(text).size();
    if (characters == scalars) {
        for (std::size_t i = 0; i < characters; ++i) deleteBackward();
        return;
    }
    // A host may delete such a character whole or one scalar at a time, and
    // may report the deletion late: each delete counts what the context says
    // went, or, when it says nothing went, one character of what was last
    // known, so a late report never costs a character that stood before.
    auto known = [this] { return documentContextBeforeInput().value_or(std::string()); };
    std::string last = known();
    std::size_t left = scalars;
    while (left > 0) {
        deleteBackward();
        std::string now = known();
        const std::size_t lastScalars = platform::toUtf32(last).size();
        const std::size_t nowScalars = platform::toUtf32(now).size();
        std::size_t removed = lastScalars > nowScalars ? lastScalars - nowScalars : 0;
        if (removed == 0) {
            removed = last.empty() ? left : platform::toUtf32(platform::suffixCharacters(last, 1)).size();
        }
        left -= std::min(left, removed);
        last = std::move(now);
    }
}

}  // namespace velmoran
