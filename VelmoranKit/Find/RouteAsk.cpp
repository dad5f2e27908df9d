/*
 * Reads a travel-time question into a destination and a way of travelling. read strips courtesy
 * words, checks the length, then tries six English forms in order and after them the Korean one;
 * the first form whose place words survive PublicWords::place wins. The way of travelling is read
 * from the whole cleaned question, not only from the matched part.
 */
#include "VelmoranKit/Find/RouteAsk.hpp"

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Find/PublicWords.hpp"
#include "VelmoranKit/Text/Find.hpp"

namespace velmoran {

namespace {

constexpr std::size_t shortest = 4;
constexpr std::size_t longest = 80;
constexpr std::size_t mostWords = 6;

// Each alternative is anchored at an end: "ok please how long to the airport?" becomes "how long
// to the airport".
const Find::Pattern courtesy{R"(^(?:hey |ok |okay )?(?:please |pls )?|[\s?!.~]+$|,? ?(?:please|pls|plz)$)"};

#define VELMORAN_M                                                                                      \
    "(?: (?:by|on|via) (?:car|transit|train|subway|metro|bus|foot|bike|public transport(?:ation)?)| walking|" \
    " driving)?"
// The lazy place group leaves a following travel clause or "from here" to the groups after it.
#define VELMORAN_G "(.{2,50}?)"
const Find::Pattern e1{"^how long(?: does it| will it| would it)?(?: take)?(?: me)?(?: to (?:get|drive|walk|go|ride|commute))?"
                       "(?: (?:to|until i get to|till i get to)) " VELMORAN_G VELMORAN_M "(?: from here)?$"};
const Find::Pattern e2{"^how long is (?:the )?(?:drive|walk|ride|commute|trip) to " VELMORAN_G VELMORAN_M "$"};
const Find::Pattern e3{"^how far(?: is it| away is)?(?: to)? " VELMORAN_G "(?: from here)?" VELMORAN_M "$"};
const Find::Pattern e4{"^(?:eta|travel time|drive time|driving time|walk(?:ing)? time|commute(?: time)?|time)(?: (?:to|for|until))? " VELMORAN_G
                       VELMORAN_M "$"};
const Find::Pattern e5{"^when (?:will|would|do|can|could) i (?:get|arrive|be) (?:to|at|in) " VELMORAN_G VELMORAN_M "$"};
const Find::Pattern e6{"^(.{2,50}?) eta$"};
// For words a form left a travel clause on, as e6 does: "airport by car eta" gives "airport by
// car", cut here to "airport".
const Find::Pattern travelClause{VELMORAN_M "$"};
#undef VELMORAN_M
#undef VELMORAN_G

#define VELMORAN_T "(?:차로|걸어서|도보로|대중교통으로|지하철로|버스로)"
const Find::Pattern korean{"^([가-힣A-Za-z0-9][가-힣A-Za-z0-9 ]{0,24}?)(?:까지|에|으로|로)? ?(?:" VELMORAN_T
                           " ?)?(?:가는 ?데|가려면|가면)? ?(?:" VELMORAN_T
                           " ?)?(?:얼마나|몇 ?분|몇 ?시간|시간이? ?얼마나)(?: ?정도)? ?(?:걸려|걸리지|걸릴까|걸리나|걸리는지(?: 알려 ?줘)?|걸려\\?)$"};
#undef VELMORAN_T

const Find::Pattern pronoun{R"(\b(?:you|your|we|our|they|them|it)\b)"};
const Find::Pattern walking{R"(\b(?:walk\w*|on foot|by foot)\b|걸어서|걸어|도보)"};
const Find::Pattern transit{R"(\b(?:transit|train|subway|metro|bus|public transport\w*|the tube|bart|muni)\b|대중교통|지하철|버스|전철)"};

// Only the space character separates words; tabs do not, and a run of spaces counts once.
std::size_t wordCount(std::string_view words) {
    std::size_t count = 0;
    bool inWord = false;
    for (const char c : words) {
        if (c != ' ' && !inWord) ++count;
        inWord = c != ' ';
    }
    return count;
}

}  // namespace

std::string_view rawValue(Travel travel) {
    switch (travel) {
        case Travel::car: return "car";
        case Travel::foot: return "foot";
        case Travel::transit: return "transit";
    }
    return "car";
}

// Walking is checked first, so "walk to the bus" counts as on foot.
Travel RouteAsk::travelIn(std::string_view text) {
    if (Find::has(walking, text)) return Travel::foot;
    if (Find::has(transit, text)) return Travel::transit;
    return Travel::car;
}

std::optional<RouteAsk> RouteAsk::read(std::string_view text) {
    const std::string cleaned =
        std::string(platform::trimWhitespace(Find::replace(courtesy, platform::trimWhitespaceAndNewlines(text), "")));
    const std::size_t length = platform::characterCount(cleaned);
    // E.g. "eta?" cleans to "eta", three characters, and is refused; a newline inside is refused
    // too.
    if (length < shortest || length > longest || cleaned.find('\n') != std::string::npos) return std::nullopt;

    for (const Find::Pattern* form : {&e1, &e2, &e3, &e4, &e5, &e6}) {
        const auto match = Find::first(*form, cleaned);
        if (!match || match->size() < 2) continue;
        const auto words = PublicWords::place((*match)[1]);
        // Refused words, or words meaning "here", let the next form try.
        if (!words || words->empty()) continue;
        // This ends the read outright, Korean form included: "how far to where they live" has a
        // pronoun and reads as no question.
        if (wordCount(*words) > mostWords || Find::has(pronoun, *words)) return std::nullopt;
        const std::string to = Find::replace(travelClause, *words, "");
        return RouteAsk{to, travelIn(cleaned)};
    }
    const auto match = Find::first(korean, cleaned);
    if (!match || match->size() < 2) return std::nullopt;
    const auto words = PublicWords::place((*match)[1]);
    if (!words || words->empty()) return std::nullopt;
    return RouteAsk{*words, travelIn(cleaned)};
}

}  // namespace velmoran
