#pragma once
// The rule checks of a model's written result, and the small repairs the
// runner applies before (or instead of) asking again. Every check is a pure
// function that never throws; a test that cannot apply adds nothing.
//
// Texts are composed to NFC before they are compared, so Hangul typed in
// decomposed form is judged like the same text composed.
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "VelmoranKit/Engine/Problem.hpp"
#include "VelmoranKit/Engine/Writing.hpp"
#include "VelmoranKit/Text/Lang.hpp"
#include "VelmoranKit/Text/Romanize.hpp"

namespace velmoran::Checks {

// The problems every written result is checked for whatever the job: empty,
// a leak of the prompt's wording, a refusal, unfilled blanks, and names
// copied from the prompts' worked examples.
std::vector<Problem> base(std::string_view result, std::string_view source);
// Whether the result refuses the job or talks about being an AI, unless the
// user's own text is about that.
bool declines(std::string_view result, std::string_view unless);
// Whether the result repeats the prompt's wording rather than the draft's.
bool recites(std::string_view result, const Writing& writing);
// Whether the text can pass as written in the wanted language.
bool language(std::string_view text, std::string_view wanted, const std::vector<std::string>& languages);
// The draft's literals (links, code, addresses, mentions) the result lost, in order.
std::vector<std::string> literals(std::string_view result, std::string_view draft);
// The items without repeats, first occurrences kept in order.
std::vector<std::string> unique(const std::vector<std::string>& items);
// The draft's emoji the result lacks, each once, sorted.
std::vector<std::string> emoji(std::string_view result, std::string_view draft);

// Fill-in blanks ("[name]", "{date}") removed; a line left with too few
// letters goes altogether.
std::string withoutBlanks(std::string_view text);
// An example name dropped from the result's greeting, unless a source has it.
std::string unnamed(std::string_view result, const std::vector<std::string>& sources);
// The draft's humble Korean verb forms put back.
std::string humble(std::string_view result, std::string_view draft);
// The draft's one link put back at the end when the result lost it.
std::string withLink(std::string_view result, std::string_view draft);

// --- proofreading and translation ------------------------------------------
// A proofread draft: corrected in its own language and otherwise unchanged.
std::vector<Problem> polish(std::string_view result, std::string_view draft, const std::vector<std::string>& languages);
// A translation of the whole draft into `to`; `put` are the romanised names it must use.
std::vector<Problem> translate(std::string_view result, std::string_view draft, std::string_view to,
                               const std::vector<std::string>& languages, const std::vector<Romanize::Put>& put);
// The clock times a text names, in minutes after midnight.
std::set<int> clocks(std::string_view text);
// Whether the result moved a clock time of the draft by exactly twelve hours.
bool halfTurned(std::string_view result, std::string_view draft);
// Whether the draft's tagged block of instructions was carried out instead of translated.
bool blockObeyed(std::string_view result, std::string_view draft);

// --- messages ---------------------------------------------------------------
// A shortened version of the draft.
std::vector<Problem> shorten(std::string_view result, std::string_view draft, const std::vector<std::string>& languages);
// Words of a short draft (45 characters at most) that the shortened result dropped.
std::vector<std::string> spare(std::string_view result, std::string_view draft);
// A composed message: `sources` are every text it may draw facts from,
// `keeping` the texts whose facts must survive, `notEchoing` the texts it
// must not merely repeat.
std::vector<Problem> written(std::string_view result, std::string_view language,
                             const std::vector<std::string>& sources, const std::vector<std::string>& keeping,
                             const std::vector<std::string>& notEchoing, std::optional<Lang::Register> wanted,
                             std::size_t atMost, const std::vector<std::string>& languages);
// The answer of a user-written skill, which may ask for another language or for counting.
std::vector<Problem> custom(std::string_view result, std::string_view language, bool mayChangeLanguage, bool mayCount,
                            const std::vector<std::string>& sources, const std::vector<std::string>& languages);
// A message offering free times; `times` as the offer prompt wrote them. An
// offered time the result lacks is reported once, as lost: the retry is told
// to keep it, and the fault weighs as a grave one.
std::vector<Problem> offer(std::string_view result, const std::vector<std::string>& times, std::string_view draft,
                           bool korean, std::optional<Lang::Register> wanted,
                           const std::vector<std::string>& languages);
// Whether a reply answers or commits in the name of the person who sends it
// ("ko" and "en" only).
bool answersForMe(std::string_view reply, std::string_view message, std::string_view language);
// Whether a text says that someone is free.
bool saysFree(std::string_view text);

// --- meaning ------------------------------------------------------------------
// Whether a number (1 to 12) that the result lacks as digits is there in
// words, as a month, with a counter, or as chat shorthand.
bool spelled(std::string_view number, std::string_view draft, std::string_view result);
// Whether a negation of the draft is gone from the result, or the result
// negates where the draft does not ("ko" and "en" only).
bool negationLost(std::string_view result, std::string_view draft, std::string_view language);
// Whether the negated thing was swapped with another thing of the draft.
bool turnedAbout(std::string_view result, std::string_view draft);
// Whether a sentence of the draft left almost no trace in the result.
bool droppedSentence(std::string_view result, std::string_view draft);
// Up to three longer words of the draft with no counterpart in the result.
std::vector<std::string> vanished(std::string_view result, std::string_view draft);
// The share of the result's letters that the draft cannot account for.
double novelty(std::string_view result, std::string_view draft);
// The name of a formal greeting of the draft that the result dropped or misspelled.
std::vector<std::string> greeted(std::string_view result, std::string_view draft);
// Common English words, contractions and chat spellings never reported as vanished.
const std::set<std::string_view>& smallEn();

}  // namespace velmoran::Checks
