#include "VelmoranKit/Apps/MailText.hpp"

#include <unicode/uchar.h>

#include "Platform/Foundation/Strings.hpp"

namespace velmoran::MailText {

namespace {

bool isInvisible(char32_t c) {
    auto type = u_charType(static_cast<UChar32>(c));
    return type == U_FORMAT_CHAR || (type == U_CONTROL_CHAR && !platform::isWhitespaceOrNewline(c));
}

}  // namespace

std::string oneLine(std::string_view text, std::size_t most) {
    auto head = platform::repairUtf8(platform::prefixCharacters(text, 4 * most));
    std::u32string scalars = platform::toUtf32(head);
    std::u32string kept;
    kept.reserve(scalars.size());
    bool space = false;
    for (char32_t c : scalars) {
        if (platform::isWhitespaceOrNewline(c)) {
            space = true;
            continue;
        }
        if (isInvisible(c)) continue;
        if (space && !kept.empty()) kept += U' ';
        space = false;
        kept += c;
    }
    std::string line = platform::fromUtf32(kept);
    if (platform::characterCount(line) <= most) return line;
    return std::string(platform::prefixCharacters(line, most)) + "\u2026";
}

}  // namespace velmoran::MailText
