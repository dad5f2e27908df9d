#pragma once
// Whether a short phrase names a person, from fixed word tables: Korean
// phrases and names, English phrases of one to three words, and the owner of
// a possessive English phrase. Nothing is learnt or stored.
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace velmoran::Names {

using WordSet = std::unordered_set<std::string_view>;

// Whether a Korean phrase names a person ("우리 엄마", "김영호 과장님", "민지씨").
bool personKo(std::string_view phrase);
// Whether an English phrase of one to three words names a person ("Dr. Kim", "mom").
bool personEn(std::string_view phrase);
// Whether a Korean word is a personal name. `strong`: the caller already
// knows a person is meant (a title or honorific followed the word).
bool isName(std::string_view word, bool strong);
// The owner's words of a possessive English phrase ("Mina's" -> "Mina");
// with `person` the owner must pass the English person test.
std::optional<std::string> owner(std::string_view phrase, bool person);

// Kin words that stand for a person by themselves ("엄마", "남편").
const WordSet& kinKo();
// English kin words ("mom", "husband").
const WordSet& kinEn();
// The two-syllable family names ("남궁", "제갈").
const WordSet& familyPairs();
// Common two-syllable Korean given names ("민지", "서준").
const WordSet& given();
// Hangul transcriptions of foreign given names -> the English name ("제임스" -> "James").
const std::unordered_map<std::string_view, std::string_view>& foreignKo();

// Every pattern these tests run, for checking that each compiles.
std::vector<std::string> patterns();

}  // namespace velmoran::Names
