#pragma once
// What a history keeps of a free text: at most 4,000 characters, with
// anything that looks like a secret replaced by four bullets: service keys
// and tokens, JSON Web Tokens, bearer credentials, long mixed tokens, card
// numbers passing the Luhn test (which keep their last four digits), and
// one-time codes and passwords after a cue word (the cue stays).
#include <cstddef>
#include <string>
#include <string_view>

namespace velmoran::HistoryGuard {

inline constexpr std::size_t maxCharacters = 4000;
inline constexpr std::string_view mask = "\u2022\u2022\u2022\u2022";

// Every secret in the text masked. Pure; never fails.
std::string masked(std::string_view text);
// The first `limit` characters, masked. A secret that runs on past the cut
// is masked from where it starts, so no part of it is kept in the clear.
std::string kept(std::string_view text, std::size_t limit = maxCharacters);

}  // namespace velmoran::HistoryGuard
