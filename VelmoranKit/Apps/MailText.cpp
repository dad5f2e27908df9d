#include "VelmoranKit/Apps/MailText.hpp"

#include <vector>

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

std::string body(std::string_view text, std::size_t most) {
    const std::u32string scalars = platform::toUtf32(platform::repairUtf8(text));
    std::vector<std::u32string> lines(1);
    for (std::size_t i = 0; i < scalars.size(); ++i) {
        const char32_t c = scalars[i];
        if (c == U'\r' && i + 1 < scalars.size() && scalars[i + 1] == U'\n') continue;
        if (c == U'\n' || c == U'\r' || c == 0x0B || c == 0x0C || c == 0x85 || c == 0x2028 || c == 0x2029) {
            lines.emplace_back();
            continue;
        }
        if (isInvisible(c)) continue;
        lines.back() += c;
    }
    // Lines trimmed, blank runs kept as one blank line, none at either end.
    std::string out;
    bool gap = false;
    for (const auto& line : lines) {
        const std::string whole = platform::fromUtf32(line);
        const std::string_view trimmed = platform::trimWhitespace(whole);
        if (trimmed.empty()) {
            gap = !out.empty();
            continue;
        }
        if (!out.empty()) out += gap ? "\n\n" : "\n";
        gap = false;
        out += trimmed;
    }
    return std::string(platform::prefixCharacters(out, most));
}

}  // namespace velmoran::MailText
