#include "tests/support/MemoryTextTarget.hpp"

#include <algorithm>

#include "Platform/Foundation/Strings.hpp"

namespace velmoran::testing {

void MemoryTextTarget::insertText(std::string_view text) {
    ++inserts;
    before += text;
}

void MemoryTextTarget::deleteBackward() {
    ++deletes;
    before.resize(before.size() - platform::suffixCharacters(before, 1).size());
}

void MemoryTextTarget::moveCursor(std::int64_t by) {
    const std::string all = before + after;
    const std::size_t at = platform::characterCount(before);
    const std::size_t total = platform::characterCount(all);
    std::size_t to = at;
    if (by < 0)
        to = static_cast<std::size_t>(-by) >= at ? 0 : at - static_cast<std::size_t>(-by);
    else
        to = std::min(total, at + static_cast<std::size_t>(by));
    const std::size_t cut = platform::characterOffset(all, to);
    before = all.substr(0, cut);
    after = all.substr(cut);
}

void MemoryTextTarget::compose(const HangulComposer::Edit& edit) {
    composed.push_back(edit);
    TextTarget::compose(edit);
}

}  // namespace velmoran::testing
