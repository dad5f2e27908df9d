/*
 * Reads the keyboard's tab-separated language table and layout index, turning lines into
 * LanguageInfo entries and page ids, and builds LanguageLayout objects from page texts. Parsed
 * entries and built layouts live in one process-wide Caches behind a single mutex. Entries are
 * parsed on first request, and each layout is built once per cache key through a shared slot,
 * outside the lock. LanguageCatalog::keyboard maps system keyboard identifiers to catalogue codes,
 * and Dictionaries::pick chooses a dictionary id. The rest are per-language text rules: sentence
 * starts, capitals, quotation marks and the word at the end of typed text.
 */
#include "VelmoranKit/Keyboard/LanguageCatalog.hpp"

#include <algorithm>
#include <map>
#include <mutex>

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "Platform/Foundation/Locale.hpp"
#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Keyboard/Data/KeyboardData.hpp"
#include "VelmoranKit/Keyboard/LanguageKeys.hpp"
#include "VelmoranKit/Skills/Words.hpp"

namespace velmoran {

namespace {

// The pieces are views into `text`, so it must outlive them. keepEmpty keeps empty fields so
// column positions stay fixed: "a,,b" gives "a","","b" with it and "a","b" without it. An empty
// text gives one empty piece with keepEmpty and none without.
std::vector<std::string_view> splitView(std::string_view text, char separator, bool keepEmpty) {
    std::vector<std::string_view> pieces;
    std::size_t at = 0;
    while (true) {
        // A missing separator gives npos, which min turns into text.size(), so the last piece runs
        // to the end and the loop stops.
        const std::size_t end = std::min(text.find(separator, at), text.size());
        if (keepEmpty || end > at) pieces.push_back(text.substr(at, end - at));
        if (end >= text.size()) break;
        at = end + 1;
    }
    return pieces;
}

std::vector<std::string> strings(const std::vector<std::string_view>& views) {
    return {views.begin(), views.end()};
}

// Each character that platform::characters yields becomes one element; repeats collapse.
std::set<std::string> characterSet(std::string_view text) {
    std::set<std::string> out;
    for (auto c : platform::characters(text)) out.emplace(c);
    return out;
}

// Visits the table's lines in order until `visit` answers true.
template <class F>
void eachLine(std::string_view text, F&& visit) {
    // A last line without '\n' is still visited; empty lines are skipped, so blank lines never
    // reach `visit`.
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        const std::string_view line = text.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && visit(line)) return;
    }
}

// The columns are code, modes, layouts, short label, ABC caption, digits caption, flags, enders,
// period and word marks. Extra columns are ignored. In the flags column "R" sets right-to-left and
// "C" capitals, while "S" means no spaces. An empty flags column therefore gives left-to-right, no
// capitals and spaces, overriding the struct's default of capitals.
std::optional<LanguageInfo> parse(std::string_view line) {
    const auto fields = splitView(line, '\t', true);
    if (fields.size() < 10) return std::nullopt;
    LanguageInfo info;
    info.code = std::string(fields[0]);
    info.modes = strings(splitView(fields[1], ',', false));
    info.layouts = strings(splitView(fields[2], ',', false));
    info.shortLabel = std::string(fields[3]);
    info.abc = std::string(fields[4]);
    info.digits = std::string(fields[5]);
    info.rightToLeft = fields[6].find('R') != std::string_view::npos;
    info.hasCapitals = fields[6].find('C') != std::string_view::npos;
    info.spaces = fields[6].find('S') == std::string_view::npos;
    info.enders = characterSet(fields[7]);
    info.period = std::string(fields[8]);
    info.wordMarks = characterSet(fields[9]);
    return info;
}

// One layout, built once by whoever asks first; others asking meanwhile
// wait for that build instead of making their own.
struct LayoutSlot {
    std::once_flag built;
    std::shared_ptr<const LanguageLayout> layout;
};

// One mutex guards both maps. std::less<> lets string_view codes look entries up without building
// a std::string.
struct Caches {
    std::mutex mutex;
    std::map<std::string, LanguageInfo, std::less<>> info;
    std::map<std::string, std::shared_ptr<LayoutSlot>, std::less<>> layouts;
};

// A function-local static is initialised once, thread-safely, on first call.
Caches& caches() {
    static Caches c;
    return c;
}

// The cache key of a layout: its id, and for other than the dollar keys the
// signs and the long-press forms (layouts differing only in their forms are
// different layouts).
std::string layoutKey(std::string_view id, const CurrencyKeys& currency) {
    // With main sign "M", other signs "A" and "B" and forms "f" and "g", id "x" gives "x|MAB|f g
    // ". trim relies on the id being everything before the first '|'.
    std::string key(id);
    if (currency == CurrencyKeys::dollar()) return key;
    key += "|" + currency.main;
    for (const auto& s : currency.others) key += s;
    key += "|";
    for (const auto& s : currency.forms) key += s + " ";
    return key;
}

std::shared_ptr<const LanguageLayout> build(std::string_view id, const CurrencyKeys& currency) {
    // An id with no page entry falls back to the US QWERTY pages. Page texts that are missing
    // become empty strings.
    auto pages = LanguageTables::pages(id);
    if (!pages) pages = LanguageTables::pages("en_US.QWERTY");
    // The prefix is the id up to its first '_', '.' or '-', or the whole id when it has none of
    // them.
    const std::string_view prefix = id.substr(0, std::min(id.find_first_of("_.-"), id.size()));
    std::optional<std::string> locale;
    // A locale is passed to capitalisation only for Turkic-prefixed ids that name Turkish, or for
    // any id naming Azeri; every other layout capitalises without a locale.
    const bool turkic = prefix == "tr" || prefix == "az" || prefix == "kk" || prefix == "crh" || prefix == "tt";
    if ((turkic && id.find("Turkish") != std::string_view::npos) || id.find("Azeri") != std::string_view::npos)
        locale = std::string(prefix);
    const std::function<std::string(const std::string&)> capital = [locale](const std::string& text) {
        return KeyAlternates::capital(text, locale);
    };
    auto text = [](const std::string& page) { return LanguageTables::page(page).value_or(""); };
    LayoutPage letters(text(pages->letters), true, capital);
    LayoutPage numbers = LayoutPage(text(pages->numbers), false, capital).numberPage(KeyPage::symbols, currency);
    LayoutPage symbols = LayoutPage(text(pages->symbols), false, capital).numberPage(KeyPage::numbers, currency);
    return std::make_shared<const LanguageLayout>(std::string(id), std::move(letters), std::move(numbers),
                                                  std::move(symbols), currency);
}

}  // namespace

// A value outside the listed enumerators falls through to "none".
std::string_view rawValue(LanguageInfo::Composing composing) {
    switch (composing) {
        case LanguageInfo::Composing::none: return "none";
        case LanguageInfo::Composing::hangul: return "hangul";
        case LanguageInfo::Composing::telex: return "telex";
        case LanguageInfo::Composing::vni: return "vni";
        case LanguageInfo::Composing::viqr: return "viqr";
    }
    return "none";
}

// Korean composes Hangul whatever the layout; Vietnamese composing is chosen by the layout id's
// prefix, not by the language code.
LanguageInfo::Composing LanguageInfo::composing(std::string_view layout) const {
    if (code == "ko") return Composing::hangul;
    if (layout.starts_with("vi_VN-Telex")) return Composing::telex;
    if (layout.starts_with("vi_VN-VNI")) return Composing::vni;
    if (layout.starts_with("vi_VN-VIQR")) return Composing::viqr;
    return Composing::none;
}

// Only the part before '-' is compared, but the whole code is returned: "tr" gives "tr", "de"
// gives nothing.
std::optional<std::string> LanguageInfo::capitalLocale() const {
    const std::string base = code.substr(0, code.find('-'));
    if (base == "tr" || base == "az" || base == "lt" || base == "el") return code;
    return std::nullopt;
}

// A choice that is not among the layouts is ignored. With no layouts the result is the empty
// string.
std::string LanguageInfo::layout(const std::optional<std::string>& choice) const {
    if (choice && std::find(layouts.begin(), layouts.end(), *choice) != layouts.end()) return *choice;
    return layouts.empty() ? std::string() : layouts.front();
}

std::string LanguageInfo::name() const {
    // Named in the language of Words::locale(). When that locale gives no name, the language's own
    // name is used.
    if (auto named = platform::Locale{Words::locale()}.tagName(code)) return *named;
    return nativeName();
}

// Only the first character is upper-cased, using ICU with the language's own locale; the rest of
// the name is kept as the locale gives it.
std::string LanguageInfo::nativeName() const {
    std::string own = platform::Locale{code}.tagName(code).value_or(code);
    const std::string_view first = platform::prefixCharacters(own, 1);
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(std::string(first));
    u.toUpper(icu::Locale(code.c_str()));
    std::string upper;
    u.toUTF8String(upper);
    return upper + own.substr(first.size());
}

// Only spaces and tabs are trimmed. The folded search is matched as a substring of the interface
// name, the native name, the English name and the raw code, in that order.
bool LanguageInfo::matches(std::string_view search) const {
    while (!search.empty() && (search.front() == ' ' || search.front() == '\t')) search.remove_prefix(1);
    while (!search.empty() && (search.back() == ' ' || search.back() == '\t')) search.remove_suffix(1);
    if (search.empty()) return true;
    const std::string wanted = platform::folded(search);
    for (const std::string& candidate :
         {name(), nativeName(), platform::Locale{"en"}.tagName(code).value_or(""), code}) {
        if (platform::folded(candidate).find(wanted) != std::string::npos) return true;
    }
    return false;
}

LanguageInfo KeyboardLanguage::info() const {
    if (auto entry = LanguageCatalog::info(code)) return *entry;
    return *LanguageCatalog::info("en");
}

namespace LanguageCatalog {

// The lock is released while the table is scanned, so two threads may parse the same line;
// insert_or_assign makes the second store harmless. A code that is not found is not cached, so
// each miss rescans the table.
std::optional<LanguageInfo> info(std::string_view code) {
    auto& c = caches();
    {
        std::lock_guard lock(c.mutex);
        if (auto found = c.info.find(code); found != c.info.end()) return found->second;
    }
    std::optional<std::string_view> line;
    eachLine(KeyboardData::languageTable(), [&](std::string_view l) {
        // Requiring a tab right after the code stops "pt" from matching the "pt-PT" line. The
        // first matching line wins.
        if (l.size() > code.size() && l.starts_with(code) && l[code.size()] == '\t') {
            line = l;
            return true;
        }
        return false;
    });
    if (!line) return std::nullopt;
    auto entry = parse(*line);
    if (!entry) return std::nullopt;
    std::lock_guard lock(c.mutex);
    c.info.insert_or_assign(entry->code, *entry);
    return entry;
}

std::vector<std::string> codes() {
    std::vector<std::string> out;
    eachLine(KeyboardData::languageTable(), [&](std::string_view line) {
        // A line without a tab yields the whole line as its code.
        out.emplace_back(line.substr(0, line.find('\t')));
        return false;
    });
    return out;
}

std::shared_ptr<const LanguageLayout> layout(std::string_view id, const CurrencyKeys& currency) {
    auto& c = caches();
    const std::string key = layoutKey(id, currency);
    std::shared_ptr<LayoutSlot> slot;
    {
        // The slot is created or fetched under the lock, and the local shared_ptr keeps it alive
        // even if trim erases it from the map during the build.
        std::lock_guard lock(c.mutex);
        auto& kept = c.layouts[key];
        if (!kept) kept = std::make_shared<LayoutSlot>();
        slot = kept;
    }
    // Built outside the lock, so other layouts stay at hand meanwhile; a
    // build that throws leaves the slot for the next caller to try.
    std::call_once(slot->built, [&] { slot->layout = build(id, currency); });
    return slot->layout;
}

void trim(const std::set<std::string>& keeping) {
    // `dropped` is declared before the lock, so it is destroyed after the lock is released, and
    // the dropped layouts are freed outside it.
    std::vector<std::shared_ptr<LayoutSlot>> dropped;
    auto& c = caches();
    std::lock_guard lock(c.mutex);
    for (auto it = c.layouts.begin(); it != c.layouts.end();) {
        if (!keeping.contains(it->first.substr(0, it->first.find('|')))) {
            dropped.push_back(std::move(it->second));
            it = c.layouts.erase(it);
        } else {
            ++it;
        }
    }
}

std::optional<std::string> keyboard(std::string_view identifier) {
    // "en_GB@sw=QWERTY" becomes "en-GB". Modes are dashed the same way before comparing, so
    // underscores and dashes count as equal.
    std::string wanted(identifier.substr(0, identifier.find('@')));
    std::replace(wanted.begin(), wanted.end(), '_', '-');
    // Identifiers with a "." name keyboards that are no language.
    if (wanted.empty() || wanted.find('.') != std::string::npos) return std::nullopt;
    std::optional<std::string> found;
    eachLine(KeyboardData::languageTable(), [&](std::string_view line) {
        const auto fields = splitView(line, '\t', true);
        if (fields.size() < 2) return false;
        for (auto mode : splitView(fields[1], ',', false)) {
            std::string dashed(mode);
            std::replace(dashed.begin(), dashed.end(), '_', '-');
            if (dashed == wanted) {
                found = std::string(fields[0]);
                return true;
            }
        }
        return false;
    });
    if (found) return found;
    // Chinese and Japanese keyboards are input methods the keyboard does not stand in for.
    std::string base = wanted.substr(0, wanted.find('-'));
    if (base == "zh" || base == "yue" || base == "ja") return std::nullopt;
    if (info(wanted)) return wanted;
    if (base == "tl") base = "fil";
    if (info(base)) return base;
    return std::nullopt;
}

}  // namespace LanguageCatalog

namespace LanguageTables {

std::optional<Pages> pages(std::string_view id) {
    std::optional<Pages> out;
    bool seen = false;
    eachLine(KeyboardData::layoutIndex(), [&](std::string_view line) {
        // Only the first line that starts with the id and a tab is used; the scan stops there even
        // when the line is malformed.
        if (!(line.size() > id.size() && line.starts_with(id) && line[id.size()] == '\t')) return false;
        seen = true;
        // Empty fields are dropped here, so a line yields Pages only when it has exactly four
        // non-empty fields; any other count gives nothing.
        const auto fields = splitView(line, '\t', false);
        if (fields.size() == 4) out = Pages{std::string(fields[1]), std::string(fields[2]), std::string(fields[3])};
        return true;
    });
    (void)seen;
    return out;
}

std::optional<std::string> page(std::string_view id) {
    // "p0" to "p473": no leading zero, no capital.
    if (id.size() < 2 || id.size() > 4 || id[0] != 'p' || (id.size() > 2 && id[1] == '0')) return std::nullopt;
    int n = 0;
    for (char c : id.substr(1)) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + (c - '0');
    }
    if (n > 473) return std::nullopt;
    if (auto text = KeyboardData::pageText(id)) return std::string(*text);
    return std::nullopt;
}

}  // namespace LanguageTables

namespace Dictionaries {

// The order is: the exact code with '_' for '-', then, only for bare codes or the languages in
// acrossRegions, the preferred region, the bare language, and finally the alphabetically first
// "<language>_" id. For example, "fr-CA" with only "fr_CH" and "fr_BE" available gives "fr_BE".
// "nl" crosses regions but has no preferred region.
std::optional<std::string> pick(std::string_view code, const std::vector<std::string>& available) {
    auto has = [&](const std::string& id) { return std::find(available.begin(), available.end(), id) != available.end(); };
    std::string underscored(code);
    std::replace(underscored.begin(), underscored.end(), '-', '_');
    if (has(underscored)) return underscored;
    const std::string language(code.substr(0, code.find('-')));
    static const std::set<std::string> acrossRegions{"en", "es", "fr", "de", "pt", "nl"};
    if (code.find('-') != std::string_view::npos && !acrossRegions.contains(language)) return std::nullopt;
    static const std::map<std::string, std::string> preferred{
        {"en", "en_US"}, {"es", "es_ES"}, {"pt", "pt_BR"}, {"fr", "fr_FR"}, {"de", "de_DE"}};
    if (auto found = preferred.find(language); found != preferred.end() && has(found->second)) return found->second;
    if (has(language)) return language;
    std::vector<std::string> sorted = available;
    std::sort(sorted.begin(), sorted.end());
    for (const auto& id : sorted)
        if (id.starts_with(language + "_")) return id;
    return std::nullopt;
}

}  // namespace Dictionaries

namespace {

bool endsWith(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// Drops whole characters from the end while they are in `set`.
std::string_view dropTrailing(std::string_view text, std::initializer_list<std::string_view> set) {
    // Whole characters from platform::suffixCharacters are compared, so multi-byte marks such as
    // "«" are removed as units.
    while (!text.empty()) {
        const std::string_view last = platform::suffixCharacters(text, 1);
        if (std::find(set.begin(), set.end(), last) == set.end()) break;
        text.remove_suffix(last.size());
    }
    return text;
}

}  // namespace

bool LanguageInfo::startsSentence(std::string_view text) const {
    // English uses an ASCII rule: the text is blank, ends in a newline, or ends in exactly one
    // '.', '!' or '?' and a single space. "Hi.  " with two spaces gives false.
    if (code == "en") {
        if (text.find_first_not_of(' ') == std::string_view::npos) return true;
        if (endsWith(text, "\n")) return true;
        if (text.size() >= 2 && text.back() == ' ') {
            const char mark = text[text.size() - 2];
            return mark == '.' || mark == '!' || mark == '?';
        }
        return false;
    }
    static const std::initializer_list<std::string_view> opening{
        "\u00BF", "\u00A1", "\u201C", "\u201D", "\u201E", "\u00AB", "\u00BB", "\u2039", "\u203A", "\"", "'",
        "\u2018", "\u2019", "("};
    static const std::initializer_list<std::string_view> spaces{" ", "\u00A0"};
    static const std::initializer_list<std::string_view> closing{"\u201D", "\u00BB", "\u2019", "\"", ")"};
    // Opening marks are stripped first, so after "Hola. ¿" the text tested is "Hola. ", and a word
    // typed after "¿" starts a sentence.
    std::string_view left = dropTrailing(text, opening);
    if (left.find_first_not_of(' ') == std::string_view::npos) return true;
    if (endsWith(left, "\n")) return true;
    const std::string_view last = platform::suffixCharacters(left, 1);
    if (last != " " && last != "\u00A0") return false;
    // The order is spaces, closing marks, spaces. `Fin.» ` becomes `Fin.`, and "." is looked up in
    // enders. A ':' never ends a sentence, even when it is listed in enders.
    left = dropTrailing(dropTrailing(dropTrailing(left, spaces), closing), spaces);
    if (left.empty()) return true;
    const std::string end(platform::suffixCharacters(left, 1));
    return end != ":" && enders.count(end) > 0;
}

std::string LanguageInfo::capitalised(std::string_view word) const {
    // Dutch "ij" counts as one letter: "ijsje" gives "IJsje". The check comes before the empty
    // check, but an empty word cannot start with "ij".
    if (code.starts_with("nl") && platform::lowercased(word).starts_with("ij")) {
        return "IJ" + std::string(word.substr(platform::prefixCharacters(word, 2).size()));
    }
    if (word.empty()) return std::string();
    const std::string_view first = platform::prefixCharacters(word, 1);
    return KeyAlternates::capital(std::string(first), capitalLocale()) + std::string(word.substr(first.size()));
}

std::string LanguageInfo::quoted(std::string_view text) const {
    // The bar quotes the typed word at every redraw; a language's marks are
    // read from the locale data once.
    static std::mutex mutex;
    static std::map<std::string, std::pair<std::string, std::string>, std::less<>> marks;
    std::pair<std::string, std::string> pair;
    {
        std::lock_guard lock(mutex);
        auto found = marks.find(code);
        if (found == marks.end()) {
            const platform::Locale locale{code};
            found = marks
                        .emplace(code, std::pair{locale.quotationStart().value_or("\u201C"),
                                                 locale.quotationEnd().value_or("\u201D")})
                        .first;
        }
        // The pair is copied out so that the concatenation happens outside the lock.
        pair = found->second;
    }
    return pair.first + std::string(text) + pair.second;
}

std::string LanguageInfo::koreanWord(std::string_view text) {
    // Characters that are more than one scalar end the walk, as does anything outside the
    // syllables AC00–D7A3 and the compatibility jamo 3131–3163. "abc한글" gives "한글", and text
    // ending in a non-Hangul character gives "".
    const auto characters = platform::characters(text);
    std::size_t start = characters.size();
    while (start > 0) {
        const auto scalars = platform::toUtf32(characters[start - 1]);
        if (scalars.size() != 1) break;
        const char32_t c = scalars[0];
        if (!((c >= 0xAC00 && c <= 0xD7A3) || (c >= 0x3131 && c <= 0x3163))) break;
        --start;
    }
    if (start == characters.size()) return {};
    // The byte offset comes from the character view's position, which relies on
    // platform::characters returning views into `text`.
    return std::string(text.substr(static_cast<std::size_t>(characters[start].data() - text.data())));
}

std::string LanguageInfo::currentWord(std::string_view text) const {
    // Only the end of the text is read: the walk stops at the first
    // character that is no part of a word.
    std::size_t start = text.size();
    // The walk keeps letters (L) and marks (M), ZWNJ and ZWJ, and the language's word marks. With
    // the default marks, "it's" gives "it's", while "hi there," gives "" because ',' stops the
    // walk at once.
    while (start > 0) {
        const std::string_view last = platform::suffixCharacters(text.substr(0, start), 1);
        if (last.empty()) break;
        const std::u32string scalars = platform::toUtf32(last);
        // An empty scalar list is tested as U+0000, a control character, which never counts as
        // part of a word.
        const auto mask = U_GET_GC_MASK(static_cast<UChar32>(scalars.empty() ? 0 : scalars[0]));
        const bool joiner = scalars.size() == 1 && (scalars[0] == 0x200C || scalars[0] == 0x200D);
        const bool part = (mask & (U_GC_L_MASK | U_GC_M_MASK)) || joiner || wordMarks.count(std::string(last)) > 0;
        if (!part) break;
        start -= last.size();
    }
    return std::string(text.substr(start));
}

}  // namespace velmoran
