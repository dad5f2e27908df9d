#pragma once
// Vietnamese typed on a Latin layout: tone marks and vowel shapes come from
// ordinary keys typed after the letters they change (Telex, VNI, VIQR).
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "VelmoranKit/Keyboard/LanguageCatalog.hpp"
#include "VelmoranKit/Keyboard/ScriptRules.hpp"

namespace velmoran::Vietnamese {

enum class Tone : int { none = 0, grave = 1, hook = 2, tilde = 3, acute = 4, dot = 5 };
enum class Shape : int { none = 0, circumflex = 1, horn = 2, breve = 3, stroke = 4 };

struct Letter {
    char base = 'a';  // the plain lower-case Latin letter
    Shape shape = Shape::none;
    Tone tone = Tone::none;
    bool upper = false;
    friend bool operator==(const Letter&, const Letter&) = default;
};

using Letters = std::vector<Letter>;
// Every character `join` can make, in both cases, to its letter; a character
// missing here is no Vietnamese letter.
using Parts = std::map<std::string, Letter, std::less<>>;
const Parts& parts();

std::string join(const Letter& letter);
std::string join(const Letters& letters);

// The vowel run as positions [first, last], none without a vowel.
std::optional<std::pair<std::size_t, std::size_t>> nucleus(const Letters& letters);
// Where the tone mark of the word goes.
std::optional<std::size_t> toned(const Letters& letters);
// The word's tone moved to its proper vowel.
Letters settled(Letters letters);
bool isSyllable(const Letters& letters);

// The edit a key makes of the word ending `before`; nil when the key types
// itself.
std::optional<LetterEdit> edit(std::string_view before, std::string_view key, LanguageInfo::Composing by);

}  // namespace velmoran::Vietnamese
