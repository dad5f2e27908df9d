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

// The Korean titles said after a person's name ("김 과장님"), and which rules
// read each: a title ending a phrase that names a person, a title after a
// name that a translation writes in Latin letters, a title opening a message
// to a superior that the translator greets.
struct JobTitle {
    std::string_view word;
    bool person;
    bool romanised;
    bool greeting;
};
inline constexpr JobTitle jobTitles[] = {
    {"사원", true, true, false},   {"주임", true, true, true},    {"대리", true, true, true},
    {"과장", true, true, true},    {"차장", true, true, true},    {"부장", true, true, true},
    {"팀장", true, true, true},    {"실장", true, true, true},    {"이사", true, true, true},
    {"상무", true, true, false},   {"전무", true, true, false},   {"대표", true, true, true},
    {"원장", true, true, false},   {"선생", true, true, false},   {"교수", true, true, false},
    {"기사", true, false, false},  {"작가", true, true, false},   {"감독", true, true, false},
    {"선배", true, true, false},   {"후배", true, false, false},  {"매니저", true, false, false},
    {"코치", true, false, false},  {"사장", true, false, true},   {"회장", true, false, false},
    {"소장", true, false, false},  {"본부장", false, false, true}, {"센터장", false, false, true},
};
// The titles a rule reads (`which` is one of the flags above) as one
// alternation, in table order.
std::string jobTitleAlternation(bool JobTitle::*which);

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

}  // namespace velmoran::Names
