/*
 * Keeps the text as two UTF-8 strings split at the caret: typing appends to the part before it and
 * deleting trims that part. Positions are counted in UTF-16 units. Each edit, caret moves
 * included, hands the joined text to `onChange` when it is set.
 */
#include "VelmoranKit/Keyboard/StringTarget.hpp"

#include <algorithm>
#include <limits>

#include "Platform/Foundation/Strings.hpp"

namespace velmoran {

std::int64_t StringTarget::cursor() const { return static_cast<std::int64_t>(platform::utf16Length(before_)); }

void StringTarget::changed() {
    if (onChange) onChange(text());
}

void StringTarget::insertText(std::string_view text) {
    before_ += text;
    changed();
}

void StringTarget::deleteBackward() {
    // Nothing to delete: no change is reported.
    if (before_.empty()) return;
    // Removes the bytes of the whole last character, not a single byte.
    before_.resize(before_.size() - platform::suffixCharacters(before_, 1).size());
    changed();
}

void StringTarget::moveCursor(std::int64_t by) {
    const std::string whole = text();
    const auto length = static_cast<std::int64_t>(platform::utf16Length(whole));
    const std::int64_t at = cursor();
    // Saturating: the sum of a caret and an extreme offset must not overflow.
    std::int64_t goal;
    if (by > 0) {
        goal = by > length - at ? length : at + by;
    } else {
        goal = by < -at ? 0 : at + by;
    }
    goal = std::clamp<std::int64_t>(goal, 0, length);
    // Walks characters until the next one would pass the goal. In "a😀" (1 + 2 units), goal 2 stops
    // after "a".
    std::int64_t units = 0;
    std::size_t boundary = 0;
    for (auto character : platform::characters(whole)) {
        const auto size = static_cast<std::int64_t>(platform::utf16Length(character));
        if (units + size > goal) break;
        units += size;
        boundary += character.size();
    }
    before_ = whole.substr(0, boundary);
    after_ = whole.substr(boundary);
    changed();
}

}  // namespace velmoran
