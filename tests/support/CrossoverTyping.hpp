#pragma once
// Crossover tongues of the shipped layouts at 393 points, made once per
// test process, and presses made by "typing" a word at its keys' middles.
#include <string>
#include <string_view>
#include <vector>

#include "VelmoranKit/Keyboard/CrossoverDecoder.hpp"
#include "VelmoranKit/Keyboard/CrossoverTongue.hpp"

namespace velmoran::testing {

// The tongue of a language on its default layout.
const CrossoverTongue& shippedTongue(const std::string& code);
// The place of a key on a tongue; throws when the tongue has none.
const CrossoverTongue::Place& placeOf(const CrossoverTongue& on, std::string_view id);
int placeIndex(const CrossoverTongue& on, std::string_view id);
// One press at the middle of a key (a letter, "key-shift" or "key-delete").
CrossoverPress pressAt(const CrossoverTongue& on, std::string_view id,
                       CrossoverPress::Shift shift = CrossoverPress::Shift::off);
// Each character of the word pressed at its key's middle on a language's layout.
std::vector<CrossoverPress> typing(const std::string& word, const std::string& on = "en");
CrossoverPress markPress(const std::string& text);

}  // namespace velmoran::testing
