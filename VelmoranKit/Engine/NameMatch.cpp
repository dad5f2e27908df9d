/*
 * Grades how well an asked name fits one contact. Both sides go through plain, which brings full-
 * and half-width forms to ordinary width, folds case and diacritics outside kana and Hangul, keeps
 * only letters, marks and digits, and composes. score then tries its rules from the strongest
 * grade down and returns the first that holds. Korean queries get extra rules for names stored
 * whole in one field, and a Hangul query never reaches the word-prefix match.
 */
#include "VelmoranKit/Engine/NameMatch.hpp"

#include <algorithm>
#include <vector>

#include <unicode/uchar.h>

#include "Platform/Foundation/Strings.hpp"

namespace velmoran::NameMatch {

namespace {

bool isKana(char32_t c) { return c >= 0x3040 && c <= 0x30FF; }
// Precomposed syllables and the conjoining Jamo block both count as Hangul.
bool isHangulScalar(char32_t c) { return (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0x1100 && c <= 0x11FF); }
bool isIdeograph(char32_t c) { return c >= 0x4E00 && c <= 0x9FFF; }
bool isWide(char32_t c) { return c >= 0xFF00 && c <= 0xFFEF; }

bool isHangul(std::string_view text) {
    if (text.empty()) return false;
    const auto scalars = platform::toUtf32(text);
    return std::all_of(scalars.begin(), scalars.end(), isHangulScalar);
}

// True for an empty string; score only calls it on a query of two or more characters.
bool isKanaOrIdeograph(std::string_view text) {
    const auto scalars = platform::toUtf32(text);
    return std::all_of(scalars.begin(), scalars.end(), [](char32_t c) { return isKana(c) || isIdeograph(c); });
}

// Keeps Unicode letters, marks and numbers by general category, so spaces, hyphens, apostrophes
// and dots are dropped: "Jean-Luc" becomes "jeanluc".
bool keeps(char32_t c) {
    return (U_GET_GC_MASK(static_cast<UChar32>(c)) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) != 0;
}

// Full-width and half-width forms in their ordinary width (half-width kana
// with their sound marks compose to one kana), before anything else is looked
// at, so that half-width kana pass unfolded as kana do.
std::u32string narrowed(const std::u32string& scalars) {
    if (std::none_of(scalars.begin(), scalars.end(), isWide)) return scalars;
    std::u32string out;
    std::u32string run;
    const auto flush = [&] {
        if (run.empty()) return;
        out += platform::toUtf32(platform::nfkc(platform::fromUtf32(run)));
        run.clear();
    };
    for (const char32_t c : scalars) {
        if (isWide(c)) {
            run.push_back(c);
        } else {
            flush();
            out.push_back(c);
        }
    }
    flush();
    return out;
}

// Case- and diacritic-insensitive folding of a run of scalars.
std::string fold(const std::u32string& run) { return platform::folded(platform::fromUtf32(run)); }

bool endsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// The name as written, split at white space and hyphens, each piece plain.
std::vector<std::string> words(std::string_view given, std::string_view family) {
    std::vector<std::string> out;
    std::u32string piece;
    const auto flush = [&] {
        if (piece.empty()) return;
        out.push_back(plain(platform::fromUtf32(piece)));
        piece.clear();
    };
    std::u32string joined = platform::toUtf32(given);
    joined.push_back(U' ');
    joined += platform::toUtf32(family);
    for (const char32_t c : joined) {
        if (platform::isWhitespaceOrNewline(c) || c == U'-') flush();
        else piece.push_back(c);
    }
    flush();
    return out;
}

}  // namespace

std::string plain(std::string_view name) {
    const std::u32string scalars = narrowed(platform::toUtf32(platform::nfc(name)));
    std::u32string mapped;
    mapped.reserve(scalars.size());
    std::u32string run;
    const auto flush = [&] {
        if (run.empty()) return;
        mapped += platform::toUtf32(fold(run));
        run.clear();
    };
    // Kana and Hangul are added unchanged and split the other text into runs, so only those runs
    // pass through fold.
    for (const char32_t c : scalars) {
        if (isKana(c) || isHangulScalar(c)) {
            flush();
            mapped.push_back(c);
        } else {
            run.push_back(c);
        }
    }
    flush();
    std::u32string kept;
    kept.reserve(mapped.size());
    for (const char32_t c : mapped)
        if (keeps(c)) kept.push_back(c);
    return platform::nfc(platform::fromUtf32(kept));
}

int score(std::string_view query, std::string_view givenName, std::string_view familyName,
          std::string_view nickname, std::string_view organizationName) {
    const std::string q = plain(query);
    const std::size_t length = platform::characterCount(q);
    if (length < 2) return 0;
    const std::string g = plain(givenName);
    const std::string f = plain(familyName);
    const std::string n = plain(nickname);

    if (g.empty() && f.empty()) {
        if (!organizationName.empty() && q == plain(organizationName)) return organization;
        if (!n.empty() && q == n) return given;
        return 0;
    }
    // Because plain drops spaces, "Smith John" becomes "smithjohn" and equals f + g for given
    // John, family Smith, scoring 100.
    if (q == g + f || q == f + g) return whole;
    if (!n.empty() && q == n) return given;
    if (!g.empty() && q == g) return given;
    if (!f.empty() && q == f && isKanaOrIdeograph(q)) return given;
    const bool hangul = isHangul(q);
    // Example: given "김민수" with an empty family gives s = "김민수". The query "민수" is one syllable
    // shorter and scores 90. With "남궁민수" the query is two syllables shorter and scores 90 only
    // because "남궁" is in twoLetterFamilies.
    if (hangul && (g.empty() || f.empty())) {
        const std::string s = f + g;
        if (isHangul(s) && endsWith(s, q)) {
            const std::size_t longer = platform::characterCount(s);
            if (longer == length + 1) return given;
            if (longer == length + 2) {
                const std::string_view family = platform::prefixCharacters(s, 2);
                if (std::find(twoLetterFamilies.begin(), twoLetterFamilies.end(), family) !=
                    twoLetterFamilies.end())
                    return given;
            }
        }
    }
    // Words are split from the raw fields, so "Mary-Jane Smith" offers "mary" and "jane". Either
    // of these scores 60, even though neither equals g.
    const auto pieces = words(givenName, familyName);
    if (std::find(pieces.begin(), pieces.end(), q) != pieces.end()) return part;
    if (!f.empty() && q == f) return part;
    if (hangul) return 0;
    // A prefix of three or more characters, such as "ale" for Alexander, scores 40. A word ending
    // in "s" is never matched this way.
    if (length >= 3)
        for (const auto& word : pieces)
            if (word.rfind(q, 0) == 0 && !endsWith(word, "s")) return start;
    return 0;
}

}  // namespace velmoran::NameMatch
