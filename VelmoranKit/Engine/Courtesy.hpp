#pragma once
// The small courtesy phrases messages carry (thanks, apologies, requests,
// greetings, good wishes...): which a text already says, which fit what a
// message is doing, whether a text addresses its reader familiarly, and the
// ready sentences that can be added without repeating the text.
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "VelmoranKit/Engine/KoreanTone.hpp"
#include "VelmoranKit/Engine/MessageAim.hpp"

namespace velmoran::Courtesy {

enum class Kind { thanks, sorry, understand, please, tell, check, fyi, care, wait, joy, hard, wish, grief, hello, agree };

std::string_view rawValue(Kind kind);
std::optional<Kind> fromRaw(std::string_view raw);

// The kinds a text carries; nothing for a language other than "ko" and "en".
std::optional<std::set<Kind>> kinds(std::string_view text, std::string_view language);
// The kinds that fit a message with these aims; a greeting always fits.
std::set<Kind> fitting(const std::vector<MessageAim>& aims);
// Whether a Japanese, Chinese, Spanish, French, German or Italian text
// addresses its reader familiarly; false for every other language.
bool familiar(std::string_view text, std::string_view language);
// The courtesy sentences to add to `text`, chosen by the aims of `message`,
// in the order they should be added; none that repeat what the text says.
std::vector<std::string> lines(std::string_view text, std::string_view message, std::string_view language,
                               KoreanTone tone);

}  // namespace velmoran::Courtesy
