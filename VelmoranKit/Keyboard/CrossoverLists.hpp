#pragma once
// Fixed vocabularies the crossover engine reads around a typed word: short
// forms that count as words though no word table holds them, and the words
// that matter next to a typed word (counters after numbers, glued Korean
// particles, units, address endings, labels before text typed as is). Each
// is built once, on first use, from one literal text.
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace velmoran {

class CrossoverTongue;

using CrossoverList = std::unordered_set<std::string>;

namespace CrossoverShort {
// Lower-case abbreviations and chat shorthand in Latin letters.
const CrossoverList& latin();
// Korean chat shorthand in bare compatibility jamo.
const CrossoverList& korean();
// Whether the text is a listed short form for the tongue's language: the
// Korean list as is for Korean, the Latin list lower-cased for Latin tongues,
// nothing for other scripts.
bool isOne(std::string_view text, const CrossoverTongue& tongue);
}  // namespace CrossoverShort

namespace CrossoverAround {
// Korean counters and time words after a number, in the order they are tried.
const std::vector<std::string>& counters();
const CrossoverList& afterCounters();
// Korean particles, endings and short nouns written glued to the word before.
const CrossoverList& glued();
// One-syllable Korean particles, one character each.
const CrossoverList& particles();
// Units, ordinals and currency codes written after a number.
const CrossoverList& units();
// Web address endings and file-name extensions.
const CrossoverList& tails();
// Labels after which the next text is typed as meant.
const CrossoverList& labels();
}  // namespace CrossoverAround

}  // namespace velmoran
