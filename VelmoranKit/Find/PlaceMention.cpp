/*
 * Finds the first place mentioned in a message and its range in UTF-16 units, while the strings
 * themselves are UTF-8 and at() converts between them. Saved place names and kind words are tried
 * first, then Korean phrases before a place particle, then English phrases after a preposition. In
 * each pass the first match that survives the filters wins.
 */
#include "VelmoranKit/Find/PlaceMention.hpp"

#include <algorithm>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Find/Area.hpp"
#include "VelmoranKit/Text/TextScan.hpp"

namespace velmoran {
namespace {

using std::string;

const Find::Pattern hangul{"[가-힣]"};
// A saved name or kind word is put between these, escaped.
constexpr std::string_view koreanNameHead = "(?<![가-힣])(";
// A Korean saved name must not follow another Hangul syllable, and must be followed by a particle,
// punctuation, a space or the end.
constexpr std::string_view koreanNameTail = ")(?=에서|으로|로|에|앞|근처|까지|인데|이야|예요|입니다|[ .,!?]|$)";
// Latin names match case-insensitively and must not touch another Latin letter on either side.
constexpr std::string_view latinNameHead = "(?i)(?<![A-Za-z])(";
constexpr std::string_view latinNameTail = ")(?![A-Za-z])";
// Registered in their assembled form with a stand-in name, so that the
// shapes around the escaped words are known to compile.
const Find::Pattern koreanNameShape{string(koreanNameHead) + "집" + string(koreanNameTail)};
const Find::Pattern latinNameShape{string(latinNameHead) + "home" + string(latinNameTail)};

// Shared by leadingWord and notAPlace.
constexpr std::string_view dayAndTime =
    "(?:오늘|내일|낼|모레|글피|이따|지금|저녁|점심|아침|오후|오전|밤|새벽|주말|[월화수목금토일]요일|[월화수목금토일]욜|다음 ?주|담주|이번 ?주|[0-9]{1,2}시(?: ?반| ?[0-9]{1,2}분)?|[0-9]{1,2}월|[0-9]{1,2}일)";
constexpr std::string_view fillers =
    "(?:에)?|이랑|랑|우리|나|난|저|저는|나는|그럼|그러면|일단|혹시|\\S+(?:이랑|랑|하고|한테|에게|까지|부터|에|은|는|이|가|을|를|도|만))";
// A word to drop from the front of a Korean phrase: a day or time word with an optional "에", a
// filler or pronoun, or any word ending in a particle.
const Find::Pattern leadingWord{"^(?:" + string(dayAndTime) + string(fillers) + "$"};
// Group 1 is one to four words, taken lazily; group 2 is the particle. The whole must start the
// text or follow punctuation or a space, and be followed by a space, punctuation, "~" or the end.
const Find::Pattern koreanPlace{
    R"((?:^|(?<=[ ,.!?]))((?:[가-힣A-Za-z0-9&'.-]+ ){0,3}?[가-힣A-Za-z0-9&'.-]+?)(에서|으로|로| ?앞에서| ?근처에서)(?= |[.,!?~]|$))"};
// A phrase rejected as a whole: day and time words, pronouns, means of travel or contact, and
// similar words, each with an optional "으".
const Find::Pattern notAPlace{"^(?:" + string(dayAndTime) +
                              "|(?:그걸|이걸|저걸|이거|그거|앞|뒤|위|아래|옆|밖|안|바|따|서|새|제대|그대|이대|별|실제|진짜|정말|카톡|문자|메일|전화|영어|한국어|일본어|대신|참고|추가|개인적|기본적|차|버스|지하철|택시|기차|비행기|거기|여기|저기|어디|집|무료|실시간|온라인|줌|화상|카드|현금|계좌|반반|공짜|최대한|빨리)으?)$"};
const Find::Pattern letter{R"(\p{L})"};
// After "at", "to", "near", "from" or "@", a word that starts with a capital or a digit, plus up
// to five more such words or joiners. The (?-i:) groups keep the capital check case-sensitive.
const Find::Pattern englishPlace{
    R"(\b(?:at|to|near|from|@) ((?:the )?(?-i:[A-Z0-9])[\w&'.-]*(?: (?:(?-i:[A-Z0-9])[\w&'.-]*|of|de|la|and|&|in|on|the)){0,5}))"};
// Times, weekday and month abbreviations, and a leading "I".
const Find::Pattern notEnglishPlace{
    R"(^(?:[0-9: ]+(?:am|pm)?$|Mon|Tue|Wed|Thu|Fri|Sat|Sun|Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec|I\b))"};
// One trailing joiner is removed, so "Bank of" becomes "Bank".
const Find::Pattern trailingJoin{" (?:of|de|la|and|&|in|on|the)$"};


// The message's text at a UTF-16 range.
string at(std::string_view message, Find::Range range) {
    // UTF-16 positions are turned into byte offsets before slicing.
    auto begin = platform::utf8Offset(message, range.location);
    auto end = platform::utf8Offset(message, range.location + range.length);
    return string(message.substr(begin, end - begin));
}

std::optional<PlaceMention> savedNamed(std::string_view message, const std::vector<SavedPlace>& saved) {
    std::vector<string> candidates;
    for (const auto& place : saved) candidates.push_back(place.name);
    for (const auto& place : saved)
        for (auto word : SavedPlace::words(place.kind)) candidates.emplace_back(word);
    // Stable and longest first, so a name wins over a shorter one it contains; ties keep saved
    // order, with names before kind words.
    std::stable_sort(candidates.begin(), candidates.end(), [](const string& a, const string& b) {
        return platform::characterCount(a) > platform::characterCount(b);
    });
    for (const auto& candidate : candidates) {
        if (candidate.empty()) continue;
        // Escaped so that regex characters in a name match literally.
        auto escaped = Find::escapedPattern(candidate);
        auto pattern = Find::has(hangul, candidate)
                           ? string(koreanNameHead) + escaped + string(koreanNameTail)
                           : string(latinNameHead) + escaped + string(latinNameTail);
        auto matches = Find::ranges(pattern, message);
        if (!matches.empty()) {
            const auto& m = matches.front();
            // Group 0 is the whole match, which the lookarounds keep to the name as written in the
            // message.
            return PlaceMention{m.groups[0].value_or(""), m.range};
        }
    }
    return std::nullopt;
}

std::optional<PlaceMention> korean(std::string_view message) {
    for (const auto& m : Find::ranges(koreanPlace, message)) {
        auto words = TextScan::spaceSeparated(m.groups[1].value_or(""));
        auto particle = m.groups[2].value_or("");
        if (words.empty()) continue;
        // When the last word plus "로" is itself a named area, the "로" belongs to the name rather
        // than acting as a particle, so this match is skipped.
        if (particle == "로" && Area::named(words.back() + "로")) continue;
        auto start = m.range.location;
        std::size_t first = 0;
        // Leading filler words are dropped while at least two words remain. The start moves past
        // each dropped word's UTF-16 length plus one space.
        while (words.size() - first >= 2 && Find::has(leadingWord, words[first])) {
            start += platform::utf16Length(words[first]) + 1;
            ++first;
        }
        string place;
        for (auto i = first; i < words.size(); ++i) place += (i > first ? " " : "") + words[i];
        // At least two letters are needed.
        if (Find::all(letter, place).size() < 2) continue;
        if (Find::has(notAPlace, place)) continue;
        auto length = platform::utf16Length(place);
        auto before = at(message, {0, start});
        auto pieces = TextScan::spaceSeparated(before);
        // An area name just before the place is taken into the mention. The range start moves back
        // to that word's UTF-16 offset, and the length grows by the same amount.
        if (!pieces.empty() && Area::named(pieces.back())) {
            auto byte = before.rfind(pieces.back());
            if (byte != string::npos) {
                auto grown = platform::utf16Offset(before, byte);
                length += start - grown;
                start = grown;
            }
        }
        Find::Range range{start, length};
        return PlaceMention{at(message, range), range};
    }
    return std::nullopt;
}

std::optional<PlaceMention> english(std::string_view message) {
    for (const auto& m : Find::ranges(englishPlace, message)) {
        auto words = m.groups[1].value_or("");
        if (Find::has(notEnglishPlace, words)) continue;
        auto trimmed = Find::replace(trailingJoin, words, "");
        auto whole = m.groups[0].value_or("");
        auto inside = whole.find(trimmed);
        // If the trimmed words cannot be found in the match, the search ends with nothing instead
        // of trying later matches.
        if (inside == string::npos) return std::nullopt;
        // The range starts where the trimmed words sit inside the whole match, leaving out the
        // preposition.
        Find::Range range{m.range.location + platform::utf16Offset(whole, inside), platform::utf16Length(trimmed)};
        return PlaceMention{at(message, range), range};
    }
    return std::nullopt;
}

}  // namespace

// Saved names come first, then Korean phrases, then English ones.
std::optional<PlaceMention> PlaceMention::find(std::string_view message, const std::vector<SavedPlace>& saved) {
    if (auto found = savedNamed(message, saved)) return found;
    if (auto found = korean(message)) return found;
    return english(message);
}

}  // namespace velmoran
