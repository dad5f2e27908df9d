#pragma once
// Names brought to a comparable form, and the grade of one contact's names
// against an asked name: Latin-script names, Korean names (the given name
// alone, a name written whole in one field, two-syllable family names) and
// Japanese and Chinese family names.
#include <array>
#include <string>
#include <string_view>

namespace velmoran::NameMatch {

inline constexpr int whole = 100;        // given and family name, in either order
inline constexpr int given = 90;         // given name, nickname, or a family name that alone identifies
inline constexpr int part = 60;          // one word of the name, or the family name alone
inline constexpr int organization = 50;  // the organisation of a contact with no person's name
inline constexpr int start = 40;         // the beginning of one word

inline constexpr std::array<std::string_view, 10> twoLetterFamilies{
    "남궁", "황보", "제갈", "선우", "독고", "사공", "서문", "동방", "어금", "망절"};

// Case, diacritics and width folded (kana and Hangul left as they are), only
// letters, marks and digits kept, canonically composed. A name of only spaces
// and punctuation becomes empty.
std::string plain(std::string_view name);

// One of 100, 90, 60, 50, 40 or 0.
int score(std::string_view query, std::string_view given, std::string_view family, std::string_view nickname,
          std::string_view organization);

inline bool isExact(int score) { return score >= 90; }

}  // namespace velmoran::NameMatch
