#include "VelmoranKit/Apps/MeetingWords.hpp"

#include "Platform/Foundation/Strings.hpp"

namespace velmoran::MeetingWords {

const Find::Pattern pronounGuard{
    R"(\b(?:you|u|we|our|us|they|he|she|him|her|them|i'll|i will|i'm|im|did|does|was|were)\b)"};

namespace {

const Find::Pattern whiteRuns{R"(\s+)"};
const Find::Pattern tomorrowWords{
    R"(\b(?:tmrws|tmrw's|tmrw|tmrrw|tmr|tmw|2moro|2morrow|tomorrows|tomorrow's|tomorow|tommorow)\b)"};
const Find::Pattern todayWords{R"(\b(?:todays|today's|tdy|2day)\b)"};
const Find::Pattern halfHour{R"(\b(?:half an hour|half hour|half-hour)\b)"};
const Find::Pattern oneHour{R"(\b(?:an hour|one hour|1 ?hr|1 ?hour|60 ?mins?|60 ?minutes?)\b)"};
const Find::Pattern minutes{R"(\b(\d{1,3}) ?(?:-)?(?:m|mins|minute|minutes)\b)"};
const Find::Pattern hyphenMinutes{R"(\b(\d{1,3})-min\b)"};
const Find::Pattern spaceRuns{" {2,}"};

}  // namespace

std::string joined(std::initializer_list<std::string_view> parts) {
    std::string out;
    for (std::string_view part : parts) out += part;
    return out;
}

std::string plain(std::string_view text) {
    std::string out = platform::lowercased(text);
    for (std::size_t at = 0; (at = out.find("\u2019", at)) != std::string::npos;) out.replace(at, 3, "'");
    out = Find::replace(whiteRuns, out, " ");
    const std::size_t start = out.find_first_not_of(" .!~");
    out = start == std::string::npos ? std::string() : out.substr(start, out.find_last_not_of(" .!~") - start + 1);
    out = Find::replace(tomorrowWords, out, "tomorrow");
    out = Find::replace(todayWords, out, "today");
    out = Find::replace(halfHour, out, "30 min");
    out = Find::replace(oneHour, out, "60 min");
    out = Find::replace(minutes, out, "$1 min");
    out = Find::replace(hyphenMinutes, out, "$1 min");
    return Find::replace(spaceRuns, out, " ");
}

std::optional<std::string> taken(const Find::Groups& groups) {
    for (std::size_t i = 1; i < groups.size(); ++i) {
        if (groups[i] && !groups[i]->empty()) return groups[i];
    }
    return std::nullopt;
}

}  // namespace velmoran::MeetingWords
