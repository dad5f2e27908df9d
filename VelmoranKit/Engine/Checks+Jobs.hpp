#pragma once
// The checks and repairs that the message jobs hand to checked writing: what
// a reply, a user's own skill or an e-mail body must keep, must not invent and
// must not obey, beyond the checks every written message gets.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "VelmoranKit/Engine/Gathering.hpp"
#include "VelmoranKit/Engine/Problem.hpp"
#include "VelmoranKit/Engine/SkillFormat.hpp"
#include "VelmoranKit/Text/Lang.hpp"

namespace velmoran::Checks {

// A message written with looked-up data that leaves it out, turns it
// around or promises to check later.
std::vector<Problem> lookedUp(std::string_view text, const Gathering::Found& found, std::string_view language);
// The Latin-letter names of the source that a Korean message lost.
std::vector<Problem> keepsLatin(std::string_view text, std::string_view source, std::string_view language);

// What a reply's tidy and check steps know of the reply job.
struct ReplyGiven {
    std::string points;                     // the user's notes as typed
    std::string notes;                      // the notes as handed to the model
    std::optional<std::string> message;     // the message answered, cleaned of orders
    std::optional<std::string> rawMessage;  // the message as it was copied
    Gathering::Found found;
    bool hasData = false;                  // data lines went to the model
    std::optional<std::string> holding;    // the check-back line, when there is one
    std::string language;
    std::vector<std::string> sources;
    std::vector<std::string> notEchoing;
    std::optional<Lang::Register> wanted;
    std::vector<std::string> strip;        // links and addresses to take out
    std::vector<std::string> languages;    // the user's languages
};
// The links and mail addresses of the copied message that the notes leave out.
std::vector<std::string> strip(std::string_view rawMessage, std::string_view notes);
std::string replyTidy(const std::string& result, const ReplyGiven& given);
std::vector<Problem> replyChecks(const std::string& result, const ReplyGiven& given);

// What a user skill's tidy and check steps know of the skill's run.
struct CustomGiven {
    std::string language;
    std::string draft;
    std::string instructions;
    std::vector<std::string> sources;  // draft, instructions, data, today in words
    std::optional<std::string> asked;  // the language the instructions ask for
    bool mayCount = false;
    bool nothingFree = false;
    bool cannot = false;
    bool fromCopied = false;
    SkillFormat format;
    std::vector<std::string> languages;
};
// Whether a skill's instructions ask for counting or calculation.
bool counts(std::string_view instructions);
std::string customTidy(const std::string& result, const CustomGiven& given);
std::vector<Problem> customChecks(const std::string& result, const CustomGiven& given);

// What an e-mail body's check knows of the field and the run.
struct EmailGiven {
    std::string language;
    std::string notes;
    std::string before;  // the field's text before the caret
    std::string after;   // and after it
    std::string today;   // today's date in words
    std::vector<std::string> languages;
};
std::vector<Problem> emailChecks(const std::string& result, const EmailGiven& given);

}  // namespace velmoran::Checks
