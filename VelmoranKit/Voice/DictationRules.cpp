/*
 * Turns the user's clean-up rules into JSON and back, and runs them over one finished dictation.
 * `apply` checks the input, reduces the language tag to its base code and notes whether the text
 * began with a capital. It then runs the enabled stages in a fixed order: fillers, repeats, spoken
 * marks (English only), small numbers, dates and the user's own words, and ends with `tidy`, which
 * fixes spacing and restores capitals. The filler table, its language set and the compiled filler
 * patterns are static and built once, then shared by every call.
 */
#include "VelmoranKit/Voice/DictationRules.hpp"

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <source_location>

#include "Platform/Foundation/Json.hpp"
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "Platform/Foundation/Random.hpp"
#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Text/Find.hpp"

namespace velmoran {

namespace {

// The first scalar of a text, or nothing for an empty or ill-formed start.
std::optional<char32_t> firstScalar(std::string_view text) {
    // An empty text has no scalar; U8_NEXT sets `c` negative when the first bytes are not
    // well-formed UTF-8.
    if (text.empty()) return std::nullopt;
    int32_t i = 0;
    UChar32 c = 0;
    U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), i, static_cast<int32_t>(text.size()), c);
    if (c < 0) return std::nullopt;
    return static_cast<char32_t>(c);
}

// Words said twice on purpose ("very very", "no no", "잘 잘").
constexpr std::array<std::string_view, 19> mayRepeat = {"that", "had", "is",    "do",  "very", "so",  "really",
                                                        "no",   "yes", "bye",   "ha",  "go",   "knock",
                                                        "now",  "well", "there", "만", "더",   "잘"};

}  // namespace

// These strings are the stored "dates" values; the final return covers an enum value outside the
// four cases.
std::string_view rawValue(DictationRules::DateStyle style) {
    switch (style) {
        case DictationRules::DateStyle::asSaid: return "asSaid";
        case DictationRules::DateStyle::short_: return "short";
        case DictationRules::DateStyle::numeric: return "numeric";
        case DictationRules::DateStyle::iso: return "iso";
    }
    return "asSaid";
}

// Linear scan of `allDateStyles`; an unknown string gives nullopt, which `from_json` turns into an
// exception.
std::optional<DictationRules::DateStyle> fromDateStyleRaw(std::string_view raw) {
    for (const auto style : DictationRules::allDateStyles) {
        if (rawValue(style) == raw) return style;
    }
    return std::nullopt;
}

void to_json(nlohmann::json& json, const DictationRules::Word& word) {
    // The id is written uppercased, and reading uppercases it too, so a lowercase UUID comes back
    // uppercase after a round trip.
    json = nlohmann::json{{"id", platform::uppercased(word.id)}, {"heard", word.heard}, {"written", word.written}};
}

void from_json(const nlohmann::json& json, DictationRules::Word& word) {
    auto id = json.at("id").get<std::string>();
    // The id is validated before anything is stored, so a bad id throws with `word` untouched.
    if (!platform::uuidFromString(id)) throw nlohmann::json::other_error::create(501, "id is not a UUID", &json);
    word.id = platform::uppercased(id);
    word.heard = json.at("heard").get<std::string>();
    word.written = json.at("written").get<std::string>();
}

void to_json(nlohmann::json& json, const DictationRules& rules) {
    json = nlohmann::json{{"dropFillers", rules.dropFillers},
                          {"dropRepeats", rules.dropRepeats},
                          {"spokenPunctuation", rules.spokenPunctuation},
                          {"smallNumbersAsWords", rules.smallNumbersAsWords},
                          {"dates", std::string(rawValue(rules.dates))},
                          {"words", rules.words}};
}

void from_json(const nlohmann::json& json, DictationRules& rules) {
    // Everything is read into a local and moved in only at the end, so a throw on any key leaves
    // `rules` as it was.
    DictationRules read;
    read.dropFillers = json.at("dropFillers").get<bool>();
    read.dropRepeats = json.at("dropRepeats").get<bool>();
    read.spokenPunctuation = json.at("spokenPunctuation").get<bool>();
    read.smallNumbersAsWords = json.at("smallNumbersAsWords").get<bool>();
    const auto style = fromDateStyleRaw(json.at("dates").get<std::string>());
    if (!style) throw nlohmann::json::other_error::create(501, "unknown date style", &json);
    read.dates = *style;
    const auto& words = json.at("words");
    // Each element goes through the Word reader, so one bad id makes the whole read throw.
    if (!words.is_array()) throw nlohmann::json::type_error::create(302, "words is not an array", &json);
    read.words = words.get<std::vector<DictationRules::Word>>();
    rules = std::move(read);
}

bool DictationRules::isEmpty() const {
    return !dropFillers && !dropRepeats && !spokenPunctuation && !smallNumbersAsWords &&
           dates == DateStyle::asSaid && words.empty();
}

std::string DictationRules::apply(std::string_view text, std::string_view language, platform::Date now,
                                  const platform::Locale& locale) const {
    // Empty text or empty rules return the input as is, skipping `tidy` as well.
    if (text.empty() || isEmpty()) return std::string(text);
    const std::string code = base(language);
    const auto first = firstScalar(text);
    // `tidy` uppercases the first letter only when the dictation itself began with an uppercase
    // letter.
    const bool capitalize = first && u_isupper(static_cast<UChar32>(*first));

    std::string out(text);
    // Fillers and repeats go first so that later stages see the bare words; the user's words run
    // after marks and numbers, so a heard phrase meets text with those already rewritten.
    if (dropFillers) out = withoutFillers(out, code);
    if (dropRepeats) out = withoutRepeats(out);
    if (spokenPunctuation && code == "en") out = marks(out);
    if (smallNumbersAsWords) out = smallNumbers(out, code);
    if (dates != DateStyle::asSaid) out = rewriteDates(out, dates, now, locale);
    for (const auto& word : words) {
        // A blank heard phrase is skipped here; `replace` guards against it too.
        if (platform::trimWhitespace(word.heard).empty()) continue;
        out = replace(word.heard, word.written, out);
    }
    return tidy(out, capitalize);
}

std::string DictationRules::base(std::string_view language) {
    // Cuts at the first '-' or '_'; with neither, npos keeps the whole tag, e.g. "zh_Hant_TW" ->
    // "zh", "FR" -> "fr".
    const auto cut = language.find_first_of("-_");
    return platform::lowercased(language.substr(0, cut));
}

const std::map<std::string, std::vector<std::string>>& DictationRules::fillers() {
    static const std::map<std::string, std::vector<std::string>> table = {
        {"en", {"um+", "uh+", "uhm+", "erm+", "er", "hmm+", "ah+"}},
        {"ko", {"음+", "으음+", "어어+", "에또"}},
        {"ja", {"えーと", "えっと", "えー", "あのー", "うーん"}},
        {"es", {"eh+", "em+"}},
        {"fr", {"euh+", "heu+"}},
        {"de", {"äh+", "ähm+", "öhm+"}},
        {"it", {"ehm+", "uhm+"}},
        {"pt", {"hum+", "ahn+"}},
    };
    return table;
}

const std::set<std::string>& DictationRules::fillerLanguages() {
    // The keys of `fillers()`, computed once on first use.
    static const std::set<std::string> keys = [] {
        std::set<std::string> out;
        for (const auto& [key, _] : fillers()) out.insert(key);
        return out;
    }();
    return keys;
}

namespace {

// Each language's fillers standing as words of their own; the English hums
// ("um", "hmm") are heard in every language.
const std::map<std::string, Find::Pattern, std::less<>> fillerPatterns = [] {
    // Every language other than English also gets the English fragments starting with 'u' or 'h':
    // "um+", "uh+", "uhm+" and "hmm+", but not "er", "erm+" or "ah+". A filler matches at the
    // start or after white space or a sentence mark, may carry commas, periods, an ellipsis or a
    // dash, must be followed by white space or the end, and takes its trailing white space with
    // it.
    std::map<std::string, Find::Pattern, std::less<>> out;
    const auto& table = DictationRules::fillers();
    for (const auto& [language, own] : table) {
        std::vector<std::string> fragments = own;
        if (language != "en") {
            for (const auto& fragment : table.at("en")) {
                if (fragment.starts_with('u') || fragment.starts_with('h')) fragments.push_back(fragment);
            }
        }
        std::string joined;
        for (const auto& fragment : fragments) {
            if (!joined.empty()) joined += '|';
            joined += fragment;
        }
        out.try_emplace(language, R"((^|(?<=[\s.!?]))(?:)" + joined + R"()(?:[,.…]+|\s*-)?(?=\s|$)\s*)", false,
                        std::source_location::current());
    }
    return out;
}();

// A word of 1 to 20 letters (no digits or underscore) followed by one or more
// white-space-separated copies of itself; "the the the" matches with group 1 "the".
const Find::Pattern repeatedWords{R"(\b([^\W\d_]{1,20})(\s+\1)+\b)"};
const Find::Pattern spaceRun{R"([ \t]{2,})"};
const Find::Pattern spaceBeforeClosing{R"([ \t]+([,.!?;:…”)]))"};
const Find::Pattern spaceAfterOpening{R"(([“(])[ \t]+)"};
const Find::Pattern spaceAroundLineBreak{R"([ \t]*\n[ \t]*)"};
// Punctuation and white space at the very start, such as the ", " left when a filler began the
// text.
const Find::Pattern leadingMarks{R"(^[,.;:\s]+)"};

}  // namespace

std::string DictationRules::withoutFillers(std::string_view text, std::string_view base) {
    const auto entry = fillerPatterns.find(base);
    // A base code without an entry in the filler table (e.g. "zh") leaves the text unchanged.
    if (entry == fillerPatterns.end()) return std::string(text);
    return Find::replace(entry->second, text, "");
}

std::string DictationRules::withoutRepeats(std::string_view text) {
    const auto matches = Find::ranges(repeatedWords, text);
    if (matches.empty()) return std::string(text);
    std::u16string units = platform::toUtf16(text);
    // Matches are replaced back to front so that the UTF-16 offsets of earlier matches stay valid
    // as the text shrinks; each run becomes its first occurrence, so "The the" -> "The".
    for (auto it = matches.rbegin(); it != matches.rend(); ++it) {
        if (it->groups.size() < 2 || !it->groups[1]) continue;
        const std::string& word = *it->groups[1];
        const std::string lower = platform::lowercased(word);
        // The lookup lowercases the word, so "Very very" is kept as said.
        if (std::find(mayRepeat.begin(), mayRepeat.end(), lower) != mayRepeat.end()) continue;
        const auto [location, length] = it->range;
        if (location > units.size() || length > units.size() - location) continue;
        units.replace(location, length, platform::toUtf16(word));
    }
    return platform::fromUtf16(units);
}

std::string DictationRules::replace(std::string_view heard, std::string_view written, std::string_view text) {
    const std::string_view trimmed = platform::trimWhitespace(heard);
    // An empty phrase would match between every two characters.
    if (trimmed.empty()) return std::string(text);
    const std::string escaped = Find::escapedPattern(trimmed);
    std::string pattern;
    pattern.reserve(escaped.size() + 16);
    // Both an escaped space and a bare space become "\s+", so "new york" also matches "new  york"
    // or the two words split by a line break.
    for (std::size_t i = 0; i < escaped.size(); ++i) {
        if (escaped[i] == '\\' && i + 1 < escaped.size() && escaped[i + 1] == ' ') {
            pattern += R"(\s+)";
            ++i;
        } else if (escaped[i] == ' ') {
            pattern += R"(\s+)";
        } else {
            pattern += escaped[i];
        }
    }
    // The ASCII test uses the untrimmed phrase; only all-ASCII phrases get word boundaries, and
    // any other phrase can match inside a longer word.
    const bool ascii = std::all_of(heard.begin(), heard.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii) pattern = R"(\b)" + pattern + R"(\b)";
    return Find::replace(pattern, text, Find::escapedTemplate(written));
}

std::string DictationRules::tidy(std::string_view text, bool capitalize) {
    // Runs of spaces collapse first, then spaces before closing marks and after opening ones go,
    // then spaces around line feeds; e.g. "hello  , world" -> "hello , world" -> "hello, world".
    std::string out = Find::replace(spaceRun, text, " ");
    out = Find::replace(spaceBeforeClosing, out, "$1");
    out = Find::replace(spaceAfterOpening, out, "$1");
    out = Find::replace(spaceAroundLineBreak, out, "\n");
    out = Find::replace(leadingMarks, out, "");

    const auto characters = platform::characters(out);
    std::string result;
    result.reserve(out.size());
    // `flag` is a pending capital. It is applied to the first alphabetic element of `characters`,
    // which is uppercased as a whole.
    bool flag = capitalize;
    for (std::size_t i = 0; i < characters.size(); ++i) {
        const std::string_view c = characters[i];
        const auto scalar = firstScalar(c);
        const UChar32 u = scalar ? static_cast<UChar32>(*scalar) : -1;
        if (flag && u >= 0 && u_isalpha(u)) {
            result += platform::uppercased(c);
            flag = false;
            continue;
        }
        result += c;
        // A line feed always arms the flag; '.', '!' and '?' arm it only when white space follows,
        // so "3.5" or a final "?" do not. White space and opening quotes or parentheses keep it,
        // and anything else clears it: "end. “hi" -> "end. “Hi".
        if (c == "\n") {
            flag = true;
        } else if (c == "." || c == "!" || c == "?") {
            if (i + 1 < characters.size()) {
                const auto next = firstScalar(characters[i + 1]);
                if (next && platform::isWhitespaceOrNewline(*next)) flag = true;
                else flag = false;
            } else {
                flag = false;
            }
        } else if (u >= 0 && platform::isWhitespaceOrNewline(static_cast<char32_t>(u))) {
            // white space keeps a pending capital
        } else if (c == "“" || c == "\"" || c == "(") {
            // an opening quote or parenthesis carries it to the first letter
        } else {
            flag = false;
        }
    }
    // Outer white space, including a trailing line feed, is trimmed last.
    return std::string(platform::trimWhitespace(result));
}

// True when any tag's base has fillers: {"en-US"} gives true, {"zh-CN"} false, and an empty list
// false.
bool DictationRules::dropsFillers(const std::vector<std::string>& languages) {
    const auto& set = fillerLanguages();
    return std::any_of(languages.begin(), languages.end(),
                       [&](const std::string& code) { return set.contains(base(code)); });
}

// Same test against `smallNumberLanguages`: {"pt-BR"} gives true, {"ko"} false.
bool DictationRules::spellsSmallNumbers(const std::vector<std::string>& languages) {
    const auto& set = smallNumberLanguages();
    return std::any_of(languages.begin(), languages.end(),
                       [&](const std::string& code) { return set.contains(base(code)); });
}

}  // namespace velmoran
