#pragma once
// How much evidence a reading in another language needs before a word typed
// in one language is changed into it, by ordered language pair.
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "VelmoranKit/Keyboard/LanguageCatalog.hpp"

namespace velmoran::CrossoverThresholds {

// The threshold for changing a word typed in `from` into a reading in `to`:
// the table measured with letter models where one weighs the pair, the
// plain measured table otherwise, 4.2 for a pair neither lists.
float changes(const KeyboardLanguage& from, const KeyboardLanguage& to);

inline constexpr float fallback = 4.2f;

// A measured table read from its rows, one typed language a line followed by
// "target:threshold" words, by pair key "from>to".
std::map<std::string, float, std::less<>> table(std::string_view rows);

}  // namespace velmoran::CrossoverThresholds
