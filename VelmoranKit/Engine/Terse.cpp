#include "VelmoranKit/Engine/Terse.hpp"

#include <array>
#include <utility>
#include <vector>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Text/Find.hpp"

namespace velmoran::Terse {

namespace {

// Shorthand alternations and what they stand for, in the order they apply.
constexpr std::array<std::pair<std::string_view, std::string_view>, 24> written{{
    {"tmrws|tmrw's|tmrows|tmr's|tomorrows", "tomorrow's"},
    {"tmrw|tmr|tmrrw|tmw|tmrow|2moro|2morrow|tomo", "tomorrow"},
    {"2day|tdy", "today"},
    {"2nite|tonite|tn", "tonight"},
    {"wknd|wkend", "weekend"},
    {"wk", "week"},
    {"mtgs|mtngs", "meetings"},
    {"mtg|mtng", "meeting"},
    {"sched|schd|skd", "schedule"},
    {"addr|adr|addy", "address"},
    {"bday|b-day|bdy", "birthday"},
    {"cell", "phone"},
    {"whens", "when's"},
    {"wheres", "where's"},
    {"whats|wats", "what's"},
    {"abt", "about"},
    {"w/", "with"},
    {"mon", "monday"},
    {"tues|tue", "tuesday"},
    {"weds|wed", "wednesday"},
    {"thurs|thur|thu", "thursday"},
    {"fri", "friday"},
    {"sat", "saturday"},
    {"pls|plz", ""},
}};

// Each shorthand as a whole word: after white space or "(", before white
// space, "?", ".", "," or ")". Built once.
const std::vector<std::pair<std::string, std::string>>& wordPatterns() {
    static const auto patterns = [] {
        std::vector<std::pair<std::string, std::string>> all;
        all.reserve(written.size());
        for (const auto& [shorthand, full] : written)
            all.emplace_back("(?<=[\\s(])(?:" + std::string(shorthand) + ")(?=[\\s?.,)])",
                             Find::escapedTemplate(full));
        return all;
    }();
    return patterns;
}

}  // namespace

std::string expand(std::string_view text) {
    std::string s = " ";
    s += platform::trimWhitespaceAndNewlines(text);
    s += ' ';
    for (const auto& [pattern, full] : wordPatterns()) s = Find::replace(pattern, s, full);
    s = Find::replace("(?<=[a-z]) 4 (?=[a-z])", s, " for ");
    s = Find::replace("(?<=[a-z]) w (?=[a-z])", s, " with ");
    s = Find::replace("(?<=[a-z]) #(?= *$)", s, " number");
    s = Find::replace("(?<!this |next |the |last )\\bweekend\\b", s, "this weekend");
    return std::string(platform::trimWhitespace(s));
}

}  // namespace velmoran::Terse
