// The policy's questions about the text around a word: what stands before
// it, what is typed after it, and whether an earlier change may go back.
#include <algorithm>
#include <cmath>

#include <unicode/uchar.h>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Keyboard/CrossoverLists.hpp"
#include "VelmoranKit/Keyboard/CrossoverPolicy.hpp"
#include "VelmoranKit/Keyboard/CrossoverTongue.hpp"

namespace velmoran::CrossoverPolicy {

namespace {

// Reads only the first character's first scalar; an empty text gives 0, which callers treat as no
// character.
char32_t firstScalar(std::string_view text) {
    const auto scalars = platform::toUtf32(platform::prefixCharacters(text, 1));
    return scalars.empty() ? 0 : scalars.front();
}

// Only a lone ASCII digit counts; other numerals fail here but pass isNumber.
bool isDigit(std::string_view character) {
    const auto scalars = platform::toUtf32(character);
    return scalars.size() == 1 && scalars.front() < 0x80 && scalars.front() >= '0' && scalars.front() <= '9';
}

// Any Unicode number category counts, so other-script digits and fractions pass as well.
bool isNumber(std::string_view character) {
    const auto c = firstScalar(character);
    return c != 0 && (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_N_MASK) != 0;
}

bool isSpace(std::string_view character) {
    const auto c = firstScalar(character);
    return c != 0 && (u_isUWhiteSpace(static_cast<UChar32>(c)) != 0);
}

// LF through CR, NEL, and the line and paragraph separators.
bool isLineBreak(char32_t c) { return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029; }

bool oneOf(std::string_view character, std::initializer_list<std::string_view> set) {
    return std::find(set.begin(), set.end(), character) != set.end();
}

}  // namespace

bool endsWithNumber(std::string_view before) {
    // Only the end is read: at most seven digits and the separators between them.
    const auto tail = platform::suffixCharacters(before, 64);
    const auto characters = platform::characters(tail);
    int digits = 0;
    // Walks backwards from the end. Example "at 12:30": 0, 3, the colon, 2, 1, then the space
    // returns true. A seventh digit returns false, as does a separator seen before any digit.
    for (std::size_t i = characters.size(); i-- > 0;) {
        const auto c = characters[i];
        if (isDigit(c)) {
            if (++digits == 7) return false;
            continue;
        }
        if (digits == 0) return false;
        if (oneOf(c, {":", ".", ","})) continue;
        if (isSpace(c) || oneOf(c, {"(", "[", "\"", "'", "~"})) return true;
        // Any other character ends the number, which then counts only if that character's script
        // value is 8.
        return CrossoverScript::of(firstScalar(c)) == 8;
    }
    // Text made only of up to six digits counts; empty text does not.
    return digits > 0;
}

bool glued(const std::optional<std::string>& to, std::string_view letter) {
    if (!to) return false;
    // to is a neighbouring character: a number or a closing bracket or quote always glues.
    if (isNumber(*to) || oneOf(*to, {")", "]", "}", "\u201D", "\u00BB", "\u300D", "\u300F", "\uFF09", "\u3009", "\u300B"}))
        return true;
    const char32_t c = firstScalar(*to);
    if (!u_isalpha(static_cast<UChar32>(c))) return false;
    const auto a = CrossoverScript::of(c);
    const auto b = CrossoverScript::of(letter);
    // A letter glues only when both scripts are known and differ; script 0 or an unknown letter
    // script gives false.
    if (a == 0 || !b) return false;
    return a != *b;
}

bool isTag(std::string_view before) {
    const auto last = platform::suffixCharacters(before, 2);
    const auto characters = platform::characters(last);
    // A trailing hash, ASCII or full-width, is a tag when it is the whole text or follows a space;
    // "a#" is not.
    if (characters.empty() || !oneOf(characters.back(), {"#", "\uFF03"})) return false;
    return characters.size() == 1 || isSpace(characters.front());
}

bool standsAlone(const std::optional<std::string>& after) {
    // Nothing after, a space, an opening mark, some punctuation or an emoji-presentation character
    // all leave the word standing alone.
    if (!after) return true;
    if (isSpace(*after)) return true;
    if (oneOf(*after, {"(", "[", "{", "\u201C", "\u2018", "\u00AB", "\u2039", "\u00BF", "\u00A1", "\"", "'", "\u2014",
                       "\u2013", "\u3000", "\u2026", "~", ",", "!", "?", "\u300C", "\u300E", "\uFF08"}))
        return true;
    return u_hasBinaryProperty(static_cast<UChar32>(firstScalar(*after)), UCHAR_EMOJI_PRESENTATION) != 0;
}

bool asksForAsTyped(std::string_view before) {
    std::string tail(platform::suffixCharacters(before, 60));
    const auto scalars = platform::toUtf32(tail);
    // Only the current line is read: everything up to the last line break within the final 60
    // characters is dropped.
    for (std::size_t i = scalars.size(); i-- > 0;)
        if (isLineBreak(scalars[i])) {
            tail = platform::fromUtf32(scalars.substr(i + 1));
            break;
        }
    std::vector<std::string> words;
    std::string word;
    for (const auto c : platform::characters(tail)) {
        if (isSpace(c)) {
            if (!word.empty()) words.push_back(platform::lowercased(word));
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) words.push_back(platform::lowercased(word));
    if (words.empty()) return false;
    std::string w = words.back();
    // A last word ending in a colon or equals sign asks for raw text unless the part before it is
    // all numbers: "code:" and ":" give true, "12:" gives false.
    if (w.ends_with(":") || w.ends_with("=")) {
        const std::string head = w.substr(0, w.size() - 1);
        const auto characters = platform::characters(head);
        const bool numbers = std::all_of(characters.begin(), characters.end(), [](auto c) { return isNumber(c); });
        if (!numbers) return true;
        return head.empty();
    }
    std::size_t at = words.size() - 1;
    const auto strip = [](std::string& text) {
        while (!text.empty() && std::string_view(":=-~/([\"'").find(text.back()) != std::string_view::npos)
            text.pop_back();
    };
    strip(w);
    // Trailing punctuation is stripped, and words that become empty are skipped back over, so
    // "name (" is read as "name".
    while (w.empty() && at > 0) {
        w = words[--at];
        strip(w);
    }
    const auto& labels = CrossoverAround::labels();
    if (labels.contains(w)) return true;
    if (w.empty()) return false;
    const auto characters = platform::characters(w);
    // Past the label list, only words ending in script 8 go on; for these, one or two trailing
    // particle characters may follow a label stem.
    if (CrossoverScript::of(firstScalar(characters.back())) != 8) return false;
    for (std::size_t n = 1; n <= 2; ++n) {
        if (n >= characters.size()) break;
        std::string stem;
        for (std::size_t k = 0; k + n < characters.size(); ++k) stem += characters[k];
        bool particles = true;
        for (std::size_t k = characters.size() - n; k < characters.size(); ++k)
            particles = particles && CrossoverAround::particles().contains(std::string(characters[k]));
        if (particles && labels.contains(stem)) return true;
    }
    return false;
}

bool joinsOn(std::string_view text) {
    // Only a single character qualifies: a number or one of the listed joining signs.
    if (platform::characterCount(text) != 1) return false;
    return isNumber(text) || oneOf(text, {"@", "_", "/", "\\", "-", "=", "#", "&", "+", "$"});
}

bool gluedWord(const CrossoverVerdict::Meant& meant, const std::string& typed, const CrossoverWeight& here,
               const Presses& presses, const CrossoverTongue& current) {
    const std::string lower = platform::lowercased(typed);
    if (CrossoverAround::units().contains(lower) || CrossoverAround::tails().contains(lower)) return false;
    // Only text that is unknown here and not in the dictionary can be a glued word. The meant text
    // must start with a letter and be backed by known weight, the dictionary, own use or the glued
    // list.
    if (here.known != -INFINITY || here.dictionary == true) return false;
    if (meant.text.empty() || !u_isalpha(static_cast<UChar32>(firstScalar(meant.text)))) return false;
    if (!(meant.weight.known > -INFINITY || meant.weight.dictionary == true || meant.own > 0 ||
          CrossoverAround::glued().contains(meant.text)))
        return false;
    const auto letters = std::count_if(presses.begin(), presses.end(), [](const CrossoverPress& p) {
        return p.kind == CrossoverPress::Kind::letter;
    });
    // Fewer than two letter presses, a laugh, or a run along one row rule it out.
    if (letters < 2 || laughs(presses) || runsOver(presses, current)) return false;
    // Short or not fully uppercase text passes; text of two or more characters that uppercasing
    // leaves unchanged passes only if lowercasing also leaves it unchanged.
    if (platform::characterCount(typed) < 2 || platform::uppercased(typed) != typed) return true;
    return lower == typed;
}

bool goesBack(const CrossoverVerdict::Meant& meant, const CrossoverVerdict::Meant&, float words) {
    const float gap = meant.odds - meant.prior;
    // The meant reading must beat its prior by 2 when words is positive, else by 1.5; the negated
    // test also rejects NaN. Example: odds 0 and prior -2 pass with words 1.
    if (!(gap >= (words > 0 ? 2.0f : 1.5f))) return false;
    return meant.odds + 5.4380794f > 1;
}

bool isCertain(const CrossoverVerdict& verdict) {
    // Any written candidate at 1 or above makes the verdict uncertain; an empty meant list is
    // certain.
    if (const auto written = verdict.written(); written && written->second >= 1) return false;
    if (verdict.meant.empty()) return true;
    // Otherwise the best odds must be below -8, and every candidate's odds minus prior and own
    // must be below -4.
    if (!(verdict.meant.front().odds < -8)) return false;
    return std::all_of(verdict.meant.begin(), verdict.meant.end(),
                       [](const CrossoverVerdict::Meant& m) { return m.odds - m.prior - m.own < -4; });
}

}  // namespace velmoran::CrossoverPolicy
