// Rules of the syllable scripts: each reads only the last character or the
// last few scalars of the text before the caret.
#include <algorithm>
#include <array>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Keyboard/ScriptRules.hpp"

namespace velmoran::ScriptText {

// Walks back from the end of the UTF-8 text. Each step moves back one byte, then over up to three
// more continuation bytes (top bits 10), so each step covers one scalar of up to four bytes. Only
// that suffix is converted. For example, with "aé" (61 C3 A9) and n=1, start goes from 3 to 2,
// then back over A9 to 1, leaving C3 A9, which is one scalar. Empty text or n=0 gives an empty
// result.
std::u32string lastScalars(std::string_view text, std::size_t n) {
    std::size_t start = text.size();
    // Each scalar is at most four bytes; a few more cover a bad sequence.
    for (std::size_t i = 0; i < n && start > 0; ++i) {
        --start;
        for (int back = 0; back < 3 && start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80; ++back)
            --start;
    }
    std::u32string scalars = platform::toUtf32(text.substr(start));
    // Trims extra scalars from the front, so at most n are returned even if the suffix converts to
    // more.
    if (scalars.size() > n) scalars.erase(0, scalars.size() - n);
    return scalars;
}

}  // namespace velmoran::ScriptText

namespace velmoran {

namespace {

using ScriptText::lastScalars;

// Returns nullopt for empty text.
std::optional<char32_t> lastScalar(std::string_view text) {
    const auto s = lastScalars(text, 1);
    if (s.empty()) return std::nullopt;
    return s.back();
}

// The key's scalars, or nothing for a key longer than any rule reads.
std::u32string keyScalars(std::string_view key) {
    // Any key over 16 bytes becomes empty, and every edit below treats an empty key as no match.
    if (key.size() > 16) return {};
    return platform::toUtf32(key);
}

// Returns the last character as platform::suffixCharacters counts characters, so it may hold
// several scalars; it is empty for empty text.
std::string lastCharacter(std::string_view text) { return std::string(platform::suffixCharacters(text, 1)); }

std::string str(char32_t c) { return platform::fromScalar(c); }

}  // namespace

namespace Sinhala {

// A one-scalar key merges into the last scalar of the last character when a join lists that pair.
// The scalar becomes the combined one and the whole character is replaced. For example, text
// ending in 0x0D85 with key 0x0DCF turns that 0x0D85 into 0x0D86.
std::optional<LetterEdit> edit(std::string_view before, std::string_view key) {
    const std::u32string k = keyScalars(key);
    if (k.size() != 1) return std::nullopt;
    struct Join {
        char32_t after, key, combined;
    };
    static constexpr std::array<Join, 10> joins{{{0x0D85, 0x0DCF, 0x0D86},
                                                 {0x0D85, 0x0DD0, 0x0D87},
                                                 {0x0D85, 0x0DD1, 0x0D88},
                                                 {0x0D91, 0x0DCA, 0x0D92},
                                                 {0x0D94, 0x0DCA, 0x0D95},
                                                 {0x0DD9, 0x0DCF, 0x0DDC},
                                                 {0x0DD9, 0x0DCA, 0x0DDA},
                                                 {0x0DDC, 0x0DCA, 0x0DDD},
                                                 {0x0DD9, 0x0DD9, 0x0DDB},
                                                 {0x0DD9, 0x0DDF, 0x0DDE}}};
    const std::string last = lastCharacter(before);
    if (last.empty()) return std::nullopt;
    std::u32string scalars = platform::toUtf32(last);
    // Only the character's last scalar is matched and changed; any scalars before it in the same
    // character are kept.
    const char32_t l = scalars.back();
    // Each (after, key) pair appears once in joins, so at most one entry can match.
    for (const auto& j : joins) {
        if (j.after != l || j.key != k[0]) continue;
        scalars.back() = j.combined;
        return LetterEdit(last, platform::fromUtf32(scalars));
    }
    return std::nullopt;
}

}  // namespace Sinhala

namespace Cherokee {

namespace {

// Each syllable row, its a-form first; forms follow the vowels a e i o u v.
const std::array<std::u32string_view, 13>& syllables() {
    static constexpr std::array<std::u32string_view, 13> rows{
        U"\u13A6\u13A8\u13A9\u13AA\u13AB\u13AC", U"\u13AD\u13AE\u13AF\u13B0\u13B1\u13B2",
        U"\u13B3\u13B4\u13B5\u13B6\u13B7\u13B8", U"\u13B9\u13BA\u13BB\u13BC\u13BD",
        U"\u13BE\u13C1\u13C2\u13C3\u13C4\u13C5", U"\u13C6\u13C7\u13C8\u13C9\u13CA\u13CB",
        U"\u13CC\u13CE\u13CF\u13D0\u13D1\u13D2", U"\u13D3\u13D5\u13D7\u13D9\u13DA\u13DB",
        U"\u13D4\u13D6\u13D8",                   U"\u13DD\u13DE\u13DF\u13E0\u13E1\u13E2",
        U"\u13E3\u13E4\u13E5\u13E6\u13E7\u13E8", U"\u13E9\u13EA\u13EB\u13EC\u13ED\u13EE",
        U"\u13EF\u13F0\u13F1\u13F2\u13F3\u13F4"};
    return rows;
}

}  // namespace

// Keys 0x13A0 to 0x13A5 pick a vowel index from 0 to 5. If the last character is a single scalar
// that starts a row, it is swapped for that row's form at the index. For example, last 0x13AD with
// key 0x13A2 (index 2) gives 0x13AF.
std::optional<LetterEdit> edit(std::string_view before, std::string_view key) {
    const std::u32string k = keyScalars(key);
    if (k.size() != 1 || k[0] < 0x13A0 || k[0] > 0x13A5) return std::nullopt;
    const std::size_t vowel = k[0] - 0x13A0;
    const std::string last = lastCharacter(before);
    const std::u32string l = platform::toUtf32(last);
    if (l.size() != 1) return std::nullopt;
    for (const auto row : syllables()) {
        if (row[0] != l[0]) continue;
        // The rows with five or three forms have no form for the later indexes, so the result is
        // nullopt.
        if (vowel >= row.size()) return std::nullopt;
        // Index 0 maps the row start to itself, which gives an empty LetterEdit rather than
        // nullopt.
        if (row[vowel] == row[0]) return LetterEdit();
        return LetterEdit(last, str(row[vowel]));
    }
    return std::nullopt;
}

}  // namespace Cherokee

namespace Adlam {

// Maps both letter ranges onto one index by subtracting 0x1E922 or 0x1E900. Index 0 gives 0x1E944;
// indexes 9, 11, 12 and 19 give 0x1E945; every other index gives 0x1E946. For example, 0x1E92B
// gives index 9, which gives 0x1E945.
char32_t mark(char32_t letter) {
    const char32_t index = letter >= 0x1E922 ? letter - 0x1E922 : letter - 0x1E900;
    if (index == 0) return 0x1E944;
    if (index == 9 || index == 11 || index == 12 || index == 19) return 0x1E945;
    return 0x1E946;
}

// Reads the last two scalars, with l as the last and p as the one before (p is nullopt when only
// one exists).
std::optional<LetterEdit> edit(std::string_view before, std::string_view key) {
    const std::u32string k = keyScalars(key);
    if (k.size() != 1 || k[0] < 0x1E900 || k[0] > 0x1E943) return std::nullopt;
    const std::u32string tail = lastScalars(before, 2);
    if (tail.empty()) return std::nullopt;
    const char32_t l = tail.back();
    const std::optional<char32_t> p = tail.size() == 2 ? std::optional<char32_t>(tail[0]) : std::nullopt;
    // Typing the key after itself followed by its mark replaces the last character with the key
    // doubled.
    if (l == mark(k[0]) && p == k[0]) return LetterEdit(lastCharacter(before), std::string(key) + std::string(key));
    // Typing a letter right after the same letter, when the scalar before is not that letter too,
    // inserts the letter's mark instead of the letter.
    if (l == k[0] && p != k[0]) return LetterEdit("", str(mark(k[0])));
    return std::nullopt;
}

}  // namespace Adlam

namespace Manipuri {

// Acts only when the text ends in a scalar from 0xABC0 to 0xABDA.
std::optional<LetterEdit> edit(std::string_view before, std::string_view key) {
    const auto l = lastScalar(before);
    const std::u32string k = keyScalars(key);
    if (!l || *l < 0xABC0 || *l > 0xABDA || k.empty()) return std::nullopt;
    // Key 0xABED replaces one of eight letters with its paired scalar (for example, 0xABC3 becomes
    // 0xABDD); after any other letter the result is nullopt.
    if (k == U"\uABED") {
        static constexpr std::array<std::pair<char32_t, char32_t>, 8> finals{
            {{0xABC0, 0xABDB}, {0xABC2, 0xABDC}, {0xABC3, 0xABDD}, {0xABC4, 0xABDE},
             {0xABC5, 0xABDF}, {0xABC7, 0xABE0}, {0xABC9, 0xABE1}, {0xABCF, 0xABE2}}};
        for (const auto& [letter, final] : finals)
            if (letter == *l) return LetterEdit(str(letter), str(final));
        return std::nullopt;
    }
    // A two-scalar key that starts with 0xABD1 inserts only its second scalar.
    if (k.size() == 2 && k[0] == 0xABD1) return LetterEdit("", str(k[1]));
    if (k.size() == 1) {
        // The single keys 0xABD1, 0xABCE and 0xABCF insert their paired sign in place of
        // themselves.
        static constexpr std::array<std::pair<char32_t, char32_t>, 3> signs{
            {{0xABD1, 0xABE5}, {0xABCE, 0xABE8}, {0xABCF, 0xABE4}}};
        for (const auto& [letter, sign] : signs)
            if (letter == k[0]) return LetterEdit("", str(sign));
    }
    return std::nullopt;
}

}  // namespace Manipuri

namespace Uyghur {

// A two-scalar key led by 0x0626 inserts only its second scalar, but only when the text ends in a
// scalar from 0x0620 to 0x06D5; in every other case the result is nullopt.
std::optional<LetterEdit> edit(std::string_view before, std::string_view key) {
    const std::u32string k = keyScalars(key);
    if (k.size() != 2 || k[0] != 0x0626) return std::nullopt;
    const auto l = lastScalar(before);
    if (!l || *l < 0x0620 || *l > 0x06D5) return std::nullopt;
    return LetterEdit("", str(k[1]));
}

}  // namespace Uyghur

namespace Tibetan {

// Acts only when the text ends in 0x0F84. Typing 0x0F84 again gives an empty edit. A key from
// 0x0F40 to 0x0F6C replaces that trailing 0x0F84 with key + 0x50; for example, 0x0F42 gives
// 0x0F92.
std::optional<LetterEdit> edit(std::string_view before, std::string_view key) {
    const std::u32string k = keyScalars(key);
    if (k.size() != 1 || lastScalar(before) != 0x0F84) return std::nullopt;
    if (k[0] == 0x0F84) return LetterEdit();
    if (k[0] < 0x0F40 || k[0] > 0x0F6C) return std::nullopt;
    const std::string last = lastCharacter(before);
    std::u32string joined = platform::toUtf32(last);
    joined.back() = k[0] + 0x50;
    return LetterEdit(last, platform::fromUtf32(joined));
}

}  // namespace Tibetan

namespace Burmese {

namespace {

constexpr char32_t sign = 0x1031;
constexpr char32_t zws = 0x200B;
bool myanmar(char32_t c) { return c >= 0x1000 && c <= 0x109F; }
bool base(char32_t c) { return (c >= 0x1000 && c <= 0x1021) || (c >= 0x1023 && c <= 0x102A) || c == 0x103F; }
bool medial(char32_t c) { return c >= 0x103B && c <= 0x103E; }
bool baseOrMedial(char32_t c) { return base(c) || (c >= 0x103B && c <= 0x103F); }

// The last character with its last scalar replaced by `scalars`.
std::optional<LetterEdit> reshaped(std::string_view before, std::u32string_view scalars) {
    const std::string last = lastCharacter(before);
    std::u32string changed = platform::toUtf32(last);
    // Callers reach this only after seeing a scalar at the end of before, so the last character
    // has a scalar to drop.
    changed.pop_back();
    changed += scalars;
    return LetterEdit(last, platform::fromUtf32(changed));
}

}  // namespace

// g is the last scalar of the text and h is the one before it, if any.
std::optional<LetterEdit> edit(std::string_view before, std::string_view key) {
    const std::u32string k = keyScalars(key);
    if (k.size() != 1) return std::nullopt;
    const std::u32string tail = lastScalars(before, 6);
    if (tail.empty()) return std::nullopt;
    const char32_t g = tail.back();
    const std::optional<char32_t> h = tail.size() >= 2 ? std::optional<char32_t>(tail[tail.size() - 2]) : std::nullopt;
    // Typing 0x1031 after any scalar from 0x1000 to 0x109F inserts zws followed by 0x1031; after
    // any other text the result is nullopt.
    if (k[0] == sign) {
        if (myanmar(g)) return LetterEdit("", "\u200B\u1031");
        return std::nullopt;
    }
    // When the text ends in 0x1031 and the scalar before it is in the Myanmar range, a medial key
    // typed after a base or medial goes in front of the 0x1031 inside the last character.
    if (g == sign) {
        if (h && myanmar(*h)) {
            if (medial(k[0]) && baseOrMedial(*h)) return reshaped(before, std::u32string{k[0], sign});
        } else {
            // Otherwise (nothing, zws or other text before the 0x1031), a base key is placed
            // before the 0x1031 and any zws is removed; for example, zws 0x1031 followed by key
            // 0x1000 becomes 0x1000 0x1031. A non-base key after zws 0x1031 drops the zws and
            // follows the 0x1031.
            const std::string taken = h == zws ? "\u200B\u1031" : "\u1031";
            if (base(k[0])) return LetterEdit(taken, str(k[0]) + "\u1031");
            if (h == zws) return LetterEdit("\u200B\u1031", "\u1031" + str(k[0]));
            return std::nullopt;
        }
    }
    // Keys 0x102D, 0x102E and 0x1032 typed after 0x102F or 0x1030, in a character that starts with
    // a base, go in before that trailing scalar.
    if ((k[0] == 0x102D || k[0] == 0x102E || k[0] == 0x1032) && (g == 0x102F || g == 0x1030)) {
        const std::u32string last = platform::toUtf32(lastCharacter(before));
        if (!last.empty() && base(last[0])) return reshaped(before, std::u32string{k[0], g});
    }
    return std::nullopt;
}

// When backspacing over a trailing 0x1031, a zws before it is removed along with it. If a base
// comes before it and the last character is exactly those two scalars, only the base is removed;
// for example, 0x1000 0x1031 becomes 0x1031.
std::optional<LetterEdit> deleteEdit(std::string_view before) {
    const std::u32string tail = lastScalars(before, 3);
    if (tail.size() < 2 || tail.back() != sign) return std::nullopt;
    const char32_t p = tail[tail.size() - 2];
    if (p == zws) return LetterEdit("\u200B\u1031", "");
    if (base(p)) {
        const std::string last = lastCharacter(before);
        if (platform::toUtf32(last).size() == 2) return LetterEdit(last, "\u1031");
    }
    return std::nullopt;
}

std::optional<LetterEdit> settled(std::string_view before) {
    // A trailing zws followed by 0x1031 becomes a bare 0x1031.
    if (lastScalars(before, 2) == U"\u200B\u1031") return LetterEdit("\u200B\u1031", "\u1031");
    return std::nullopt;
}

}  // namespace Burmese

namespace Amharic {

// A key from 0x12A1 to 0x12A6 re-forms the last character when its first scalar is from 0x1200 to
// 0x1357, is a multiple of 8, and is not 0x12A0. The new scalar is c + key % 8; for example,
// 0x1208 with key 0x12A3 gives 0x120B. The whole character is replaced, so any later scalars in it
// are dropped.
std::optional<LetterEdit> edit(std::string_view before, std::string_view key) {
    const std::u32string k = keyScalars(key);
    if (k.empty() || k[0] < 0x12A1 || k[0] > 0x12A6) return std::nullopt;
    const std::string last = lastCharacter(before);
    const std::u32string l = platform::toUtf32(last);
    if (l.empty()) return std::nullopt;
    const char32_t c = l[0];
    if (c < 0x1200 || c > 0x1357 || c % 8 != 0 || c == 0x12A0) return std::nullopt;
    return LetterEdit(last, str(c + k[0] % 8));
}

}  // namespace Amharic

}  // namespace velmoran
