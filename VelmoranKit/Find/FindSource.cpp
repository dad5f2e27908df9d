/*
 * Reads a user's free-text find request into a FindAsk for one source, using that source's
 * FindGrammar of app names, nouns and item-number pattern. read trims the text, rejects anything
 * too short, too long or multi-line, and then tries fixed forms in a set order: item-number forms
 * first, then Korean forms, then English forms, then searched() for "search X for Y" phrasings,
 * and last a "names nouns about X" form. The first form that matches decides the words and the
 * Want. The same helpers also map the Want enums to and from their raw strings.
 */
#include "VelmoranKit/Find/FindSource.hpp"

#include <array>

#include <unicode/uchar.h>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Apps/AppCatalog.hpp"
#include "VelmoranKit/Find/PlaceAsk.hpp"
#include "VelmoranKit/Text/AskText.hpp"
#include "VelmoranKit/Text/Find.hpp"
#include "VelmoranKit/Text/Lang.hpp"

namespace velmoran {

namespace {

// Indexed by the FindAsk::Want value, so the order must stay item, title, link, state, text, date,
// as in the enum.
constexpr std::array<std::string_view, 6> wants{"item", "title", "link", "state", "text", "date"};
// Indexed by the PlaceAsk::Want value in the same way as `wants`.
constexpr std::array<std::string_view, 4> placeWants{"whole", "address", "link", "phone"};

const Find::Pattern hangulSyllable{"[가-힣]"};
const Find::Pattern wantsLink{"링크|주소|url|link"};
const Find::Pattern wantsState{"상태|status|state|진행"};
const Find::Pattern wantsTitle{"제목|이름|title|name"};
const Find::Pattern wantsText{"내용|본문|text|content"};
const Find::Pattern wantsDate{"날짜|기한|마감|due|date"};

// The pieces the reader's forms are assembled from, around the grammar's own
// names, nouns and number pattern (escaped names, a source's own pattern).
constexpr std::string_view koreanWants = "링크|url|주소|상태|제목|이름|내용|본문|날짜|기한|마감일?";
constexpr std::string_view englishWants = "link|url|status|state|title|name|text|content|due date|date";
constexpr std::string_view koreanAt = "(?:에서|에 ?있는|의)? ?";

// Checks the word against the patterns in a fixed order (link, state, title, text, date), so the
// first hit wins. For example "마감일" reaches date, "url" gives link, and a missing, empty or
// unknown word gives item.
FindAsk::Want wantOf(const std::optional<std::string>& word) {
    if (!word || word->empty()) return FindAsk::Want::item;
    const std::string lower = platform::lowercased(*word);
    if (Find::has(wantsLink, lower)) return FindAsk::Want::link;
    if (Find::has(wantsState, lower)) return FindAsk::Want::state;
    if (Find::has(wantsTitle, lower)) return FindAsk::Want::title;
    if (Find::has(wantsText, lower)) return FindAsk::Want::text;
    if (Find::has(wantsDate, lower)) return FindAsk::Want::date;
    return FindAsk::Want::item;
}

// Joins non-empty words into a regex alternation, escaping each one so a name such as "c++" is
// matched literally. With no usable words the result is empty, and callers treat that as "no
// names".
std::string alternation(const std::vector<std::string>& words) {
    std::string out;
    for (const auto& word : words) {
        if (word.empty()) continue;
        if (!out.empty()) out += '|';
        out += Find::escapedPattern(word);
    }
    return out;
}

// Strips spaces, newlines and the marks ? ! . ~ from both ends only. For example "  find X?! "
// becomes "find X", and inner punctuation is kept.
std::string_view trimmedRequest(std::string_view text) {
    const auto trimmable = [](char c) { return c == ' ' || c == '\n' || c == '?' || c == '!' || c == '.' || c == '~'; };
    while (!text.empty() && trimmable(text.front())) text.remove_prefix(1);
    while (!text.empty() && trimmable(text.back())) text.remove_suffix(1);
    return text;
}

// Counts code points in the Unicode Letter or Number categories. Spaces, particles made of
// punctuation and symbols add nothing, so "- ." counts 0 and "로그인" counts 3.
std::size_t lettersAndDigits(std::string_view text) {
    std::size_t count = 0;
    for (const char32_t c : platform::toUtf32(text))
        if (U_GET_GC_MASK(static_cast<UChar32>(c)) & (U_GC_L_MASK | U_GC_N_MASK)) ++count;
    return count;
}

// Gives nullopt instead of indexing past the end when a form has fewer groups than asked for.
std::optional<std::string> group(const Find::Groups& groups, std::size_t index) {
    return index < groups.size() ? groups[index] : std::nullopt;
}

}  // namespace

// Casts the enum to an index into `wants`.
std::string_view rawValue(FindAsk::Want want) { return wants[static_cast<std::size_t>(want)]; }

// Linear search, so the index found converts back to the same Want. Unknown strings give nullopt.
std::optional<FindAsk::Want> fromWantRaw(std::string_view raw) {
    for (std::size_t i = 0; i < wants.size(); ++i)
        if (wants[i] == raw) return static_cast<FindAsk::Want>(i);
    return std::nullopt;
}

// Same scheme as the FindAsk version, over `placeWants`.
std::string_view rawValue(PlaceAsk::Want want) { return placeWants[static_cast<std::size_t>(want)]; }

std::optional<PlaceAsk::Want> fromPlaceWantRaw(std::string_view raw) {
    for (std::size_t i = 0; i < placeWants.size(); ++i)
        if (placeWants[i] == raw) return static_cast<PlaceAsk::Want>(i);
    return std::nullopt;
}

// Looks the display name up in AppCatalog by the source's app id.
std::string FindSource::name() const { return AppCatalog::info(app()).name; }

std::optional<FindAsk> FindGrammar::read(std::string_view text, std::string_view app) const {
    // The checks use the trimmed text, while the ask keeps the original text as its draft.
    const std::string_view t = trimmedRequest(text);
    const std::size_t length = platform::characterCount(t);
    // Accepts 2 to 80 characters on one line. The length is counted in characters, not bytes.
    if (length < 2 || length >= 81 || t.find('\n') != std::string_view::npos) return std::nullopt;
    // Words to a person ("find your roadmap in my notion") are no request.
    if (AskText::spokenToSomeone(t)) return std::nullopt;
    // Any Hangul syllable forces Korean. Otherwise the language is detected between English and
    // Korean only.
    const bool korean = Find::has(hangulSyllable, t);
    const std::string language = korean ? "ko" : Lang::detect(t, {"en", "ko"});
    const auto ask = [&](std::string words, std::optional<std::string> number, FindAsk::Want want) {
        return FindAsk{std::string(app), std::move(words), std::move(number), want, std::string(text), language};
    };

    const std::string names = alternation(this->names);
    const std::string nouns = alternation(this->nouns);
    const std::string koEn = std::string(koreanWants) + "|" + std::string(englishWants);

    // Number forms run before the names check, so a bare item number is read even for a grammar
    // with no names.
    if (number && !number->empty()) {
        const auto isNumber = [&](const std::optional<std::string>& found) {
            return found && Find::has(*number, *found, true);
        };
        // Matches, for example, "ABC-12 상태 알려줘". Group 1 is the number and group 2 the optional
        // want word.
        const std::string n1 = "^(?:(?:" + names + ") )?(" + *number + ")(?:의|은|는)? ?(?:(" + koEn +
                               ")(?:를|을|이|가|은|는)? ?)?(?:뭐지|뭐더라|어떻게 ?됐지|(?:좀 ?)?(?:찾아|보여|넣어|붙여|알려) ?줘)?$";
        // The captured text is checked again against the source's number pattern before it is
        // taken as the number. The number is also used as the words.
        if (const auto found = Find::first(n1, t); found && isNumber(group(*found, 1)))
            return ask(*group(*found, 1), group(*found, 1), wantOf(group(*found, 2)));
        const std::string n2 = "^(?:(?:find|show|get|open|insert|paste|link to|status of|title of|what(?:'s| is) the (" +
                               std::string(englishWants) + ") of)(?: me)? )(" + *number + ")$";
        if (const auto found = Find::first(n2, t); found && isNumber(group(*found, 2))) {
            FindAsk::Want want;
            if (const auto word = group(*found, 1)) {
                want = wantOf(word);
            } else {
                // With no "what's the X of" word, the want comes from the text before " of ". For
                // example "status of ABC-12" gives state, and "link to ABC-12" has no " of ", so
                // the whole text is read and gives link.
                const std::size_t of = t.find(" of ");
                want = wantOf(std::string(of == std::string_view::npos ? t : t.substr(0, of)));
            }
            return ask(*group(*found, 2), group(*found, 2), want);
        }
    }
    // Without names no form below can tell that the request is for this source.
    if (names.empty()) return std::nullopt;

    if (korean) {
        // Leaving the app name out is allowed only when the grammar owns its nouns and has some.
        const bool owned = owns && !nouns.empty();
        // With ownership the name-and-particle prefix is optional. Otherwise a name must begin the
        // request.
        const std::string appPart = owned ? "(?:(?:" + names + ")" + std::string(koreanAt) + ")?"
                                          : "(?:" + names + ")" + std::string(koreanAt);
        const std::string k1 = "^(?:내 )?" + appPart + "(.{1,40}?)(?:를|을)? ?(?:(" + std::string(koreanWants) +
                               ")(?:를|을|은|는|이|가)? ?)?(?:(?:좀 ?)?(?:찾아|검색해|보여|가져와|넣어|붙여|불러와) ?(?:줘|줄래|주라|봐)|찾기|검색)$";
        auto found = Find::first(k1, t);
        // The second Korean form ("노션 로드맵 링크는 뭐지") is tried only when the first form fails.
        if (!found) {
            const std::string k2 = "^(?:내 )?(?:" + names + ")" + std::string(koreanAt) + "(.{1,40}?) (" +
                                   std::string(koreanWants) + ")(?:는|은|이|가)? ?(?:뭐지|뭐더라|어디지|좀)?$";
            found = Find::first(k2, t);
        }
        if (found) {
            const std::string words(platform::trimWhitespaceAndNewlines(group(*found, 1).value_or("")));
            // Fewer than two letters or digits in the words, or no name and no owned noun in the
            // text, lets the request fall through to the English forms below.
            if (lettersAndDigits(words) >= 2) {
                const bool named = Find::has("(?:" + names + ")", t);
                if (named || (owned && Find::has("(?:" + nouns + ")", t)))
                    return ask(words, std::nullopt, wantOf(group(*found, 2)));
            }
        }
    }

    // For example "find the roadmap status in my notion" gives the words "roadmap" and the want
    // state.
    const std::string e1 = "^(?:find|search(?: for)?|look up|get|show(?: me)?|link (?:to|for)) (?:the |my )?(.{2,40}?)(?: (" +
                           std::string(englishWants) + "))? (?:in|on|from) (?:my )?(?:" + names + ")$";
    if (const auto found = Find::first(e1, t)) {
        FindAsk::Want want = FindAsk::Want::item;
        if (const auto word = group(*found, 2)) want = wantOf(word);
        else if (platform::lowercased(t).rfind("link", 0) == 0) want = FindAsk::Want::link;
        return ask(group(*found, 1).value_or(""), std::nullopt, want);
    }
    // For example "notion roadmap link" gives the words "roadmap" and the want link.
    const std::string e2 = "^(?:" + names + ") (.{2,40}?) (" + std::string(englishWants) + ")$";
    if (const auto found = Find::first(e2, t)) return ask(group(*found, 1).value_or(""), std::nullopt, wantOf(group(*found, 2)));
    // A search phrasing always asks for the whole item.
    if (auto words = searched(t)) return ask(std::move(*words), std::nullopt, FindAsk::Want::item);
    // "github issues about login".
    if (!nouns.empty()) {
        const std::string e4 = "^(?:my |the |any )?(?:" + names + ") (?:" + nouns +
                               ") (?:about|on|for|mentioning|matching|regarding|with) (.{2,40})$";
        if (const auto found = Find::first(e4, t)) return ask(group(*found, 1).value_or(""), std::nullopt, FindAsk::Want::item);
    }
    return std::nullopt;
}

// Each form is built from the escaped names, so an empty names list can never match and returns at
// once.
std::optional<std::string> FindGrammar::searched(std::string_view text) const {
    const std::string names = alternation(this->names);
    if (names.empty()) return std::nullopt;
    const std::string_view t = trimmedRequest(text);
    // Only the upper bound of read's length check applies here. The two-letter minimum is applied
    // to the words instead.
    if (platform::characterCount(t) >= 81 || t.find('\n') != std::string_view::npos) return std::nullopt;
    const std::string nouns = alternation(this->nouns);
    // The app part may be followed by one of the nouns, as in "search my slack messages for ...".
    const std::string app = "(?:my )?(?:" + names + ")" + (nouns.empty() ? "" : "(?: (?:" + nouns + "))?");
    // The service searches for every word it is given, so the words of the
    // search itself ("search ... for", "look up ... in") would have to stand
    // in the item too.
    const std::string over = "^(?:search|look|look through|find)(?: in| on| through)? " + app + " for (?:the |my |a |an )?(.{2,40})$";
    const std::string within = "^(?:search(?: for)?|look up|look for|find) (?:the |my |a |an )?(.{2,40}?) (?:in|on|through) " + app + "$";
    // "슬랙에서 예산 시트 찾아줘"; "찾아봐" may as well be said to a person.
    const std::string korean = "^(?:내 )?(?:" + names + ")" + std::string(koreanAt) +
                               "(.{1,40}?)(?:를|을)? ?(?:(?:좀 ?)?(?:찾아|검색해|보여|가져와|불러와) ?(?:줘|줄래|주라)|찾기|검색)$";
    // "githubでログインを探して".
    const std::string japanese = "^(?:" + names + ")(?:で|の中で|から)? ?(.{1,40}?)(?:を)?(?:探して|検索して|見つけて|見せて)(?:ください|下さい|くれ)?$";
    // The forms are tried in this order. A form whose words have fewer than two letters or digits
    // does not end the search, so the next form still gets a try.
    for (const std::string* form : {&over, &within, &korean, &japanese}) {
        if (const auto found = Find::first(*form, t)) {
            std::string words(platform::trimWhitespaceAndNewlines(group(*found, 1).value_or("")));
            if (lettersAndDigits(words) >= 2) return words;
        }
    }
    return std::nullopt;
}

}  // namespace velmoran
