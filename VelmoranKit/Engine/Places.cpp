#include "VelmoranKit/Engine/Places.hpp"

#include <algorithm>
#include <array>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Text/Find.hpp"
#include "VelmoranKit/Text/Lang.hpp"

namespace velmoran::Places {

namespace {

const Find::Pattern asksWhere(R"(어디|위치|주소|\bwhere\b|\blocation\b|\baddress\b)");
const Find::Pattern leadIn(R"((?:\b(?:at|in|near|around|from|to)|i'?m|here|:|여기는?|지금은?|나는?|난|저는?|현재)$)");

constexpr std::array<std::string_view, 5> closings = {".", "!", "?", "~", "…"};

}  // namespace

std::string put(std::string_view place, std::string_view text, bool korean) {
    const std::string_view trimmed = platform::trimWhitespaceAndNewlines(text);
    if (trimmed.empty()) return std::string(place);

    std::string answer;
    if (korean) {
        const bool casual = Lang::registerOf(trimmed) == Lang::Register::casual;
        answer = "지금 " + std::string(place) + (casual ? "에 있어." : "에 있어요.");
    } else {
        answer = "I'm at " + std::string(place) + ".";
    }
    if (Find::has(asksWhere, trimmed)) return answer;
    if (Find::has(leadIn, trimmed)) return std::string(trimmed) + " " + std::string(place);
    const std::string_view last = platform::suffixCharacters(trimmed, 1);
    const bool closed = std::find(closings.begin(), closings.end(), last) != closings.end();
    return std::string(trimmed) + (closed ? " " : ". ") + answer;
}

}  // namespace velmoran::Places
