// What the gatherers found, and how it is used: the data block, the notes
// filled in, the facts a result lacks or states wrongly, and the mend.
#include <unicode/uchar.h>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Engine/Gathering.hpp"
#include "VelmoranKit/Text/AskText.hpp"
#include "VelmoranKit/Text/Find.hpp"

namespace velmoran::Gathering {
namespace {

using std::string;

const Find::Pattern freeWord("비는 ?(?=시간|날)");
const Find::Pattern whereLooked(
    "(?:투두이스트|리니어|지라|노션|캘린더|달력|(?i:todoist|linear|jira|notion))(?:에서|에|의|을|를|에 있는)?\\s?(?=\\S)");
const Find::Pattern passOn("\\s?(?:좀 )?(?:알려|보내|전해|공유해|넣어) ?(?:드려요|드려|줘요|줘|주고|주세요|드리고)(?=[\\s.,!~]|$)");
// Runs of two or more spaces, collapsed to one after removals leave gaps.
const Find::Pattern blanks(" {2,}");
const Find::Pattern recallBeforeCheck("(?:몇 ?시|언제|어디)(?:였|인|이었)?(?:지|는지|더라) ?(?=(?:확인|체크))");
const Find::Pattern lookUps(
    " ?(?:확인|체크)(?:해 ?서|하고|해 ?보고|해서는)(?=[\\s.,!?]|$)| ?(?:찾아서|찾아 ?보고|넣어서)(?=[\\s.,!?]|$)|(?<=[가-힣]) 보고(?= )|(?i)\\b(?:check (?:the |my )?(?:calendar|linear|notion|todoist) (?:and|for)|look up and)\\b");

// A Korean road-name address ("한빛로 12", "테헤란로7길 22-3").
const Find::Pattern roadAddress{"([가-힣0-9]+(?:로|길)[0-9]*(?:번?길)? ?[0-9]+(?:-[0-9]+)?)"};

// The due-date puts. The due text goes in quoted, so that every character of
// it matches itself whatever it holds.
const Find::Pattern thatDay{R"(그날|그때|(?i)\bthat day\b|\bby then\b)"};
const Find::Pattern beforeThen{"그 ?전(?=에)"};
// The due text goes inside a lookahead, so the check phrase matches only when the due text appears
// later in the text; its put replaces the phrase with nothing.
constexpr std::string_view dueCheckStart =
    R"((?:마감(?:일)?|기한)(?:이|은|는|을|를)? ?(?:언제(?:인)?(?:지)?)? ?(?:(?:확인|체크)(?:해서|하고|해 ?보고)|보고)\s?(?=.*(?:)";
constexpr std::string_view dueCheckEnd = "))";
// A negative lookahead: the word is taken only when the due text does not follow anywhere after
// it.
constexpr std::string_view dueUntilStart = "(?:마감(?:일)?|기한)(?=까지)(?!.*(?:";
constexpr std::string_view dueUntilEnd = "))";
constexpr std::string_view dueWordStart = R"((?:마감(?:일)?|기한)(?!\()(?!.*(?:)";
// The English words sit outside the due-text lookahead; they are only refused when followed by "
// (".
constexpr std::string_view dueWordEnd = R"())|(?i)\b(?:due date|deadline)\b(?! \())";

// Trims only spaces and tabs; line breaks stay.
string trimmed(std::string_view text) { return AskText::trimmedOf(text, U" \t"); }

// Lower-cased, every white-space character gone.
std::u32string compact(std::string_view text) {
    std::u32string out;
    for (const char32_t c : platform::toUtf32(platform::lowercased(text))) {
        if (!u_isUWhiteSpace(static_cast<UChar32>(c))) out.push_back(c);
    }
    return out;
}

// A match right after a Hangul syllable or ASCII letter would sit inside a longer word.
bool isLetterBefore(char32_t c) {
    return (c >= 0xAC00 && c <= 0xD7A3) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Simple per-code-point case folding.
char32_t folded(char32_t c) { return static_cast<char32_t>(u_foldCase(static_cast<UChar32>(c), U_FOLD_CASE_DEFAULT)); }

// Where the anchor first occurs in the text with no Hangul syllable or Latin
// letter right before it, its characters compared without case and with
// one optional space between any two of them. A scan over the text rather
// than a pattern, since anchors come from found data.
std::optional<std::size_t> anchorAt(const std::u32string& text, const std::u32string& anchor) {
    for (std::size_t start = 0; start < text.size(); ++start) {
        if (start > 0 && isLetterBefore(text[start - 1])) continue;
        std::size_t at = start;
        bool matched = true;
        for (std::size_t i = 0; i < anchor.size(); ++i) {
            // At most one space is skipped, and only between anchor characters. Example: anchor
            // "abc" matches "a b c" and "A bc" but not "a  bc".
            if (i > 0 && at < text.size() && text[at] == U' ') ++at;
            if (at >= text.size() || folded(text[at]) != folded(anchor[i])) {
                matched = false;
                break;
            }
            ++at;
        }
        if (matched) return start;
    }
    return std::nullopt;
}

}  // namespace

// Recall phrases go first, since their lookahead needs a check word that `lookUps` removes.
string withoutLooking(std::string_view notes) {
    string t = Find::replace(recallBeforeCheck, notes, "");
    t = Find::replace(lookUps, t, "");
    t = Find::replace(blanks, t, " ");
    return trimmed(t);
}

// Each line becomes a "- " item, joined by newlines; no lines gives an empty string.
string Found::data() const {
    string out;
    for (std::size_t i = 0; i < lines.size(); ++i) out += (i > 0 ? "\n- " : "- ") + lines[i];
    return out;
}

// With nothing found, the notes come back untouched. Non-replacing puts keep the match ($0) and
// add the value, for instance "deadline" becomes "deadline(Friday)", or "deadline: Friday" in a
// reply.
string Found::fill(std::string_view notes, bool reply) const {
    if (lines.empty()) return string(notes);
    string t(notes);
    for (const Put& put : puts) {
        // Escaped so a `$` in the found value is inserted literally rather than read as a group
        // reference.
        const string value = Find::escapedTemplate(put.value);
        const string templ = put.replaces ? value : reply ? "$0: " + value : "$0(" + value + ")";
        // The gatherers' patterns are the texts of registered patterns.
        t = Find::replace(put.pattern, t, templ);
    }
    t = withoutLooking(t);
    t = Find::replace(freeWord, t, "빈 ");
    t = Find::replace(whereLooked, t, "");
    // Only replies also drop the phrases asking to pass something on.
    if (reply) t = Find::replace(passOn, t, "");
    t = Find::replace(blanks, t, " ");
    return trimmed(t);
}

// A fact counts as stated when any of its ways appears in the compacted result; returns each
// unstated fact's text, in fact order.
std::vector<string> Found::missing(std::string_view result) const {
    const std::u32string have = compact(result);
    std::vector<string> out;
    for (const Fact& fact : facts) {
        bool stated = false;
        for (const string& way : fact.ways) {
            if (have.find(compact(way)) != std::u32string::npos) {
                stated = true;
                break;
            }
        }
        if (!stated) out.push_back(fact.said);
    }
    return out;
}

std::vector<string> Found::turned(std::string_view result) const {
    std::vector<string> out;
    for (const Fact& fact : facts) {
        if (fact.wrong && Find::has(*fact.wrong, result)) out.push_back(fact.said);
    }
    return out;
}

// For each fact still missing, inserts its text and a space before the first anchor found. Later
// facts see the earlier insertions.
string Found::mend(std::string_view result) const {
    string text(result);
    for (const Fact& fact : facts) {
        if (fact.before.empty()) continue;
        // A one-fact Found checks just this fact against the text as already mended.
        const std::vector<string> lacking = Found{lines, {fact}, {}}.missing(text);
        if (lacking.empty()) continue;
        const std::u32string scalars = platform::toUtf32(text);
        for (const string& anchor : fact.before) {
            // Anchors under two characters are skipped.
            if (platform::characterCount(anchor) < 2) continue;
            std::u32string chars;
            for (const char32_t c : platform::toUtf32(anchor)) {
                if (!u_isUWhiteSpace(static_cast<UChar32>(c))) chars.push_back(c);
            }
            if (chars.empty()) continue;
            if (const auto at = anchorAt(scalars, chars)) {
                // The position counts code points, so the split is made on the decoded text and
                // re-encoded.
                text = platform::fromUtf32(scalars.substr(0, *at)) + fact.said + " " + platform::fromUtf32(scalars.substr(*at));
                break;
            }
        }
    }
    return text;
}

// The full address plus, when present, its road-name part, so `missing` accepts a result that
// gives only the road address.
std::vector<std::string> addressWays(const std::string& address) {
    std::vector<std::string> ways{address};
    if (const auto match = Find::first(roadAddress, address); match && match->size() > 1 && (*match)[1])
        ways.push_back(*(*match)[1]);
    return ways;
}

// Five puts in this order; `fill` applies them in sequence, so each sees the text the earlier ones
// left.
void putDue(const std::string& due, Found& into) {
    const std::string quoted = Find::escapedPattern(due);
    into.puts.push_back({thatDay.text(), due, true});
    into.puts.push_back({beforeThen.text(), due + " 전", true});
    into.puts.push_back({std::string(dueCheckStart) + quoted + std::string(dueCheckEnd), "", true});
    into.puts.push_back({std::string(dueUntilStart) + quoted + std::string(dueUntilEnd), due, true});
    into.puts.push_back({std::string(dueWordStart) + quoted + std::string(dueWordEnd), due, false});
}

}  // namespace velmoran::Gathering
