#pragma once
// A message the user copied just before a run, which the run may answer or
// use, and the rules around it: which clipboard item counts, what reads as a
// message, what is a secret never to be answered or quoted.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/Date.hpp"
#include "VelmoranKit/Records/ClipItem.hpp"
#include "VelmoranKit/Skills/Skill.hpp"

namespace velmoran {

struct CopiedMessage {
    std::string text;  // trimmed of white space and line breaks at both ends
    platform::Date copiedAt;

    // Seconds after which a copy is no longer answered.
    static constexpr double fresh = 900;

    // The copied message a run started at `now` may answer: the newest
    // unpinned clip, when it is fresh and reads as a message. `draft` is the
    // field's text; it does not change the outcome.
    static std::optional<CopiedMessage> choose(const std::vector<ClipItem>& items, std::string_view draft,
                                               platform::Date now);
    // True when the text reads as a human message and is not a secret.
    static bool isMessage(std::string_view text);
    // True when the text holds a one-time code, password, key or token,
    // Wi-Fi password, card, identity or account number, or recovery phrase.
    static bool isSecret(std::string_view text);
    // The user's own words in `text` once the pasted message is taken out.
    static std::string notes(std::string_view text, std::string_view pasted);
    // One line, quoted, at most 60 characters inside the quotes.
    std::string line() const;

    friend bool operator==(const CopiedMessage&, const CopiedMessage&) = default;
};

// Whether the skill may run on an empty field: every skill but the built-in
// "polish" and "auto", which need text to work on.
bool runsOnEmptyField(const Skill& skill);

}  // namespace velmoran
