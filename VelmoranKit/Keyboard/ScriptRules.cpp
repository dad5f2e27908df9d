/*
 * Defines LetterEdit, the result every script rule returns, along with the accent-key and Indic
 * rules. A LetterEdit is text to take back from before the caret plus text to insert, trimmed of
 * the characters the two share at the start; apply hands both to a TextTarget. AccentKeys picks a
 * table of base-to-accented letters from the layout code and the dead key, with extra cases for
 * Kabyle, Salish and Greek layouts. Indic::edit tries the Punjabi marks first, then turns vowel
 * keys typed after a consonant into vowel signs within the same 128-scalar block.
 */
#include "VelmoranKit/Keyboard/ScriptRules.hpp"

#include <array>
#include <initializer_list>
#include <utility>
#include <vector>

#include <unicode/uchar.h>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Keyboard/TextTarget.hpp"

namespace velmoran {

// Skips the longest run of whole characters that both strings share at the start, counted in
// bytes, so only the differing tails remain. For example, replacing "ab" with "ac" becomes take
// back "b" and insert "c"; two equal strings give two empty parts.
LetterEdit::LetterEdit(std::string_view replacing, std::string_view with) {
    const auto from = platform::characters(replacing);
    const auto to = platform::characters(with);
    std::size_t shared = 0;
    std::size_t bytes = 0;
    while (shared < from.size() && shared < to.size() && from[shared] == to[shared]) bytes += from[shared++].size();
    this->replacing = std::string(replacing.substr(bytes));
    insert = std::string(with.substr(bytes));
}

// Takes text back before inserting; an empty part is skipped, so an edit with both parts empty
// leaves the target unchanged.
void LetterEdit::apply(TextTarget& target) const {
    if (!replacing.empty()) target.takeBack(replacing);
    if (!insert.empty()) target.insertText(insert);
}

}  // namespace velmoran

namespace velmoran::Indic {

// Returns true for "ta.Tamil", or for an id that ends in "-Alphabetic" and whose part before the
// first '.' is one of the ten codes. With no '.', find returns npos and the whole id is compared.
bool composes(std::string_view id) {
    if (id == "ta.Tamil") return true;
    if (!id.ends_with("-Alphabetic")) return false;
    const std::string_view prefix = id.substr(0, id.find('.'));
    static constexpr std::array<std::string_view, 10> scripts{"hi", "mr", "bn", "gu", "kn", "ml", "or", "pa", "te", "ta"};
    for (auto s : scripts)
        if (prefix == s) return true;
    return false;
}

}  // namespace velmoran::Indic

namespace velmoran::AccentKeys {

namespace {

using Pairs = std::initializer_list<std::pair<std::string_view, std::string_view>>;

// Each pair is added in lower case and, through platform::uppercased, in upper case; lowerOnly
// pairs get no upper-case entry.
Table table(Pairs pairs, Pairs lowerOnly = {}) {
    Table t;
    for (const auto& [base, accented] : pairs) {
        t.emplace(std::string(base), std::string(accented));
        t.emplace(platform::uppercased(base), platform::uppercased(accented));
    }
    for (const auto& [base, accented] : lowerOnly) t.emplace(std::string(base), std::string(accented));
    return t;
}

struct Tables {
    Table french = table({{"e", "é"}, {"a", "à"}, {"u", "û"}, {"i", "î"}, {"o", "ô"}});
    Table acute = table({{"a", "á"}, {"e", "é"}, {"i", "í"}, {"o", "ó"}, {"u", "ú"}, {"y", "ý"},
                         {"l", "ĺ"}, {"r", "ŕ"}, {"z", "ź"}, {"s", "ś"}, {"c", "ć"}, {"n", "ń"}});
    Table caron = table({{"e", "ě"}, {"r", "ř"}, {"s", "š"}, {"d", "ď"}, {"t", "ť"}, {"n", "ň"}, {"c", "č"},
                         {"z", "ž"}, {"l", "ľ"}});
    Table czechCaron = table({{"e", "ě"}, {"r", "ř"}, {"s", "š"}, {"d", "ď"}, {"t", "ť"}, {"n", "ň"}, {"c", "č"},
                              {"z", "ž"}, {"l", "ľ"}, {"u", "ů"}});
    Table faroese = table({{"a", "á"}, {"e", "é"}, {"i", "í"}, {"o", "ó"}, {"u", "ú"}, {"y", "ý"}});
    Table vowelAcute = table({{"a", "á"}, {"e", "é"}, {"i", "í"}, {"o", "ó"}, {"u", "ú"}});
    Table macron = table({{"a", "ā"}, {"e", "ē"}, {"i", "ī"}, {"o", "ō"}, {"u", "ū"}});
    Table grave = table({{"a", "à"}, {"e", "è"}, {"i", "ì"}, {"o", "ò"}, {"u", "ù"}});
    Table tilde = table({{"a", "ã"}, {"e", "\u1EBD"}, {"i", "ĩ"}, {"o", "õ"}, {"u", "ũ"}, {"y", "\u1EF9"},
                         {"n", "ñ"}});
    Table guaraniTilde = table({{"a", "ã"}, {"e", "\u1EBD"}, {"i", "ĩ"}, {"o", "õ"}, {"u", "ũ"},
                                {"y", "\u1EF9"}, {"n", "ñ"}, {"g", "g\u0303"}});
    // The lower-case-only pairs map already-acute vowels to the ogonek letter followed by U+0301.
    Table ogonek = table({{"a", "ą"}, {"e", "ę"}, {"i", "į"}, {"o", "\u01EB"}, {"u", "ų"}},
                         {{"á", "ą\u0301"}, {"é", "ę\u0301"}, {"í", "į\u0301"}, {"ó", "\u01EB\u0301"}});
    Table tonos = table({{"α", "ά"}, {"ε", "έ"}, {"η", "ή"}, {"ι", "ί"}, {"ο", "ό"}, {"υ", "ύ"}, {"ω", "ώ"},
                         {"ϊ", "ΐ"}, {"ϋ", "ΰ"}});
};

// Built once, on first use; a function-local static is initialised once
// even when threads race to it.
const Tables& tables() {
    static const Tables built;
    return built;
}

bool oneOf(std::string_view code, std::initializer_list<std::string_view> codes) {
    for (auto c : codes)
        if (c == code) return true;
    return false;
}

bool isLetter(std::string_view character) {
    const auto scalars = platform::toUtf32(character);
    // Uses ICU's general category of the first scalar only; empty text is not a letter.
    return !scalars.empty() && (U_GET_GC_MASK(static_cast<UChar32>(scalars[0])) & U_GC_L_MASK);
}

bool greek(std::string_view character) {
    const auto scalars = platform::toUtf32(character);
    if (scalars.empty() || !isLetter(character)) return false;
    return (scalars[0] >= 0x0370 && scalars[0] <= 0x03FF) || (scalars[0] >= 0x1F00 && scalars[0] <= 0x1FFF);
}

}  // namespace

const Table* marks(std::string_view key, std::string_view layout) {
    // The code is the layout up to the first '.' or '_', or the whole string if it has neither.
    // Checks run in order and the first match wins; for example, "cs" with the caron key gets
    // czechCaron, while "sk" gets the plain caron table. nullptr means this key has no table on
    // this layout.
    const std::string_view code = layout.substr(0, layout.find_first_of("._"));
    const Tables& t = tables();
    constexpr std::string_view acute = "\u00B4";
    constexpr std::string_view caron = "\u02C7";
    constexpr std::string_view macron = "\u00AF";
    constexpr std::string_view tilde = "\u02DC";
    if (code == "fr" && key == acute) return &t.french;
    if (oneOf(code, {"cs", "sk"}) && key == acute) return &t.acute;
    if (code == "cs" && key == caron) return &t.czechCaron;
    if (code == "sk" && key == caron) return &t.caron;
    if (code == "fo" && key == acute) return &t.faroese;
    if (code == "to" && key == acute) return &t.vowelAcute;
    if (oneOf(code, {"to", "haw", "sm"}) && key == macron) return &t.macron;
    if (oneOf(code, {"nv", "apw", "com", "srs"}) && key == "\u0301") return &t.vowelAcute;
    if (code == "srs" && key == "\u0300") return &t.grave;
    if (code == "srs" && key == "\u0304") return &t.macron;
    if (oneOf(code, {"nv", "apw"}) && key == "\u0328") return &t.ogonek;
    if (code == "gn" && key == tilde) return &t.guaraniTilde;
    if (oneOf(code, {"kgp", "yrl"}) && key == tilde) return &t.tilde;
    if (code == "el" && key == acute) return &t.tonos;
    return nullptr;
}

std::optional<LetterEdit> edit(std::string_view before, std::string_view key, std::string_view layout) {
    const std::string last(platform::suffixCharacters(before, 1));
    // On layouts starting with "kab", U+0323 is joined to the last character through NFC, and the
    // edit is made only if the result is a single scalar.
    if (key == "\u0323" && layout.starts_with("kab") && !last.empty()) {
        const std::string joined = platform::nfc(last + std::string(key));
        if (platform::toUtf32(joined).size() == 1) return LetterEdit(last, joined);
        return std::nullopt;
    }
    // With a table, the last character is replaced by its accented form. On French layouts, an
    // accent key after a letter that has no entry inserts an apostrophe instead.
    if (const Table* table = marks(key, layout)) {
        if (last.empty()) return std::nullopt;
        if (auto found = table->find(last); found != table->end()) return LetterEdit(last, found->second);
        if (layout.starts_with("fr") && isLetter(last)) return LetterEdit("", "'");
        return std::nullopt;
    }
    // On this layout, U+02BC after a vowel gives the vowel's acute form. After one of the listed
    // consonants, in either case because of lowercased, it inserts U+0313 instead.
    if (layout == "fla.Salish-Alphabetic" && key == "\u02BC" && !last.empty()) {
        const Table& vowels = tables().vowelAcute;
        if (auto found = vowels.find(last); found != vowels.end()) return LetterEdit(last, found->second);
        static const std::initializer_list<std::string_view> glottal{"c", "č", "k", "l", "m", "n",
                                                                      "p", "q", "t", "w", "y"};
        if (oneOf(platform::lowercased(last), glottal)) return LetterEdit("", "\u0313");
        return std::nullopt;
    }
    // On Greek layouts, typing σ after a Greek letter inserts ς, and if the last letter is already
    // ς it becomes σς. Typing any other single Greek letter after ς turns it back into σ before
    // the new letter.
    if (layout.starts_with("el")) {
        if (key == "\u03C3" && greek(last)) {
            if (last == "\u03C2") return LetterEdit("\u03C2", "\u03C3\u03C2");
            return LetterEdit("", "\u03C2");
        }
        if (last == "\u03C2" && platform::characterCount(key) == 1 && greek(key)) {
            return LetterEdit("\u03C2", "\u03C3" + std::string(key));
        }
        return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace velmoran::AccentKeys

namespace velmoran::Indic {

namespace {

std::u32string scalarsOf(std::string_view text) { return platform::toUtf32(text); }
std::string text(std::u32string_view scalars) { return platform::fromUtf32(scalars); }
// Gives the position within a 128-scalar block. The code treats the same offset alike in every
// block from 0x0900 to 0x0D7F.
unsigned offset(char32_t c) { return static_cast<unsigned>(c) % 128; }
bool independentVowel(char32_t c) { return c >= 0x0900 && c <= 0x0D7F && offset(c) >= 0x05 && offset(c) <= 0x14; }
bool vowelSign(char32_t c) { return c >= 0x0900 && c <= 0x0D7F && offset(c) >= 0x3E && offset(c) <= 0x4C; }

// key holds the key's scalars; after lists the letters that give nullopt; alone is what gets
// inserted in every other case.
struct Mark {
    std::u32string key;
    std::u32string after;
    std::u32string alone;
};

const std::vector<Mark>& punjabiMarks() {
    static const std::vector<Mark> marks{
        {U"\u0A4D\u0A30",
         U"\u0A38\u0A39\u0A2A\u0A2B\u0A2C\u0A2D\u0A2E\u0A15\u0A16\u0A17\u0A18\u0A30\u0A35\u0A1A\u0A1C"
         U"\u0A1F\u0A21\u0A24\u0A25\u0A26\u0A27\u0A28",
         U"\u0A2A\u0A4D\u0A30"},
        {U"\u0A4D\u0A39",
         U"\u0A2A\u0A2C\u0A2E\u0A17\u0A30\u0A32\u0A35\u0A5C\u0A1C\u0A1F\u0A23\u0A24\u0A26\u0A28",
         U"\u0A5C\u0A4D\u0A39"},
        {U"\u0A3C", U"\u0A38\u0A2B\u0A16\u0A17\u0A32\u0A1C", U"\u0A38\u0A3C"},
    };
    return marks;
}

std::optional<LetterEdit> punjabi(std::string_view before, std::string_view key) {
    const std::u32string k = scalarsOf(key);
    for (const auto& mark : punjabiMarks()) {
        if (mark.key != k) continue;
        // Keeps at most the last three scalars of the last three characters.
        const std::u32string all = scalarsOf(platform::suffixCharacters(before, 3));
        std::u32string last = all.substr(all.size() > 3 ? all.size() - 3 : 0);
        // A trailing 0x0A3C is ignored unless the key itself is 0x0A3C.
        if (!last.empty() && last.back() == 0x0A3C && k != U"\u0A3C") last.pop_back();
        // The alone form replaces the key when nothing is left, when the last scalar is not in
        // after, or when the scalar before it is 0x0A4D.
        if (last.empty() || mark.after.find(last.back()) == std::u32string::npos ||
            (last.size() >= 2 && last[last.size() - 2] == 0x0A4D)) {
            return LetterEdit("", text(mark.alone));
        }
        return std::nullopt;
    }
    return std::nullopt;
}

// The caller passes only keys with at least two scalars, so mark has a first scalar m.
std::optional<LetterEdit> withMark(char32_t l, std::string_view key) {
    const std::u32string scalars = scalarsOf(key);
    const std::u32string mark = scalars.substr(1);
    const char32_t m = mark[0];
    const unsigned o = offset(l);
    // For 0x0A70 and 0x0A71, the mark alone is inserted after a consonant or the listed offsets.
    // After another vowel or vowel sign, 0x0A70 becomes 0x0A02 and 0x0A71 gives nullopt.
    if (m == 0x0A70 || m == 0x0A71) {
        if (isConsonant(l) || o == 0x05 || o == 0x07 || o == 0x09 || o == 0x0A || o == 0x3F || o == 0x41 || o == 0x42)
            return LetterEdit("", text(mark));
        if (independentVowel(l) || vowelSign(l)) {
            if (m == 0x0A70) return LetterEdit("", "\u0A02");
            return std::nullopt;
        }
        return std::nullopt;
    }
    // 0x200D is inserted only after a consonant or an independent vowel; any other mark is also
    // allowed after a vowel sign.
    if (m == 0x200D) {
        if (isConsonant(l) || independentVowel(l)) return LetterEdit("", text(mark));
        return std::nullopt;
    }
    if (isConsonant(l) || independentVowel(l) || vowelSign(l)) return LetterEdit("", text(mark));
    return std::nullopt;
}

}  // namespace

// Counts offsets 0x15 to 0x39, offset 0x3C, offsets 0x58 to 0x5F below 0x0D00, and 0x0B71 as
// consonants; for example, 0x0915 has offset 0x15, so it counts.
bool isConsonant(char32_t c) {
    if (c < 0x0900 || c > 0x0D7F) return false;
    const unsigned o = offset(c);
    return c == 0x0B71 || o == 0x3C || (o >= 0x15 && o <= 0x39) || (c < 0x0D00 && o >= 0x58 && o <= 0x5F);
}

std::optional<LetterEdit> edit(std::string_view before, std::string_view key) {
    if (auto marked = punjabi(before, key)) return marked;
    // The last scalar of the text is that of its last character: only the
    // end is read.
    const std::u32string tail = scalarsOf(platform::suffixCharacters(before, 1));
    const std::optional<char32_t> l = tail.empty() ? std::nullopt : std::optional<char32_t>(tail.back());
    // Key 0x0BCD gives an empty edit unless the text ends in a consonant, in which case the result
    // is nullopt.
    if (key == "\u0BCD") {
        if (l && isConsonant(*l)) return std::nullopt;
        return LetterEdit();
    }
    const std::u32string scalars = scalarsOf(key);
    if (!l || scalars.empty()) return std::nullopt;
    const char32_t k = scalars[0];
    // The key and the last scalar must be in the same 128-scalar block; a key in a different block
    // gives nullopt.
    if (k < 0x0900 || k > 0x0D7F || *l / 128 != k / 128) return std::nullopt;
    // An offset-05 key followed by more scalars is handled by withMark.
    if (offset(k) == 0x05 && scalars.size() >= 2) return withMark(*l, key);
    if (!isConsonant(*l) || scalars.size() != 1) return std::nullopt;
    if (k == 0x0972) return LetterEdit("", "\u0945");
    if (k == 0x0D14) return LetterEdit("", "\u0D57");
    const unsigned o = offset(k);
    const char32_t block = k - o;
    // A single independent-vowel key after a consonant becomes its sign: offsets 0x06 to 0x14 add
    // 0x38, except 0x0C, which maps to block + 0x62. For example, 0x0906 after 0x0915 gives 0x0900
    // + 0x3E = 0x093E.
    if (o >= 0x06 && o <= 0x14) return LetterEdit("", text(std::u32string(1, block + (o == 0x0C ? 0x62 : o + 0x38))));
    // Offset 0x60 maps to block + 0x44 and offset 0x61 maps to block + 0x63.
    if (o == 0x60) return LetterEdit("", text(std::u32string(1, block + 0x44)));
    if (o == 0x61) return LetterEdit("", text(std::u32string(1, block + 0x63)));
    return std::nullopt;
}

}  // namespace velmoran::Indic
