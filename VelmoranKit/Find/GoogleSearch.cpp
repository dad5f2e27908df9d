/*
 * Recognises a request, in Korean or English, to search Google for some words, extracts the words,
 * and turns them into a results-page link; wordsIn reads the words back from such a link. words
 * trims the request and rejects text of fewer than 4 or more than 100 characters, multi-line text,
 * and text AskText::spokenToSomeone flags. It then tries the seven request patterns in order and
 * takes group 1 of the first that matches. That capture is stripped of quotes and rejected when it
 * is a pronoun, the engine's own name, or has fewer than two letters or digits. reads wraps the
 * words in a FindAsk that wants a link, and find rebuilds the words and returns one certain item
 * with that link.
 */
#include "VelmoranKit/Find/GoogleSearch.hpp"

#include <array>

#include <unicode/uchar.h>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Apps/ServiceHosts.hpp"
#include "VelmoranKit/Apps/URLText.hpp"
#include "VelmoranKit/Find/MapLinks.hpp"
#include "VelmoranKit/Text/AskText.hpp"
#include "VelmoranKit/Text/Find.hpp"

namespace velmoran {

namespace {

using namespace std::string_literals;

// A product of Google's named after the engine ("google maps", "구글 캘린더에서")
// is no web search.
constexpr std::string_view koreanProducts =
    "(?:캘린더|달력|드라이브|문서|독스|시트|스프레드시트|슬라이드|미트|태스크|할 ?일|지도|맵|메일|지메일|포토|사진|킵|"
    "클래스룸) ?(?:에서|에|의) ";
// The trailing \b keeps a longer word from counting as a product: in "google newspaper prices",
// "news" is followed by "p", so the lookahead does not fire.
constexpr std::string_view englishProducts =
    "(?:maps?|calendar|drive|docs?|sheets?|slides|meet|tasks|mail|gmail|chat|photos|translate|news|play|forms|keep|"
    "cloud|account|search console|analytics)\\b";
constexpr std::string_view koreanVerb = "(?:검색|찾아 ?봐|구글링)(?:해 ?줘|해 ?봐|해 ?주세요|해 ?줄래|하기|해)?";

// A negative lookahead placed just before the capture: if the words begin with a product name, the
// pattern fails there. Example: "google maps seoul" fails the last request pattern because "maps"
// follows. The Korean product list is added only when `korean` is set.
std::string notProduct(bool korean) {
    return "(?!"s + (korean ? std::string(koreanProducts) + "|" : "") + std::string(englishProducts) + ")";
}

// In the order they are tried; the first whose match has a group 1 wins.
const std::array<Find::Pattern, 7> requests{
    Find::Pattern{"(?i)^(?:구글|google)(?:에서|에|로|으로)? "s + notProduct(true) + "(.{1,80}?) ?(?:을|를)? ?" +
                  std::string(koreanVerb) + "$"},
    Find::Pattern{"(?i)^(.{1,80}?) ?(?:을|를)? ?(?:구글|google)(?:에서|로|으로)? ?"s + std::string(koreanVerb) + "$"},
    Find::Pattern{"(?i)^(.{1,80}?) ?(?:을|를)? ?구글링(?:해 ?줘|해 ?봐|해 ?주세요|하기|해)?$"},
    Find::Pattern{"(?i)^(?:구글|google) 검색:? "s + notProduct(true) + "(.{1,80})$"},
    Find::Pattern{"(?i)^(?:search|look up|look) (?:on |in )?google (?:for )?(.{1,80})$"},
    Find::Pattern{"(?i)^(?:search(?: for)?|look up|find) (.{1,80}?) (?:on|in|with|using) google$"},
    Find::Pattern{"(?i)^google(?: search)?(?: for)?:? "s + notProduct(false) + "(.{1,80})$"},
};

// Anchored at both ends, so only a lone pronoun is rejected; "that song" passes.
const Find::Pattern pronoun{"(?i)^(?:그거|이거|저거|그것|이것|저것|그건|이건|그걸|이걸|it|that|this|them|those)$"};
// Rejects words that are only the engine's name, such as the "google" in "search google for
// google".
const Find::Pattern engineName{"(?i)^(?:구글|google)(?:에서)?$"};

// The character limit handed to FoundItem::line for the words.
constexpr std::size_t mostWords = 80;

// Strips blanks, newlines and closing punctuation from both ends until a whole pass removes
// nothing. Example: "search google for cats?! " loses " ", then "!", then "?" in one pass, leaving
// "search google for cats".
std::string_view trimmedRequest(std::string_view text) {
    static constexpr std::array<std::string_view, 7> ends{" ", "\n", ".", "!", "~", "?", "\uFF1F"};
    for (bool trimmed = true; trimmed && !text.empty();) {
        trimmed = false;
        for (const std::string_view end : ends) {
            if (text.starts_with(end)) {
                text.remove_prefix(end.size());
                trimmed = true;
            }
            if (text.ends_with(end)) {
                text.remove_suffix(end.size());
                trimmed = true;
            }
        }
    }
    return text;
}

// Each end is checked on its own, so an unpaired quote or corner bracket is stripped as well.
std::string_view trimmedQuotes(std::string_view text) {
    static constexpr std::array<std::string_view, 9> marks{" ", "\"", "'", "\u201C", "\u201D", "\u2018", "\u2019",
                                                           "\u300C", "\u300D"};
    for (bool trimmed = true; trimmed && !text.empty();) {
        trimmed = false;
        for (const std::string_view mark : marks) {
            if (text.starts_with(mark)) {
                text.remove_prefix(mark.size());
                trimmed = true;
            }
            if (text.ends_with(mark)) {
                text.remove_suffix(mark.size());
                trimmed = true;
            }
        }
    }
    return text;
}

// Counts code points in the Unicode letter or number categories; marks and punctuation do not
// count.
std::size_t lettersAndDigits(std::string_view text) {
    std::size_t count = 0;
    for (const char32_t c : platform::toUtf32(text))
        if (U_GET_GC_MASK(static_cast<UChar32>(c)) & (U_GC_L_MASK | U_GC_N_MASK)) ++count;
    return count;
}

}  // namespace

std::optional<std::string> GoogleSearch::words(std::string_view text) {
    const std::string_view t = trimmedRequest(text);
    // Length is counted in characters after trimming, so surrounding punctuation cannot push a
    // request past the 100-character bound.
    const std::size_t length = platform::characterCount(t);
    if (length < 4 || length > 100 || t.find('\n') != std::string_view::npos) return std::nullopt;
    if (AskText::spokenToSomeone(t)) return std::nullopt;

    std::optional<std::string> raw;
    for (const Find::Pattern& pattern : requests) {
        const auto found = Find::first(pattern, t);
        // Group 1 must have taken part in the match; the size check guards a match that has no
        // groups.
        if (found && found->size() > 1 && (*found)[1]) {
            raw = (*found)[1];
            break;
        }
    }
    if (!raw) return std::nullopt;
    const std::string_view words = trimmedQuotes(*raw);
    // Example: "google it" matches the last pattern with capture "it", which the pronoun check
    // then rejects.
    if (lettersAndDigits(words) < 2 || Find::has(pronoun, words) || Find::has(engineName, words)) return std::nullopt;
    return FoundItem::line(words, mostWords);
}

// The words are folded with the same limit as words() so the link carries exactly the text find
// uses for the item.
std::optional<std::string> GoogleSearch::link(std::string_view words) {
    const std::string line = FoundItem::line(words, mostWords);
    if (line.empty()) return std::nullopt;
    // Percent-encoded byte by byte, a space as "%20": a "+" would be read
    // back as a plus by the strict query reader.
    const std::string encoded = MapLinkRules::percentEncoded(line);
    // Empty when the text is not valid UTF-8, since percentEncoded then returns nothing.
    if (encoded.empty()) return std::nullopt;
    std::string link = ServiceHosts::url(HostKind::googleWeb, "/search?q=" + encoded);
    // The finished link must parse as a URL; otherwise nothing is returned.
    if (!URLParts::parse(link)) return std::nullopt;
    return link;
}

// Example: a link ending "?q=cats" gives "cats", but "?q=cats&hl=en" gives nothing because the
// query has two items.
std::optional<std::string> GoogleSearch::wordsIn(std::string_view link) {
    const auto parts = URLParts::parse(link);
    if (!parts || !parts->query) return std::nullopt;
    const auto items = URLText::items(*parts->query);
    if (!items || items->size() != 1) return std::nullopt;
    const auto& [name, value] = items->front();
    if (name != "q" || !value || !platform::isValidUtf8(*value)) return std::nullopt;
    const std::string_view words = platform::trimWhitespaceAndNewlines(*value);
    if (words.empty()) return std::nullopt;
    return std::string(words);
}

std::optional<FindAsk> GoogleSearch::reads(const AskedDraft& draft) const {
    auto found = words(draft.text);
    if (!found) return std::nullopt;
    // The draft text and language travel with the ask so that find can read the words again.
    return FindAsk{app(), std::move(*found), std::nullopt, FindAsk::Want::link, draft.text, draft.language};
}

std::vector<FoundItem> GoogleSearch::find(const FindAsk& ask, platform::Date, std::stop_token) {
    // An ask another reader built carries words of its own.
    const std::string words = FoundItem::line(GoogleSearch::words(ask.draft).value_or(ask.words), mostWords);
    const auto made = link(words);
    if (!made) return {};
    // The id is "google/" plus the words, so the same words always give the same id.
    return {FoundItem("google/" + words, app(), words, "", "", made, std::nullopt, std::nullopt, std::nullopt,
                      {FoundItem::Form(FoundItem::Form::Kind::link, *made)}, true)};
}

}  // namespace velmoran
