#pragma once
// How easily a typed word is a plain slip of a word of its own language: a
// letter left out, two neighbours swapped, or a letter too many.
#include <string>
#include <vector>

namespace velmoran {

class CrossoverTongue;

namespace CrossoverSlips {

// The ln mass of the slips that explain the keystroke letters on the tongue,
// less the typed touch distance; minus infinity when the word cannot be
// weighed (no letter table, fewer than 3 or more than 14 letters, a letter
// the table does not hold).
float weigh(const std::vector<std::string>& letters, float distance, const CrossoverTongue& tongue, bool whole);

}  // namespace CrossoverSlips

}  // namespace velmoran
