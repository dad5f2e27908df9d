#include "VelmoranKit/Engine/RunText.hpp"

#include "Platform/Foundation/Strings.hpp"

namespace velmoran::RunText {

std::string prepare(std::string_view text) {
    using namespace velmoran::platform;
    const std::string_view trimmed = trimWhitespaceAndNewlines(text);
    // Only the last maxCharacters + 1 characters decide whether a cut is due,
    // so a text of megabytes is never counted whole.
    const std::string_view tail = suffixCharacters(trimmed, maxCharacters);
    if (tail.size() == trimmed.size()) return std::string(trimmed);
    // A space followed by a combining mark, or a carriage return and line
    // feed, is one character that is neither a space nor a line feed.
    const auto chars = characters(tail);
    for (const auto& c : chars) {
        if (c == " " || c == "\n") {
            const std::size_t after = static_cast<std::size_t>(c.data() - tail.data()) + c.size();
            return std::string(tail.substr(after));
        }
    }
    return std::string(tail);
}

}  // namespace velmoran::RunText
