#include "VelmoranKit/Keyboard/TextTarget.hpp"

#include "Platform/Foundation/Strings.hpp"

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
    auto scalarsBefore = [this] {
        const auto before = documentContextBeforeInput();
        return before ? platform::toUtf32(*before).size() : std::size_t{0};
    };
    const std::size_t start = scalarsBefore();
    // Every character holds at least one scalar, so this many deletes always
    // suffice; the bound keeps a field that reports no change (or lags) from
    // looping forever or eating what stood before the text.
    for (std::size_t i = 0; i < scalars; ++i) {
        deleteBackward();
        const std::size_t now = scalarsBefore();
        if (now <= start && start - now >= scalars) return;
    }
}

}  // namespace velmoran
