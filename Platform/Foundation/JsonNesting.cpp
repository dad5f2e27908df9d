/*
 * Scans the text once, tracking bracket depth and whether it is inside a string, so nesting is
 * measured without recursion.
 */
#include "Platform/Foundation/JsonNesting.hpp"

namespace velmoran::platform {

bool nestsDeeperThan(std::string_view text, int limit) {
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // A backslash skips the escaped character, so \" does not end the string.
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
            continue;
        }
        switch (c) {
            case '"': inString = true; break;
            case '{':
            case '[':
                // With limit 1, "[[1]]" returns true at the second '['.
                if (++depth > limit) return true;
                break;
            case '}':
            case ']':
                // Stray closers never push the depth below zero.
                if (depth > 0) --depth;
                break;
            default: break;
        }
    }
    return false;
}

}  // namespace velmoran::platform
