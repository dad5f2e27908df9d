#pragma once
// The letter step: the letter n-gram tables, the Korean jamo table and the
// English trigram table, counted over the word step's lists.
#include "tools/keyboard-data/Common.hpp"
#include "tools/keyboard-data/Words.hpp"

namespace kbdata {

void letters(Inputs& inputs, const WordLists& words, Outputs& outputs, Report& report);

}  // namespace kbdata
