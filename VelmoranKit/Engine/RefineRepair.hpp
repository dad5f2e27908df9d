#pragma once
// The fixed, deterministic repairs a refined answer gets before it is judged:
// what models tend to add on their own taken away (a label line, bold marks,
// dashes, a clock suffix the text never had, extra copies of a link), and for
// longer, more formal, friendlier and list answers, the result reworked by
// rule. Pure functions that never fail.
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "VelmoranKit/Engine/RefineGiven.hpp"
#include "VelmoranKit/Engine/Sentences.hpp"

namespace velmoran::RefineRepair {

// The repaired result for `given.kind`.
std::string mend(std::string_view result, const RefineGiven& given);
// The clean-up every refined result gets first.
std::string plain(std::string_view result, const RefineGiven& given);
// The text as a list: one "- " line per non-empty line.
std::string bullets(std::string_view text);
// The text as a list of its sentences; none when it has fewer than two.
std::optional<std::string> sentenceList(std::string_view text);
// A longer answer without the sentences it should not have gained.
std::string fuller(std::string_view result, const RefineGiven& given);

// A longer answer rebuilt sentence by sentence: what restates the text and
// fitting courtesy kept, lost sentences put back, repeated courtesy dropped,
// trimmed when far too long, lengthened when too short.
std::string longer(std::string_view result, const RefineGiven& given);
// The sentences of an answer that may stay, in order. With `courtesy`, added
// courtesy that fits the message may stay; without, added sentences stay only
// when they carry no word (or in Japanese and Chinese).
std::vector<Sentences::Sentence> kept(const std::vector<Sentences::Sentence>& sentences, const RefineGiven& given,
                                      bool courtesy);
// The result with up to two courtesy lines added, until it is `least` times as long as the text.
std::string extended(std::string_view result, const RefineGiven& given, double least);

// The result pushed into a formal register by fixed rules per language.
std::string formal(std::string_view result, const RefineGiven& given);
// The result pushed into a warmer register by fixed rules per language.
std::string friendlier(std::string_view result, const RefineGiven& given);

namespace parts {
// The word stems that tell whether a sentence says something of a text.
std::set<std::string> stems(std::string_view text);
// Whether a text restates the text whose stems are given.
bool restates(std::string_view text, const std::set<std::string>& stems);
// Sentence starts in upper case.
std::string capitals(std::string_view text);
}  // namespace parts

}  // namespace velmoran::RefineRepair
