/*
 * Turns a request that mentions Wikipedia into a topic and answers it from the MediaWiki search
 * API. read strips courtesy words and tries six phrasings in order. find picks an edition from the
 * topic's script and the user's language, then fetches up to three search hits through fetch_,
 * limited to that edition's host. It orders the hits by search rank and makes each usable page a
 * FoundItem with a short summary. A lone result is marked certain. Otherwise a certain first
 * result, one whose title equals the topic ignoring case and punctuation, cuts the list to itself.
 */
#include "VelmoranKit/Find/WikipediaFinder.hpp"

#include <algorithm>
#include <chrono>

#include "Platform/Foundation/Json.hpp"
#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Apps/URLText.hpp"
#include "VelmoranKit/Engine/EngineError.hpp"
#include "VelmoranKit/Find/PublicNet.hpp"
#include "VelmoranKit/Skills/Words.hpp"
#include "VelmoranKit/Text/Find.hpp"
#include "VelmoranKit/Text/Lang.hpp"

namespace velmoran {

namespace {

using nlohmann::json;

// Bounds in characters on the cleaned request.
constexpr std::size_t shortest = 4;
constexpr std::size_t longest = 90;
// The summary is cut to this many characters after its sentences are chosen.
constexpr std::size_t longestSummary = 600;
constexpr std::size_t summarySentences = 3;
constexpr std::chrono::seconds patience{6};

const Find::Pattern courtesy{R"(^(?:hey |ok |okay )?(?:please |pls )?|[\s?!.~]+$|,? ?(?:please|pls|plz)$)"};
// Group 1 of each form is the topic. The lazy .{2,70}? leaves optional tails like " page" or "에서
// 찾아줘" out of it.
const Find::Pattern lookUpOn{R"(^(?:look up |search |find |check |get |show me )?(?:on |in )?(?:wikipedia|wiki)(?: for| on| about)?[:\s]+(.{2,70}?)$)"};
const Find::Pattern onWikipedia{
    "^(?:look up|search(?: for)?|find|check|get|what does|what do) (.{2,70}?) (?:on|in|from) (?:wikipedia|wiki)(?: say)?$"};
const Find::Pattern wikipediaPage{"^(.{2,70}?)(?:'s)? (?:wikipedia|wiki)(?: (?:page|article|summary|entry))?$"};
const Find::Pattern koreanLead{"^(?:위키(?:백과|피디아)?)(?:에서)? ?(.{2,70}?)(?: ?(?:찾아|검색해|알려) ?줘| 검색| 찾기)?$"};
const Find::Pattern koreanTail{"^(.{2,70}?) ?(?:위키(?:백과|피디아)?)(?:에서)?(?: ?(?:찾아|검색해|알려|요약해) ?줘| 검색| 찾기| 요약)?$"};
const Find::Pattern japanese{"^ウィキ(?:ペディア)?(?:で)? ?(.{2,70}?)$"};
// Topics that are only a pronoun or filler word are refused, and read moves on to the next form.
const Find::Pattern notATopic{"^(?:it|this|that|page|article|me|you|it for me)$"};

// Script tests used to choose the edition: Hangul syllables, kana, CJK ideographs, and text of
// only ASCII letters, digits and a few marks.
const Find::Pattern hangul{"[가-힣]"};
const Find::Pattern kana{"[ぁ-んァ-ン]"};
const Find::Pattern ideograph{R"([\u4E00-\u9FFF])"};
const Find::Pattern plainLatin{R"(^[A-Za-z0-9 .,'&\-]+$)"};

// An extract whose first line ends like this is a disambiguation page, and no item is made from
// it.
const Find::Pattern disambiguation{"(?:may refer to|can refer to|may also refer to)[:.]?$"};
// Removes, with one preceding space, parentheses holding pronunciation, birth or death notes, or
// at most three characters. manySpaces then closes any double space left behind.
const Find::Pattern asideParenthesis{R"( ?\((?:[^()]*\b(?:pronounced|listen|born|died|lit\.|IPA)\b[^()]*|[^()]{0,3})\))"};
const Find::Pattern manySpaces{" {2,}"};

// The characters trimmed from a topic's ends.
bool topicEdge(char32_t c) {
    // Straight and curly double quotes and the apostrophe are included, so quoted topics come out
    // bare.
    return c == U' ' || c == U':' || c == U',' || c == U'.' || c == U'"' || c == U'\u201C' || c == U'\u201D' ||
           c == U'\'';
}

// Trims on code points so curly quotes, which are several bytes in UTF-8, go whole.
std::string trimmedTopic(std::string_view text) {
    std::u32string t = platform::toUtf32(text);
    std::size_t start = 0;
    std::size_t end = t.size();
    while (start < end && topicEdge(t[start])) ++start;
    while (end > start && topicEdge(t[end - 1])) --end;
    return platform::fromUtf32(t.substr(start, end - start));
}

std::string_view firstLine(std::string_view text) { return text.substr(0, text.find('\n')); }

// Lower case, letters and numbers only.
std::string foldedForCertainty(std::string_view text) {
    std::u32string out;
    for (const char32_t c : platform::toUtf32(platform::lowercased(text))) {
        if (u_isalpha(static_cast<UChar32>(c)) || (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_N_MASK) != 0) {
            out += c;
        }
    }
    return platform::fromUtf32(out);
}

// Only JSON integers count; a missing key or a non-integer number gives nothing.
std::optional<long long> integer(const json& page, const char* key) {
    const auto found = page.find(key);
    if (found == page.end() || !found->is_number_integer()) return std::nullopt;
    return found->get<long long>();
}

}  // namespace

// A null clock falls back to Patience's default clock. An empty fetch is replaced by a JSON
// request through PublicNet limited to the given hosts.
WikipediaFinder::WikipediaFinder(Fetch fetch, std::shared_ptr<platform::Clock> clock)
    : fetch_(std::move(fetch)), clock_(clock ? std::move(clock) : Patience::defaultClock()) {
    if (!fetch_) {
        fetch_ = [](const std::string& url, const std::set<std::string>& hosts, const Patience& p, std::stop_token stop) {
            return PublicNet::json(url, hosts, p, "application/json", std::nullopt, stop);
        };
    }
}

FindGrammar WikipediaFinder::grammar() const {
    FindGrammar g;
    g.names = {"wikipedia", "wiki", "위키백과", "위키피디아", "위키", "ウィキペディア"};
    return g;
}

std::optional<FindAsk> WikipediaFinder::reads(const AskedDraft& draft) const {
    const auto topic = read(draft.text);
    if (!topic) return std::nullopt;
    FindAsk ask;
    ask.app = app();
    ask.words = *topic;
    ask.want = FindAsk::Want::item;
    ask.draft = draft.text;
    ask.language = draft.language;
    return ask;
}

std::optional<std::string> WikipediaFinder::read(std::string_view text) {
    const std::string cleaned =
        std::string(platform::trimWhitespace(Find::replace(courtesy, platform::trimWhitespaceAndNewlines(text), "")));
    const std::size_t length = platform::characterCount(cleaned);
    if (length < shortest || length > longest || cleaned.find('\n') != std::string::npos) return std::nullopt;
    // A form is passed over when its first match lacks group 1, or its trimmed topic is under 2
    // characters or is a notATopic word.
    for (const Find::Pattern* form : {&lookUpOn, &onWikipedia, &wikipediaPage, &koreanLead, &koreanTail, &japanese}) {
        const auto matches = Find::all(*form, cleaned);
        if (matches.empty() || matches.front().size() < 2 || !matches.front()[1]) continue;
        const std::string topic = trimmedTopic(*matches.front()[1]);
        if (platform::characterCount(topic) < 2 || Find::has(notATopic, topic)) continue;
        return topic;
    }
    return std::nullopt;
}

const std::set<std::string>& WikipediaFinder::editions() {
    static const std::set<std::string> codes = {"en", "ko", "ja", "zh", "es", "fr", "de", "it", "pt", "ru",
                                                "nl", "sv", "pl", "vi", "id", "tr", "ar", "he", "hi", "th",
                                                "uk", "cs", "da", "fi", "no", "el", "hu", "ro"};
    return codes;
}

// Script decides first: any Hangul gives ko, any kana gives ja, and ideographs give ja only for a
// Japanese-language user, else zh. After that, an unsupported language or a plain-ASCII topic
// gives en. So "Zürich" for a German-language user goes to de, but "Berlin" goes to en.
std::string WikipediaFinder::edition(std::string_view topic, std::string_view language) {
    if (Find::has(hangul, topic)) return "ko";
    if (Find::has(kana, topic)) return "ja";
    if (Find::has(ideograph, topic)) return language == "ja" ? "ja" : "zh";
    const std::string base = Lang::base(language);
    if (!editions().contains(base)) return "en";
    if (Find::has(plainLatin, topic)) return "en";
    return base;
}

// Asks for three search hits with their intro as plain text of at most three sentences, a
// description and the full page URL, following redirects. find reads the resulting pages as an
// array.
std::string WikipediaFinder::address(std::string_view edition, std::string_view words) {
    return "https://" + std::string(edition) + "." + std::string(domain) + "/w/api.php?" +
           URLText::query({{"action", "query"},
                           {"format", "json"},
                           {"formatversion", "2"},
                           {"generator", "search"},
                           {"gsrsearch", std::string(words)},
                           {"gsrlimit", "3"},
                           {"prop", "extracts|info|description"},
                           {"exintro", "1"},
                           {"explaintext", "1"},
                           {"exsentences", "3"},
                           {"inprop", "url"},
                           {"redirects", "1"}});
}

// Uses the first non-blank line only and strips its asides. ICU splits it into sentences and the
// first `most` are joined with single spaces. If ICU fails, `most` is 0 or no sentence comes out,
// the cleaned line is used whole, and the result is cut to 600 characters either way.
std::string WikipediaFinder::sentences(std::string_view text, std::size_t most) {
    std::string_view line = text;
    std::size_t start = 0;
    // An all-blank text leaves line as the whole text.
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view candidate = text.substr(start, end - start);
        if (!platform::trimWhitespace(candidate).empty()) {
            line = candidate;
            break;
        }
        start = end + 1;
    }
    std::string cleaned = Find::replace(asideParenthesis, line, "");
    cleaned = Find::replace(manySpaces, cleaned, " ");

    std::vector<std::string> list;
    UErrorCode status = U_ZERO_ERROR;
    // "ss=standard": an abbreviation such as "Mr." ends no sentence.
    std::unique_ptr<icu::BreakIterator> breaks(
        icu::BreakIterator::createSentenceInstance(icu::Locale("en@ss=standard"), status));
    const icu::UnicodeString units = icu::UnicodeString::fromUTF8(cleaned);
    if (U_SUCCESS(status) && breaks && most > 0) {
        breaks->setText(units);
        int32_t from = breaks->first();
        for (int32_t to = breaks->next(); to != icu::BreakIterator::DONE; from = to, to = breaks->next()) {
            std::string sentence;
            units.tempSubString(from, to - from).toUTF8String(sentence);
            list.emplace_back(platform::trimWhitespace(sentence));
            if (list.size() >= most) break;
        }
    }
    std::string joined;
    for (const auto& s : list) {
        if (!joined.empty()) joined += ' ';
        joined += s;
    }
    if (joined.empty()) joined = cleaned;
    return std::string(platform::prefixCharacters(joined, longestSummary));
}

// A page gives no item without a string title and a non-empty string extract, or when it is a
// disambiguation page.
std::optional<FoundItem> WikipediaFinder::item(const json& page, std::string_view asked, std::string_view host) {
    if (!page.is_object()) return std::nullopt;
    const auto title = page.find("title");
    const auto extract = page.find("extract");
    if (title == page.end() || extract == page.end() || !title->is_string() || !extract->is_string()) {
        return std::nullopt;
    }
    const std::string& titleText = title->get_ref<const std::string&>();
    const std::string trimmed(platform::trimWhitespaceAndNewlines(extract->get_ref<const std::string&>()));
    if (trimmed.empty()) return std::nullopt;
    if (Find::has(disambiguation, firstLine(trimmed))) return std::nullopt;
    const std::string summary = sentences(trimmed, summarySentences);

    // Only an https link to the edition's own article goes into the user's text.
    std::optional<std::string> link;
    // The host is compared in lower case. Any user part, or an explicit port other than 443, drops
    // the link, but the item is still made without it.
    if (const auto url = page.find("fullurl"); url != page.end() && url->is_string()) {
        const auto parts = URLParts::parse(url->get_ref<const std::string&>());
        if (parts && parts->scheme == "https" && parts->host && platform::lowercased(*parts->host) == host &&
            !parts->user && (!parts->port || *parts->port == 443)) {
            link = url->get<std::string>();
        }
    }
    std::vector<FoundItem::Form> forms;
    using Kind = FoundItem::Form::Kind;
    // Form order: whole (summary, newline, link) only with a link, then text, then link only with
    // a link, then title.
    if (link) forms.emplace_back(Kind::whole, summary + "\n" + *link);
    forms.emplace_back(Kind::text, summary);
    if (link) forms.emplace_back(Kind::link, *link);
    forms.emplace_back(Kind::title, titleText);

    std::string subtitle;
    if (const auto d = page.find("description"); d != page.end() && d->is_string()) subtitle = d->get<std::string>();
    // find marks a lone result certain whatever this says, and uses this flag on the first item to
    // decide whether to keep only that one.
    const bool certain = foldedForCertainty(titleText) == foldedForCertainty(asked);
    // A page without an integer pageid gets the id "wikipedia/0".
    return FoundItem("wikipedia/" + std::to_string(integer(page, "pageid").value_or(0)), "wikipedia", titleText,
                     subtitle, "", link, std::nullopt, std::nullopt, std::nullopt, std::move(forms), certain);
}

std::vector<FoundItem> WikipediaFinder::find(const FindAsk& ask, platform::Date, std::stop_token token) {
    try {
        const std::string code = edition(ask.words, ask.language);
        const std::string host = code + "." + std::string(domain);
        // Only the chosen edition's host is allowed for this fetch.
        const json answer = fetch_(address(code, ask.words), {host}, Patience(patience, clock_), token);

        std::vector<json> pages;
        // An answer of the wrong shape at any level yields no pages, which ends in the no-article
        // refusal below.
        if (answer.is_object()) {
            const auto query = answer.find("query");
            if (query != answer.end() && query->is_object()) {
                const auto list = query->find("pages");
                if (list != query->end() && list->is_array()) {
                    for (const auto& page : *list) {
                        if (page.is_object()) pages.push_back(page);
                    }
                }
            }
        }
        // A stable sort by the search rank in "index". Pages lacking one sort as 99 and keep their
        // arrival order among themselves.
        std::stable_sort(pages.begin(), pages.end(), [](const json& a, const json& b) {
            return integer(a, "index").value_or(99) < integer(b, "index").value_or(99);
        });
        std::vector<FoundItem> items;
        for (const auto& page : pages) {
            if (auto made = item(page, ask.words, host)) items.push_back(std::move(*made));
        }
        if (items.empty()) {
            throw EngineError::refused(
                Words::filled("Wikipedia has no article on “%@”.", {FoundItem::line(ask.words, 40)}));
        }
        if (items.size() == 1) {
            items.front().isCertain = true;
            return items;
        }
        // With several items and an uncertain first one, all are returned, each keeping its own
        // certainty.
        if (items.front().isCertain) items.resize(1);
        return items;
    } catch (...) {
        // Every failure, including the no-article refusal above, goes through
        // PublicTrouble::refused under the name "Wikipedia".
        std::rethrow_exception(PublicTrouble::refused(std::current_exception(), "Wikipedia"));
    }
}

}  // namespace velmoran
