#include "VelmoranKit/Engine/Terse.hpp"

#include <array>
#include <deque>
#include <string>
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
// space, "?", ".", "," or ")".
const std::deque<Find::Pattern> wordPatterns = [] {
    std::deque<Find::Pattern> all;
    for (const auto& entry : written) {
        all.emplace_back("(?<=[\\s(])(?:" + std::string(entry.first) + ")(?=[\\s?.,)])", false,
                         std::source_location::current());
    }
    return all;
}();

const std::vector<std::string> writtenTemplates = [] {
    std::vector<std::string> all;
    for (const auto& entry : written) all.push_back(Find::escapedTemplate(entry.second));
    return all;
}();

// A lone 4 stands for "for" only before a word that follows "for" and is
// never counted or a time of day ("thanks 4 the help", "4 u"): "top 4 tips",
// "meeting 4 pm" and "4 a.m." keep their digit.
const Find::Pattern loneFor(
    "(?<=[a-z]) 4 (?!a\\.m\\b)(?=(?:the|a|an|me|you|u|him|her|us|them|it|my|your|ur|his|its|our|their|this|that|"
    "these|those|now|sure|real|ever|good|once|free|lunch|dinner|breakfast|brunch|today|tonight|tomorrow|everyone|"
    "everybody|anyone|all|what|how|why|later|long|example|instance)\\b)");
const Find::Pattern loneWith("(?<=[a-z]) w (?=[a-z])");
const Find::Pattern trailingNumberSign("(?<=[a-z]) #(?= *$)");
const Find::Pattern bareWeekend("(?<!this |next |the |last )\\bweekend\\b");

}  // namespace

std::string expand(std::string_view text) {
    std::string s = " ";
    s += platform::trimWhitespaceAndNewlines(text);
    s += ' ';
    for (std::size_t i = 0; i < written.size(); ++i) s = Find::replace(wordPatterns[i], s, writtenTemplates[i]);
    s = Find::replace(loneFor, s, " for ");
    s = Find::replace(loneWith, s, " with ");
    s = Find::replace(trailingNumberSign, s, " number");
    s = Find::replace(bareWeekend, s, "this weekend");
    return std::string(platform::trimWhitespace(s));
}

}  // namespace velmoran::Terse
