#pragma once
// Korean places, roads, neighbourhoods and person names in Latin letters (or,
// for a Japanese or Chinese target, the Han-character names of well-known
// East Asian places), put into a request before it is translated, and the
// check afterwards that the translation kept each form put in.
#include <array>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace velmoran::Romanize {

// The letters of each initial, medial and final of a Hangul syllable, in
// Unicode order (final 0 is none).
inline constexpr std::array<std::string_view, 19> initialLetters = {"g", "kk", "n", "d", "tt", "r", "m", "b", "pp", "s",
                                                       "ss", "", "j", "jj", "ch", "k", "t", "p", "h"};
inline constexpr std::array<std::string_view, 21> vowelLetters = {"a",  "ae", "ya", "yae", "eo", "e",  "yeo",
                                                     "ye", "o",  "wa", "wae", "oe", "yo", "u",
                                                     "wo", "we", "wi", "yu",  "eu", "ui", "i"};
inline constexpr std::array<std::string_view, 28> finalLetters = {"",  "k", "k", "k", "n", "n", "n", "t", "l", "k",
                                                     "m", "l", "l", "l", "p", "l", "m", "p", "p", "t",
                                                     "t", "ng", "t", "t", "k", "t", "p", "t"};

// One replacement: the Korean words as they stood and the form put in their place.
struct Put {
    std::string korean;
    std::string latin;
    friend bool operator==(const Put&, const Put&) = default;
};

struct Prepared {
    std::string text;
    std::vector<Put> put;
};

// The language codes written in Latin script.
inline constexpr std::array<std::string_view, 13> latinLanguages = {
    "en", "es", "fr", "de", "it", "pt", "vi", "nl", "tr", "sv", "da", "nb", "id"};

// Every Hangul syllable in lower-case Latin letters (Revised Romanization,
// with a subset of its sound changes; `byName` keeps only liaison into ㅇ).
std::string latin(std::string_view text, bool byName);
// A given name, syllable by syllable, first letter upper-cased ("태훈" -> "Taehoon").
std::string given(std::string_view name);
// A Korean full name: family name, a space, given name ("김서연" -> "Kim Seoyeon").
std::string person(std::string_view name);
// The text with places, roads, neighbourhoods and person names in Latin forms.
Prepared ready(std::string_view text);
// The text with well-known East Asian places in their Japanese (or Chinese) names.
Prepared han(std::string_view text, bool chinese);
// The Latin forms of the puts that the translation lacks, in put order.
std::vector<std::string> missing(const std::vector<Put>& puts, std::string_view translation);

// Korean place -> Latin form ("강남역" -> "Gangnam Station").
const std::unordered_map<std::string_view, std::string_view>& places();

}  // namespace velmoran::Romanize
