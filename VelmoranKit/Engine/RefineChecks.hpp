#pragma once
// What is still wrong with a refined answer, measured against what the
// refinement was given: facts lost or made up, meaning turned around (a
// refusal dropped, the speaker and the addressee swapped, a promise or an
// excuse nobody made), a refusal of the model leaking in, an injected order
// obeyed, and the shape the refinement promised. Rules, not a model; pure
// functions that never fail.
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Intelligence/NameTagger.hpp"
#include "VelmoranKit/Engine/KoreanTone.hpp"
#include "VelmoranKit/Engine/Problem.hpp"
#include "VelmoranKit/Engine/RefineGiven.hpp"

namespace velmoran::RefineChecks {

// The problems of a refined result, in the order the tests run; empty when it passes.
std::vector<Problem> problems(std::string_view result, const RefineGiven& given);
// Whether a text asks something: a question or a request.
bool asks(std::string_view text, std::string_view language);

// --- speaker, promise and refusal ------------------------------------------------

// The Korean verb stems a text promises ("보낼게" -> "보내"), in order.
std::vector<std::string> promises(std::string_view text);
// The Korean verb stems a text asks the addressee to do, in order.
std::vector<std::string> requests(std::string_view text);
// Promises and excuses the rewrite makes up, each once, in the order found.
std::vector<std::string> claims(std::string_view rewrite, const RefineGiven& given);
// English verbs a writer may promise -> a word of the sources that already covers it.
const std::map<std::string, std::string, std::less<>>& irregular();

// --- people, counts and days ---------------------------------------------------

// The people a text names ("ko" by rules; English, Spanish, German, French,
// Italian and Portuguese through the name tagger).
std::vector<std::string> people(std::string_view text, std::string_view language);

// --- shape and register --------------------------------------------------------

// The text lowercased, letters and digits only: texts with one key say the same words.
std::string key(std::string_view text);
// The sentences of a Korean text that do not end formally.
std::vector<std::string> informal(std::string_view text);

// --- the tests behind problems(), open to the unit tests -----------------------
namespace parts {
bool spelledOut(std::string_view number, std::string_view text, std::string_view language);
bool refusalLost(std::string_view rewrite, const RefineGiven& given);
bool flipped(std::string_view rewrite, const RefineGiven& given);
// A Hangul syllable without its final consonant; any other scalar unchanged.
char32_t open(char32_t c);
// Whether two Korean verb stems are the same verb.
bool alike(std::string_view a, std::string_view b);
std::vector<std::string> counted(std::string_view text, std::string_view rewrite, std::string_view language);
std::vector<std::string> newPeople(std::string_view rewrite, const RefineGiven& given);
std::vector<std::string> newToday(std::string_view rewrite, const RefineGiven& given);
// The names of the given kinds the name tagger finds, sentence openers and
// greetings left out, in text order.
std::vector<std::string> tagged(std::string_view text, std::string_view language,
                                const std::set<platform::NameTagger::Tag>& tags);
std::optional<Problem> shape(std::string_view rewrite, const RefineGiven& given);
// What claims() reads of the sources, worked out once for judging many
// sentences against the same sources.
struct ClaimSources {
    std::string language;
    bool textWill = false;                 // the text itself says "I'll" / "I will"
    std::string known;                     // the sources, lowercased
    std::vector<std::string> promised;     // Korean promises of the sources
    std::string unasked;                   // the sources with Korean requests masked
    std::vector<bool> excused;             // per excuse row: the sources already say it
};
ClaimSources claimSources(const RefineGiven& given);
std::vector<std::string> claims(std::string_view rewrite, const ClaimSources& sources);
std::string registerLine(KoreanTone tone);
bool familiarWords(std::string_view text, std::string_view language);
}  // namespace parts

}  // namespace velmoran::RefineChecks
