#pragma once
// The two-set (dubeolsik) Korean layout: its jamo tables, the key map and the
// arithmetic of precomposed syllables. Every jamo is one Hangul Compatibility
// Jamo scalar (U+3131..U+3163), so jamo travel as char32_t; lists of jamo are
// std::u32string, which holds the usual one or two parts without allocating.
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace velmoran::Hangul {

// The syllable tables, in Unicode order.
inline constexpr std::array<char32_t, 19> initials{
    U'ㄱ', U'ㄲ', U'ㄴ', U'ㄷ', U'ㄸ', U'ㄹ', U'ㅁ', U'ㅂ', U'ㅃ', U'ㅅ',
    U'ㅆ', U'ㅇ', U'ㅈ', U'ㅉ', U'ㅊ', U'ㅋ', U'ㅌ', U'ㅍ', U'ㅎ'};
inline constexpr std::array<char32_t, 21> medials{
    U'ㅏ', U'ㅐ', U'ㅑ', U'ㅒ', U'ㅓ', U'ㅔ', U'ㅕ', U'ㅖ', U'ㅗ', U'ㅘ', U'ㅙ',
    U'ㅚ', U'ㅛ', U'ㅜ', U'ㅝ', U'ㅞ', U'ㅟ', U'ㅠ', U'ㅡ', U'ㅢ', U'ㅣ'};
inline constexpr std::array<char32_t, 27> finals{
    U'ㄱ', U'ㄲ', U'ㄳ', U'ㄴ', U'ㄵ', U'ㄶ', U'ㄷ', U'ㄹ', U'ㄺ', U'ㄻ', U'ㄼ', U'ㄽ', U'ㄾ', U'ㄿ',
    U'ㅀ', U'ㅁ', U'ㅂ', U'ㅄ', U'ㅅ', U'ㅆ', U'ㅇ', U'ㅈ', U'ㅊ', U'ㅋ', U'ㅌ', U'ㅍ', U'ㅎ'};

// A jamo made of two keyed parts: a compound vowel or a double final.
struct JamoParts {
    char32_t whole;
    char32_t first;
    char32_t second;
};
inline constexpr std::array<JamoParts, 7> vowelParts{{
    {U'ㅘ', U'ㅗ', U'ㅏ'}, {U'ㅙ', U'ㅗ', U'ㅐ'}, {U'ㅚ', U'ㅗ', U'ㅣ'}, {U'ㅝ', U'ㅜ', U'ㅓ'},
    {U'ㅞ', U'ㅜ', U'ㅔ'}, {U'ㅟ', U'ㅜ', U'ㅣ'}, {U'ㅢ', U'ㅡ', U'ㅣ'}}};
inline constexpr std::array<JamoParts, 11> finalParts{{
    {U'ㄳ', U'ㄱ', U'ㅅ'}, {U'ㄵ', U'ㄴ', U'ㅈ'}, {U'ㄶ', U'ㄴ', U'ㅎ'}, {U'ㄺ', U'ㄹ', U'ㄱ'},
    {U'ㄻ', U'ㄹ', U'ㅁ'}, {U'ㄼ', U'ㄹ', U'ㅂ'}, {U'ㄽ', U'ㄹ', U'ㅅ'}, {U'ㄾ', U'ㄹ', U'ㅌ'},
    {U'ㄿ', U'ㄹ', U'ㅍ'}, {U'ㅀ', U'ㄹ', U'ㅎ'}, {U'ㅄ', U'ㅂ', U'ㅅ'}}};

// The key map as two zipped texts per layer: key letter i types jamo i.
inline constexpr std::string_view plainKeyLetters = "qwertyuiopasdfghjklzxcvbnm";
inline constexpr std::u32string_view plainKeyJamo = U"ㅂㅈㄷㄱㅅㅛㅕㅑㅐㅔㅁㄴㅇㄹㅎㅗㅓㅏㅣㅋㅌㅊㅍㅠㅜㅡ";
inline constexpr std::string_view shiftedKeyLetters = "qwertop";
inline constexpr std::u32string_view shiftedKeyJamo = U"ㅃㅉㄸㄲㅆㅒㅖ";

// First syllable and count of the precomposed block U+AC00..U+D7A3.
inline constexpr char32_t syllableBase = 0xAC00;
inline constexpr int syllableCount = 11172;
inline constexpr char32_t lastSyllable = syllableBase + syllableCount - 1;
inline constexpr int finalSlots = 28;                         // no final, then the 27 finals
inline constexpr int medialSlots = 21;
inline constexpr int initialSpan = medialSlots * finalSlots;  // 588 syllables per initial

// The arithmetic of a precomposed syllable. The index functions take a
// syllable (isSyllable); 0 from finalIndexOf means it has no final.
constexpr bool isSyllable(char32_t scalar) { return scalar >= syllableBase && scalar <= lastSyllable; }
constexpr int initialIndexOf(char32_t syllable) { return static_cast<int>(syllable - syllableBase) / initialSpan; }
constexpr int medialIndexOf(char32_t syllable) {
    return static_cast<int>(syllable - syllableBase) % initialSpan / finalSlots;
}
constexpr int finalIndexOf(char32_t syllable) { return static_cast<int>(syllable - syllableBase) % finalSlots; }
// Whether a scalar is a syllable that closes on a final consonant (받침).
constexpr bool hasFinal(char32_t scalar) { return isSyllable(scalar) && finalIndexOf(scalar) != 0; }
// The syllable of table positions (initial 0..18, medial 0..20, final 0..27 with 0 for none).
constexpr char32_t composedSyllable(int initial, int medial, int final) {
    return syllableBase + static_cast<char32_t>((initial * medialSlots + medial) * finalSlots + final);
}

// Positions in the tables above (0-based), or nothing.
std::optional<int> initialIndex(char32_t jamo);
std::optional<int> medialIndex(char32_t jamo);
std::optional<int> finalIndex(char32_t jamo);
// The inverses of the part tables: the ordered pair of parts to the whole.
std::optional<char32_t> compoundVowel(char32_t first, char32_t second);
std::optional<char32_t> doubleFinal(char32_t first, char32_t second);

struct KeyOfJamo {
    char key;  // the lower-case Latin key
    bool shifted;
    friend bool operator==(const KeyOfJamo&, const KeyOfJamo&) = default;
};

struct SyllableParts {
    char32_t initial;
    char32_t medial;
    std::optional<char32_t> final;
    friend bool operator==(const SyllableParts&, const SyllableParts&) = default;
};

// The offset of a precomposed syllable from U+AC00. A character of several
// scalars (conjoining jamo) is put in composed form first.
std::optional<int> syllableIndex(std::string_view character);
std::optional<int> syllableIndex(char32_t scalar);
bool isSyllable(std::string_view character);
// Whether the character's first scalar is a precomposed syllable that ends in
// a consonant (a final, or batchim): the test that chooses a particle
// (은/는, 이/가, 을/를). False for no character and for anything that is not a
// Hangul syllable.
bool closed(std::optional<std::string_view> character);
bool isVowel(char32_t jamo);
bool isVowel(std::string_view character);

// Nothing when a given jamo is missing from its table.
std::optional<char32_t> syllable(char32_t initial, char32_t medial,
                                 std::optional<char32_t> final = std::nullopt);
std::optional<SyllableParts> decompose(char32_t scalar);
std::optional<SyllableParts> decompose(std::string_view character);

// The jamo a key types: nothing for a key that is not ASCII or not a letter of
// the layout; a shifted or upper-case key gives its shifted jamo where the key
// has one, else its plain jamo.
std::optional<char32_t> jamo(std::string_view key, bool shifted);
std::optional<KeyOfJamo> key(char32_t jamo);

// The keyed jamo that type a character: itself when a key types it, else the
// two parts of a compound vowel or double final; nothing for anything else.
std::optional<std::u32string> keys(char32_t jamo);
std::optional<std::u32string> keys(std::string_view character);
// For a syllable, its initial followed by the keys of its medial and final;
// for any other character, its keys.
std::optional<std::u32string> keystrokes(std::string_view character);

}  // namespace velmoran::Hangul
