// The text forms the crossover tables are counted in, the script classes,
// and the names gathered for languages with short word lists.
#include <array>
#include <memory>
#include <unordered_set>
#include <utility>

#include <unicode/dtfmtsym.h>
#include <unicode/locdspnm.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/udisplaycontext.h>
#include <unicode/uloc.h>
#include <unicode/unistr.h>

#include "Platform/Foundation/Locale.hpp"
#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Keyboard/CrossoverTongue.hpp"
#include "VelmoranKit/Keyboard/Hangul.hpp"
#include "VelmoranKit/Keyboard/LanguageKeys.hpp"
#include "VelmoranKit/Keyboard/Vietnamese.hpp"

namespace velmoran {

namespace {

// The general-category mask M covers nonspacing, spacing and enclosing marks, which is wider than
// the Mn test in `withoutDiacritics`.
bool isMarkScalar(char32_t c) { return (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_M_MASK) != 0; }
bool isLetterScalar(char32_t c) { return u_isalpha(static_cast<UChar32>(c)) != 0; }
bool isAlphabetic(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC) != 0; }

// Reads the first user-perceived character and returns its first scalar. Empty text gives 0, which
// is neither a letter nor a mark.
char32_t firstScalar(std::string_view text) {
    const auto scalars = platform::toUtf32(platform::prefixCharacters(text, 1));
    return scalars.empty() ? 0 : scalars.front();
}

// Uses the language's capital locale, then English's capital locale, and gives nothing if the
// catalog knows neither.
std::optional<std::string> localeOf(const KeyboardLanguage& language) {
    if (auto info = LanguageCatalog::info(language.code)) return info->capitalLocale();
    if (auto english = LanguageCatalog::info("en")) return english->capitalLocale();
    return std::nullopt;
}

// If ICU cannot parse the tag, or returns a bogus locale, the root locale is used, so lowering
// still runs with locale-neutral rules.
icu::Locale icuLocale(std::string_view tag) {
    UErrorCode error = U_ZERO_ERROR;
    auto made = icu::Locale::forLanguageTag(icu::StringPiece(tag.data(), static_cast<int32_t>(tag.size())), error);
    return U_SUCCESS(error) && !made.isBogus() ? made : icu::Locale::getRoot();
}

// The locale matters for ICU's case mapping; with a Turkish locale, for example, "I" lowers to
// dotless "ı".
std::string lowerIn(std::string_view text, const icu::Locale& locale) {
    auto unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    unicode.toLower(locale);
    std::string out;
    unicode.toUTF8String(out);
    return out;
}

// The diacritic-insensitive form: decomposed, nonspacing marks removed, composed.
std::string withoutDiacritics(std::string_view text) {
    // Example: "é" decomposes to "e" plus a combining acute, the acute is dropped, and "e"
    // remains. Spacing marks (category Mc) are kept.
    std::string bare;
    for (const char32_t c : platform::toUtf32(platform::nfd(text)))
        if (u_charType(static_cast<UChar32>(c)) != U_NON_SPACING_MARK) bare += platform::fromScalar(c);
    return platform::nfc(bare);
}

// Full-width and half-width forms to their ordinary characters.
std::string widthFolded(std::string_view text) {
    // U+3000 becomes an ASCII space. U+FF01–FF5E are shifted down by 0xFEE0, so U+FF21 becomes
    // 0x41 ("A"). U+FF5F–FFEF go through NFKC instead, since they do not map by one fixed offset.
    std::string out;
    for (const char32_t c : platform::toUtf32(text)) {
        if (c == 0x3000) out += ' ';
        else if (c >= 0xFF01 && c <= 0xFF5E) out += platform::fromScalar(c - 0xFEE0);
        else if (c >= 0xFF5F && c <= 0xFFEF) out += platform::nfkc(platform::fromScalar(c));
        else out += platform::fromScalar(c);
    }
    return out;
}

// Gives the Telex letter typed for a tone. No tone gives an empty key, which appends nothing.
std::string_view telexKey(Vietnamese::Tone tone) {
    switch (tone) {
        case Vietnamese::Tone::none: return {};
        case Vietnamese::Tone::grave: return "f";
        case Vietnamese::Tone::hook: return "r";
        case Vietnamese::Tone::tilde: return "x";
        case Vietnamese::Tone::acute: return "s";
        case Vietnamese::Tone::dot: return "j";
    }
    return {};
}

// The keys of the VNI and VIQR layouts and the Telex key doing the same job.
constexpr std::array<std::pair<std::string_view, std::string_view>, 20> keyMarks{{
    {"1", "s"}, {"2", "f"}, {"3", "r"}, {"4", "x"}, {"5", "j"}, {"0", "z"}, {"6", "a"}, {"7", "w"}, {"8", "w"},
    {"9", "d"}, {"'", "s"}, {"\u00B4", "s"}, {"`", "f"}, {"?", "r"}, {"~", "x"}, {".", "j"}, {"^", "a"},
    {"+", "w"}, {"*", "w"}, {"(", "w"},
}};

// Gives one string per scalar, so combining marks become separate entries. With `onlyAlphabetic`,
// scalars without the Unicode Alphabetic property are dropped.
void appendScalars(std::vector<std::string>& out, std::string_view text, bool onlyAlphabetic) {
    for (const char32_t c : platform::toUtf32(text))
        if (!onlyAlphabetic || isAlphabetic(c)) out.push_back(platform::fromScalar(c));
}

// After NFC, each precomposed syllable becomes its initial jamo, followed by the key sequence for
// its medial and for any final. A standalone jamo that `Hangul::keys` knows becomes its keys. Any
// other character is kept whole.
std::vector<std::string> koreanStrokes(std::string_view text) {
    std::vector<std::string> out;
    // With `orItself` false, which is what every call here passes, a medial or final that
    // `Hangul::keys` does not know adds nothing.
    const auto keysOf = [&](char32_t jamo, bool orItself) {
        if (auto keys = Hangul::keys(jamo)) {
            for (const char32_t k : *keys) out.push_back(platform::fromScalar(k));
        } else if (orItself) {
            out.push_back(platform::fromScalar(jamo));
        }
    };
    const std::string composed = platform::nfc(text);
    for (const auto character : platform::characters(composed)) {
        const auto scalars = platform::toUtf32(character);
        // Only a character made of one scalar can be a precomposed syllable or a jamo; clusters of
        // several scalars pass through whole.
        if (scalars.size() == 1) {
            if (auto parts = Hangul::decompose(scalars.front())) {
                out.push_back(platform::fromScalar(parts->initial));
                keysOf(parts->medial, false);
                if (parts->final) keysOf(*parts->final, false);
                continue;
            }
            if (auto keys = Hangul::keys(scalars.front())) {
                for (const char32_t k : *keys) out.push_back(platform::fromScalar(k));
                continue;
            }
        }
        out.emplace_back(character);
    }
    return out;
}

}  // namespace

// ---- scripts -----------------------------------------------------------------

namespace CrossoverScript {

// The order of the tests matters. The Latin range 0x1E00–0x1EFF, Greek 0x1F00–0x1FFF, and the
// Hangul and Georgian ranges near 0x1100 must be matched before the broad 0x0E00–0x1FFF bucket, or
// they would fall into it.
std::uint32_t of(char32_t s) {
    const auto in = [s](char32_t a, char32_t b) { return s >= a && s <= b; };
    if (in(0xA720, 0xA7FF) || in(0x2C60, 0x2C7F) || in(0x1E00, 0x1EFF) || in('A', 'Z') || in('a', 'z') ||
        in(0x00AA, 0x02AF))
        return 1;
    if (in(0x0370, 0x03FF) || in(0x1F00, 0x1FFF)) return 2;
    if (in(0xA640, 0xA69F) || in(0x2DE0, 0x2DFF) || in(0x0400, 0x052F) || in(0x1C80, 0x1C8F)) return 3;
    if (in(0x0530, 0x058F)) return 4;
    if (in(0x0590, 0x05FF) || in(0xFB1D, 0xFB4F)) return 5;
    if (in(0x0750, 0x077F) || in(0x08A0, 0x08FF) || in(0xFB50, 0xFDFF) || in(0xFE70, 0xFEFF) || in(0x0600, 0x06FF))
        return 6;
    if (in(0x2D00, 0x2D2F) || in(0x10A0, 0x10FF) || in(0x1C90, 0x1CBF)) return 7;
    if (in(0xAC00, 0xD7AF) || in(0x1100, 0x11FF) || in(0x3130, 0x318F)) return 8;
    // Class 0 means no script; `of(text)` skips such scalars when looking for a class.
    if (in(0x02B0, 0x036F)) return 0;
    // In this range each 128-code-point block gets its own class. Example: U+0915 → 4096 +
    // 0x915/128 = 4096 + 18 = 4114.
    if (in(0x0900, 0x0DFF)) return 4096 + s / 128;
    if (in(0x0E00, 0x1FFF)) return 8192 + s / 128;
    // Everything else is grouped by 256-code-point block. Example: "0" (U+0030) → 65536 + 0 =
    // 65536, so digits and punctuation also get a nonzero class.
    return 65536 + s / 256;
}

// Returns the class of the first scalar whose class is not 0. Empty text, or text made only of
// class-0 scalars, gives nullopt.
std::optional<std::uint32_t> of(std::string_view text) {
    for (const char32_t c : platform::toUtf32(text))
        if (const auto script = of(c); script != 0) return script;
    return std::nullopt;
}

}  // namespace CrossoverScript

// ---- forms -------------------------------------------------------------------

std::string CrossoverTongue::lowered(std::string_view text, const KeyboardLanguage& language) {
    const auto locale = localeOf(language);
    return lowerIn(text, locale ? icuLocale(*locale) : icu::Locale::getRoot());
}

std::vector<std::string> CrossoverTongue::strokes(std::string_view text, const KeyboardLanguage& language,
                                                  bool hasSigns) {
    // Korean becomes keystroke jamo. Vietnamese becomes Telex letters with the tone key at the
    // end. Other languages become lowered NFC text, split in one of the two ways below.
    if (language.code == "ko") return koreanStrokes(text);
    std::vector<std::string> out;
    if (language.code == "vi") {
        const std::string keys = telex(lowered(platform::nfc(text), language), true);
        for (const auto c : platform::characters(keys)) out.emplace_back(c);
        return out;
    }
    const std::string plain = lowered(platform::nfc(text), language);
    // When the layout's keys carry marks, every scalar is its own stroke, so a mark counts as a
    // separate press. Otherwise each stroke is a whole character that starts with a letter, with
    // its accents still attached.
    if (hasSigns) {
        appendScalars(out, plain, false);
        return out;
    }
    for (const auto c : platform::characters(plain))
        if (isLetterScalar(firstScalar(c))) out.emplace_back(c);
    return out;
}

// On a Vietnamese layout that is not Telex, a single character that is a VNI or VIQR key becomes
// the Telex key for the same job. For example, "6" becomes "a", as the circumflex is made by
// doubling the vowel.
std::vector<std::string> CrossoverTongue::pressed(std::string_view text, const Context& context) {
    if (context.language.code == "vi" && context.layout) {
        const auto info = LanguageCatalog::info("vi");
        // If the catalog has no entry for "vi", `none` is used, which is not Telex, so the key
        // mapping still applies.
        const auto composing = info ? info->composing(context.layout->id()) : LanguageInfo::Composing::none;
        if (composing != LanguageInfo::Composing::telex && platform::characterCount(text) == 1)
            for (const auto& [key, telexKey] : keyMarks)
                if (key == text) return {std::string(telexKey)};
    }
    std::vector<std::string> out;
    // Without signs, only scalars with the Alphabetic property are kept as presses.
    appendScalars(out, lowered(platform::nfc(text), context.language), !context.hasSigns);
    return out;
}

// Example for a language without signs: "Λόγος" lowers to "λόγος", loses its diacritics to give
// "λογος", and has its final sigma turned into σ, giving "λογοσ".
std::string CrossoverTongue::canonical(std::string_view text, const KeyboardLanguage& language, bool hasSigns) {
    if (language.code == "ko") return platform::joined(koreanStrokes(text), "");
    std::string form = lowered(platform::nfc(text), language);
    if (language.code == "vi") form = telex(form, true);
    // With signs, marks are kept; only the zero-width space is passed to `replacedAll`, with no
    // replacement given.
    if (hasSigns) return platform::replacedAll(form, "\u200B");
    form = platform::replacedAll(withoutDiacritics(form), "\u03C2", "\u03C3");
    // Apostrophes, the right single quote and the zero-width non-joiner are each passed to
    // `replacedAll` with no replacement given.
    for (const std::string_view gone : {"'", "\u2019", "\u200C"}) form = platform::replacedAll(form, gone);
    return form;
}

// For Vietnamese, the start of a word is spelled in Telex without the trailing tone key, because a
// word still being typed may not have its tone key yet. This branch lowers with `lowercased`
// rather than with the language's locale.
std::string CrossoverTongue::canonicalStart(std::string_view text, const KeyboardLanguage& language, bool hasSigns) {
    if (language.code == "vi") return telex(platform::lowercased(platform::nfc(text)), false);
    return canonical(text, language, hasSigns);
}

// Characters not found in `Vietnamese::parts` are copied unchanged. A circumflex doubles the base
// letter, a horn or breve adds "w", and a stroke adds "d". Only the last toned letter's key is
// remembered, and it is appended once at the end when `tone` is set. Example: if ư is u with a
// horn and ờ is o with a horn and a grave tone, "người" becomes "nguowif".
std::string CrossoverTongue::telex(std::string_view text, bool tone) {
    const auto& parts = Vietnamese::parts();
    const auto characters = platform::characters(text);
    std::string out;
    std::string_view pending;
    for (std::size_t i = 0; i < characters.size(); ++i) {
        const auto found = parts.find(characters[i]);
        if (found == parts.end()) {
            out += characters[i];
            continue;
        }
        const auto& letter = found->second;
        out += letter.base;
        switch (letter.shape) {
            case Vietnamese::Shape::none: break;
            case Vietnamese::Shape::circumflex: out += letter.base; break;
            case Vietnamese::Shape::horn: {
                // ươ is typed u, o, w: one w after the horned o.
                bool joined = false;
                if (letter.base == 'u' && i + 1 < characters.size()) {
                    const auto next = parts.find(characters[i + 1]);
                    joined = next != parts.end() && next->second.shape == Vietnamese::Shape::horn;
                }
                if (!joined) out += 'w';
                break;
            }
            case Vietnamese::Shape::breve: out += 'w'; break;
            case Vietnamese::Shape::stroke: out += 'd'; break;
        }
        if (letter.tone != Vietnamese::Tone::none) pending = telexKey(letter.tone);
    }
    if (tone) out += pending;
    return out;
}

// Example: "é" gives "e" and full-width "Ａ" gives "A". A result that is not exactly one character
// gives nullopt.
std::optional<std::string> CrossoverTongue::folded(std::string_view character) {
    const std::string result = widthFolded(withoutDiacritics(character));
    if (platform::characterCount(result) != 1) return std::nullopt;
    return result;
}

// ---- names -------------------------------------------------------------------

namespace CrossoverNames {

namespace {

// The language codes whose names, written in the target language, are gathered as extra words.
constexpr std::array<std::string_view, 38> languages{
    "en", "fr", "de", "es", "it", "pt", "ru", "ar", "hi", "zh", "ja", "ko", "tr", "pl", "el", "he", "th", "vi", "sv",
    "nl", "uk", "cs", "hu", "ro", "fa", "ur", "bn", "ta", "te", "sw", "am", "ka", "hy", "km", "lo", "my", "mn", "kk",
};

// A bogus or empty ICU string gives nullopt, and `add` ignores nullopt.
std::optional<std::string> utf8(const icu::UnicodeString& text) {
    if (text.isBogus() || text.isEmpty()) return std::nullopt;
    std::string out;
    text.toUTF8String(out);
    return out;
}

}  // namespace

// Gathers the language's own words for regions, a set of languages, and months and weekdays. Each
// is lowered and split into runs of two or more characters, deduplicated, and kept in order of
// first appearance.
std::vector<std::string> words(const KeyboardLanguage& language) {
    const icu::Locale locale = icuLocale(language.code);
    const platform::Locale names{language.code};
    const auto own = names.languageName("en");
    const auto english = platform::Locale{"en"}.languageName("en");
    // `names` gives its name for "en", and an English locale gives its own name for "en". If
    // neither exists, or both exist and are equal, a language whose base is not "en" gets no
    // words.
    if (((!own && !english) || (own && english && *own == *english)) && language.base() != "en") return {};

    std::vector<std::string> out;
    std::unordered_set<std::string> have;
    // A run is built from characters that start with a letter or are made only of marks; any other
    // character ends the run. Example: "côte d’ivoire" gives "côte" and "ivoire"; the
    // one-character "d" is dropped.
    const auto add = [&](const std::optional<std::string>& text) {
        if (!text) return;
        std::string piece;
        const auto flush = [&] {
            if (platform::characterCount(piece) > 1 && have.insert(piece).second) out.push_back(piece);
            piece.clear();
        };
        const std::string lower = lowerIn(*text, locale);
        for (const auto character : platform::characters(lower)) {
            const auto scalars = platform::toUtf32(character);
            bool marks = !scalars.empty();
            for (const char32_t c : scalars) marks = marks && isMarkScalar(c);
            if (isLetterScalar(firstScalar(character)) || marks) piece += character;
            else flush();
        }
        flush();
    };

    // With `UDISPCTX_NO_SUBSTITUTE`, ICU gives a bogus string instead of the code when it has no
    // region name, and `utf8` then drops that name.
    UDisplayContext contexts[] = {UDISPCTX_NO_SUBSTITUTE};
    std::unique_ptr<icu::LocaleDisplayNames> display(icu::LocaleDisplayNames::createInstance(locale, contexts, 1));
    if (display) {
        const char* const* regions = uloc_getISOCountries();
        // Only two-letter region codes are used, and at most 260 entries of ICU's list are read.
        for (int i = 0; regions && regions[i] && i < 260; ++i) {
            if (std::string_view(regions[i]).size() != 2) continue;
            icu::UnicodeString name;
            display->regionDisplayName(regions[i], name);
            add(utf8(name));
        }
    }
    for (const auto code : languages) add(names.languageName(code));

    UErrorCode error = U_ZERO_ERROR;
    icu::DateFormatSymbols symbols(locale, error);
    if (U_SUCCESS(error)) {
        using Symbols = icu::DateFormatSymbols;
        const auto addAll = [&](const icu::UnicodeString* list, int32_t count) {
            for (int32_t i = 0; list && i < count; ++i) add(utf8(list[i]));
        };
        int32_t count = 0;
        // Both the format and standalone forms of month and weekday names are added, because some
        // languages inflect them differently. Repeats are removed by `have`.
        const icu::UnicodeString* list = symbols.getMonths(count, Symbols::FORMAT, Symbols::WIDE);
        addAll(list, count);
        list = symbols.getMonths(count, Symbols::STANDALONE, Symbols::WIDE);
        addAll(list, count);
        list = symbols.getWeekdays(count, Symbols::FORMAT, Symbols::WIDE);
        addAll(list, count);
        list = symbols.getWeekdays(count, Symbols::STANDALONE, Symbols::WIDE);
        addAll(list, count);
    }
    return out;
}

}  // namespace CrossoverNames

}  // namespace velmoran
