#include "tests/support/MemoryTextTarget.hpp"

#include "Platform/Strings.hpp"

namespace velmoran::testing {

void MemoryTextTarget::insertText(std::string_view text) {
    ++inserts;
    before += text;
}

void MemoryTextTarget::deleteBackward() {
    ++deletes;
    before.resize(before.size() - platform::suffixCharacters(before, 1).size());
}

void MemoryTextTarget::compose(const HangulComposer::Edit& edit) {
    composed.push_back(edit);
    TextTarget::compose(edit);
}

}  // namespace velmoran::testing
