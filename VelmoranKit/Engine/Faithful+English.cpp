// The English finishing fixes: small corrections a proofreader is expected to
// make that word mending may have put back or the model missed.
#include <array>
#include <deque>
#include <source_location>
#include <utility>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Engine/Faithful+Units.hpp"
#include "VelmoranKit/Engine/Faithful.hpp"
#include "VelmoranKit/Text/Find.hpp"

namespace velmoran::Faithful {
namespace {

// Bare contractions and how they are written, in the order they are fixed.
constexpr std::array<std::pair<std::string_view, std::string_view>, 21> contractions{{
    {"hows", "how's"},       {"whats", "what's"},     {"wheres", "where's"},     {"thats", "that's"},
    {"theres", "there's"},   {"cant", "can't"},       {"dont", "don't"},         {"didnt", "didn't"},
    {"doesnt", "doesn't"},   {"isnt", "isn't"},       {"wasnt", "wasn't"},       {"arent", "aren't"},
    {"couldnt", "couldn't"}, {"shouldnt", "shouldn't"}, {"wouldnt", "wouldn't"}, {"havent", "haven't"},
    {"hasnt", "hasn't"},     {"youre", "you're"},     {"theyre", "they're"},     {"ive", "I've"},
    {"im", "I'm"},
}};

// A bare form standing alone: no word character, apostrophe, "@", "/" or "-"
// on either side and no "." before it (a "." after it ends a sentence).
const std::deque<Find::Pattern> bareForms = [] {
    std::deque<Find::Pattern> out;
    for (const auto& [bare, written] : contractions) {
        out.emplace_back(R"((?<![\w'’@/.-]))" + std::string(bare) + R"((?![\w'’@/-]))", false,
                         std::source_location::current());
    }
    return out;
}();

// A written form at the start of the text or of a sentence.
const std::deque<Find::Pattern> sentenceStarts = [] {
    std::deque<Find::Pattern> out;
    for (const auto& [bare, written] : contractions) {
        out.emplace_back(R"((?:^|(?<=[.!?] )))" + Find::escapedPattern(written) + R"((?![\w'’@/-]))", false,
                         std::source_location::current());
    }
    return out;
}();

const Find::Pattern idBeforeVerb{
    R"(\b[iI]d (?=(?:never|love|like|rather|be|have|say|appreciate|really|probably)\b))"};
const Find::Pattern yeahDraft{R"(^(?:ya|yea|yeah|yep)\b)"};
const Find::Pattern openingYes{R"(^Yes(?=[,.! ]))"};
const Find::Pattern codeOrNumeral{
    R"([`{};=<>]|(?i)\b(?:for|let|var|int|parts?|chapter|section|index|phase|step|type|class|stage|appendix|figure|fig|volume|vol|act|act\.|grade|article|item|option|point|column|row) i\b)"};
const Find::Pattern loneI{R"((?<![\p{L}0-9'’./@_-])i(?=(?: |['’](?:m|ll|ve|d)\b))(?! ?[.)/]))"};
// A subject at the start of the text, after clause punctuation, after ", ",
// or after a joining word: never after other words ("if it were").
const Find::Pattern singularWere{
    R"(((?:^|(?<=[.!?;:\n]) ?|(?<=, )|(?<=\b(?:but|because|since|when|cause|cuz) )))(I|[Hh]e|[Ss]he|[Ii]t) were\b)"};
const Find::Pattern pluralWas{
    R"(((?:^|(?<=[.!?;:\n]) ?|(?<=, )|(?<=\b(?:but|because|since|when|cause|cuz) )))([Ww]e|[Tt]hey|[Yy]ou) was\b)"};
const Find::Pattern singularDont{
    R"(((?:^|(?<=[.!?;:\n]) ?|(?<=, )|(?<=\b(?:but|because|since|when|cause|cuz) )))([Hh]e|[Ss]he|[Ii]t) don['’]t\b)"};
const Find::Pattern mumWord{R"((?i)\bmum\b)"};
const Find::Pattern momWord{R"((?i)\bmom\b)"};

// Case matters to the patterns only for ASCII letters here.
std::string asciiLowercased(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

}  // namespace

std::string finishedEnglish(std::string_view mended, std::string_view draft) {
    std::string text = Find::replace(idBeforeVerb, mended, "I'd ");
    if (Find::has(yeahDraft, platform::lowercased(draft))) text = Find::replace(openingYes, text, "Yeah");
    // Each pattern is tried only where its word occurs at all: forty-odd
    // passes of look-behind patterns over a whole piece add up.
    std::string lower = asciiLowercased(text);
    for (std::size_t k = 0; k < contractions.size(); ++k) {
        const auto& [bare, written] = contractions[k];
        if (lower.find(bare) != std::string::npos) {
            text = Find::replace(bareForms[k], text, Find::escapedTemplate(written));
            lower = asciiLowercased(text);
        }
        if (lower.find(asciiLowercased(written)) != std::string::npos) {
            text = Find::replace(sentenceStarts[k], text, Find::escapedTemplate(units::capitalizedFirst(written)));
        }
    }
    if (!Find::has(codeOrNumeral, draft)) text = Find::replace(loneI, text, "I");
    lower = asciiLowercased(text);
    if (lower.find(" were") != std::string::npos) text = Find::replace(singularWere, text, "$1$2 was");
    if (lower.find(" was") != std::string::npos) text = Find::replace(pluralWas, text, "$1$2 were");
    if (lower.find(" don") != std::string::npos) text = Find::replace(singularDont, text, "$1$2 doesn't");
    if (Find::has(mumWord, draft) && !Find::has(momWord, draft)) {
        text = platform::replacedAll(platform::replacedAll(text, "Mom", "Mum"), "mom,", "mum,");
    }
    return text;
}

}  // namespace velmoran::Faithful
