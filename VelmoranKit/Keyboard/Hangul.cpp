/*
 * Implements the Hangul look-ups declared in the header. Tables built at compile time map each
 * compatibility jamo to its position among initials, medials and finals and to the key that types
 * it, and map each key letter to its plain and shifted jamo, so most look-ups are one array index.
 * Composition and decomposition combine those positions with the header's precomposed-syllable
 * arithmetic. The text overloads first reduce a UTF-8 character to one scalar, or to its NFC form
 * for conjoining jamo, and then defer to the scalar overloads. keystrokes builds on decompose and
 * keys to spell a syllable as the keyed jamo that type it.
 */
#include "VelmoranKit/Keyboard/Hangul.hpp"

#include "Platform/Foundation/Strings.hpp"
#include "Platform/Foundation/Utf8.hpp"

namespace velmoran::Hangul {
namespace {

// Compatibility jamo U+3131..U+3163: every look-up below is one array index,
// so the per-key path neither searches nor allocates.
constexpr char32_t firstJamo = 0x3131;
constexpr char32_t lastJamo = 0x3163;
// 0x3163 - 0x3131 + 1 = 51 slots, one per compatibility jamo from ㄱ to ㅣ.
constexpr std::size_t jamoSpan = lastJamo - firstJamo + 1;

constexpr bool inJamo(char32_t c) { return c >= firstJamo && c <= lastJamo; }

// The per-jamo arrays are indexed by scalar - firstJamo, and the letter arrays by letter - 'a'. A
// value of -1 means the jamo or letter has no entry.
struct Tables {
    std::array<signed char, jamoSpan> initial{};
    std::array<signed char, jamoSpan> medial{};
    std::array<signed char, jamoSpan> final{};
    std::array<char, jamoSpan> key{};  // 0: no key
    std::array<bool, jamoSpan> shifted{};
    std::array<signed char, 26> plain{};    // letter - 'a' -> index into plainKeyJamo
    std::array<signed char, 26> upper{};    // letter - 'a' -> index into shiftedKeyJamo
};

constexpr Tables makeTables() {
    Tables t;
    // Filled with -1 rather than left at zero, because 0 is a valid position (ㄱ is initial 0 and
    // final 0).
    for (auto& v : t.initial) v = -1;
    for (auto& v : t.medial) v = -1;
    for (auto& v : t.final) v = -1;
    for (auto& v : t.plain) v = -1;
    for (auto& v : t.upper) v = -1;
    // Initials and finals share many jamo, such as ㄱ and ㄴ. Separate arrays let the same slot hold
    // a different position in each table.
    for (std::size_t i = 0; i < initials.size(); ++i)
        t.initial[initials[i] - firstJamo] = static_cast<signed char>(i);
    for (std::size_t i = 0; i < medials.size(); ++i)
        t.medial[medials[i] - firstJamo] = static_cast<signed char>(i);
    for (std::size_t i = 0; i < finals.size(); ++i)
        t.final[finals[i] - firstJamo] = static_cast<signed char>(i);
    // Each key letter i is zipped with jamo i of the same layer. The static_asserts below check
    // that both texts have equal length, so index i is valid in both.
    for (std::size_t i = 0; i < plainKeyLetters.size(); ++i) {
        t.plain[plainKeyLetters[i] - 'a'] = static_cast<signed char>(i);
        t.key[plainKeyJamo[i] - firstJamo] = plainKeyLetters[i];
        t.shifted[plainKeyJamo[i] - firstJamo] = false;
    }
    // Runs after the plain layer and overwrites only the letters and jamo of the seven shifted
    // keys.
    for (std::size_t i = 0; i < shiftedKeyLetters.size(); ++i) {
        t.upper[shiftedKeyLetters[i] - 'a'] = static_cast<signed char>(i);
        t.key[shiftedKeyJamo[i] - firstJamo] = shiftedKeyLetters[i];
        t.shifted[shiftedKeyJamo[i] - firstJamo] = true;
    }
    return t;
}

constexpr Tables tables = makeTables();
static_assert(plainKeyLetters.size() == plainKeyJamo.size());
static_assert(shiftedKeyLetters.size() == shiftedKeyJamo.size());

// Scalars outside U+3131..U+3163 return nothing before indexing, so any char32_t may be passed.
std::optional<int> indexIn(const std::array<signed char, jamoSpan>& table, char32_t jamo) {
    if (!inJamo(jamo)) return std::nullopt;
    const int i = table[jamo - firstJamo];
    if (i < 0) return std::nullopt;
    return i;
}

template <std::size_t N>
const JamoParts* partsOf(const std::array<JamoParts, N>& table, char32_t whole) {
    for (const auto& p : table)
        if (p.whole == whole) return &p;
    return nullptr;
}

template <std::size_t N>
std::optional<char32_t> wholeOf(const std::array<JamoParts, N>& table, char32_t first, char32_t second) {
    for (const auto& p : table)
        if (p.first == first && p.second == second) return p.whole;
    return std::nullopt;
}

// The one scalar of a character text, or nothing when it holds more or less.
std::optional<char32_t> soleScalar(std::string_view text) {
    if (text.empty()) return std::nullopt;
    const auto first = static_cast<unsigned char>(text[0]);
    // The sequence length is read from the lead byte. A syllable such as 가 is three bytes with a
    // lead byte of 0xEA, so its length is 3. A text whose byte count differs holds more or less
    // than one scalar and is refused without decoding.
    std::size_t length = first < 0x80 ? 1 : first < 0xE0 ? 2 : first < 0xF0 ? 3 : 4;
    if (length != text.size()) return std::nullopt;
    if (length == 1) return first;
    // Decoding confirms that the bytes really form one scalar.
    const std::u32string scalars = platform::toUtf32(text);
    if (scalars.size() != 1) return std::nullopt;
    return scalars[0];
}

}  // namespace

std::optional<int> initialIndex(char32_t jamo) { return indexIn(tables.initial, jamo); }
std::optional<int> medialIndex(char32_t jamo) { return indexIn(tables.medial, jamo); }
std::optional<int> finalIndex(char32_t jamo) { return indexIn(tables.final, jamo); }

std::optional<char32_t> compoundVowel(char32_t first, char32_t second) {
    return wholeOf(vowelParts, first, second);
}
std::optional<char32_t> doubleFinal(char32_t first, char32_t second) {
    return wholeOf(finalParts, first, second);
}

std::optional<int> syllableIndex(char32_t scalar) {
    if (!isSyllable(scalar)) return std::nullopt;
    // For example, U+AC04 (간) gives 4.
    return static_cast<int>(scalar - syllableBase);
}

std::optional<int> syllableIndex(std::string_view character) {
    // A lone scalar that is not a syllable returns nothing here and never reaches NFC.
    if (auto one = soleScalar(character)) return syllableIndex(*one);
    if (character.empty()) return std::nullopt;
    // Conjoining jamo (L V [T]) name the same syllable once composed.
    const std::u32string composed = platform::toUtf32(platform::nfc(character));
    if (composed.size() != 1) return std::nullopt;
    return syllableIndex(composed[0]);
}

bool isSyllable(std::string_view character) { return syllableIndex(character).has_value(); }

bool closed(std::optional<std::string_view> character) {
    if (!character) return false;
    // Only the first scalar is tested: "각a" is closed because 각 (U+AC01) has final slot 1.
    const auto scalar = platform::Utf8::first(*character);
    return scalar && hasFinal(*scalar);
}

// The medial table includes compound vowels, so ㅘ counts as a vowel as well.
bool isVowel(char32_t jamo) { return medialIndex(jamo).has_value(); }
bool isVowel(std::string_view character) {
    auto one = soleScalar(character);
    return one && isVowel(*one);
}

std::optional<char32_t> syllable(char32_t initial, char32_t medial, std::optional<char32_t> final) {
    const auto i = initialIndex(initial);
    const auto m = medialIndex(medial);
    if (!i || !m) return std::nullopt;
    // Slot 0 means no final, so finals[i] takes slot i + 1. For ㄱ, ㅏ, ㄴ: ㄴ is finals[3], so the
    // slot is 4 and the result is 0xAC00 + (0*21 + 0)*28 + 4 = U+AC04 (간).
    int f = 0;
    if (final) {
        const auto fi = finalIndex(*final);
        if (!fi) return std::nullopt;
        f = *fi + 1;
    }
    return composedSyllable(*i, *m, f);
}

std::optional<SyllableParts> decompose(char32_t scalar) {
    if (!isSyllable(scalar)) return std::nullopt;
    // This is the inverse of syllable(). For U+AC04: 4 / 588 = 0 gives ㄱ, 4 % 588 / 28 = 0 gives
    // ㅏ, and 4 % 28 = 4 gives finals[3], which is ㄴ.
    SyllableParts parts{initials[static_cast<std::size_t>(initialIndexOf(scalar))],
                        medials[static_cast<std::size_t>(medialIndexOf(scalar))], std::nullopt};
    if (const int f = finalIndexOf(scalar); f != 0) parts.final = finals[static_cast<std::size_t>(f - 1)];
    return parts;
}

std::optional<SyllableParts> decompose(std::string_view character) {
    if (auto one = soleScalar(character)) return decompose(*one);
    // Reached only for texts of several scalars, which syllableIndex composes with NFC.
    const auto s = syllableIndex(character);
    if (!s) return std::nullopt;
    return decompose(syllableBase + static_cast<char32_t>(*s));
}

std::optional<char32_t> jamo(std::string_view key, bool shifted) {
    if (key.empty()) return std::nullopt;
    // Any non-ASCII byte refuses the whole key. Past that check, only the first byte chooses the
    // jamo, so "qx" types ㅂ.
    for (char c : key)
        if (static_cast<unsigned char>(c) >= 0x80) return std::nullopt;
    const char first = key[0];
    // An upper-case letter acts as shift.
    const bool upper = first >= 'A' && first <= 'Z';
    const char k = upper ? static_cast<char>(first - 'A' + 'a') : first;
    if (k < 'a' || k > 'z') return std::nullopt;
    const int plain = tables.plain[k - 'a'];
    if (plain < 0) return std::nullopt;
    // For example, "Q" or ("q", shifted) gives ㅃ. "A" has no shifted entry (upper is -1), so it
    // falls back to the plain ㅁ.
    if (shifted || upper) {
        const int up = tables.upper[k - 'a'];
        if (up >= 0) return shiftedKeyJamo[up];
    }
    return plainKeyJamo[plain];
}

std::optional<KeyOfJamo> key(char32_t jamo) {
    // This is the reverse of the key map. Compound vowels and double finals have key 0 and give
    // nothing.
    if (!inJamo(jamo)) return std::nullopt;
    const char k = tables.key[jamo - firstJamo];
    if (k == 0) return std::nullopt;
    return KeyOfJamo{k, tables.shifted[jamo - firstJamo]};
}

std::optional<std::u32string> keys(char32_t jamo) {
    // A keyed jamo is its own single keystroke, for example ㅃ.
    if (key(jamo)) return std::u32string(1, jamo);
    // An unkeyed compound splits into its two keyed parts, for example ㅘ into ㅗㅏ and ㄳ into ㄱㅅ.
    if (const auto* p = partsOf(vowelParts, jamo)) return std::u32string{p->first, p->second};
    if (const auto* p = partsOf(finalParts, jamo)) return std::u32string{p->first, p->second};
    return std::nullopt;
}

std::optional<std::u32string> keys(std::string_view character) {
    // Unlike decompose, a text of several scalars is not composed here and gives nothing.
    auto one = soleScalar(character);
    if (!one) return std::nullopt;
    return keys(*one);
}

std::optional<std::u32string> keystrokes(std::string_view character) {
    const auto parts = decompose(character);
    // A character that is not a syllable, such as a lone jamo, is spelled by keys alone.
    if (!parts) return keys(character);
    // The initial is emitted without going through keys. All 19 initials appear in the plain or
    // shifted key texts.
    std::u32string out(1, parts->initial);
    // Every medial and final of the tables is keyed, so these always give.
    if (auto m = keys(parts->medial)) out += *m;
    if (parts->final)
        if (auto f = keys(*parts->final)) out += *f;
    return out;
}

}  // namespace velmoran::Hangul
