#pragma once
// The words that go into model prompts.
#include <string>
#include <string_view>

namespace velmoran::Prompts {

// The text with chat shorthand written out: Korean initial-consonant
// shorthand standing apart from other Hangul (ㅈㅅ -> 죄송, ㄱㅅ -> 감사),
// 모/머 before a verb as 뭐, and English number and "@" shorthand (2day,
// b4, gr8, l8r, 4ever, any1; "me 2", "4 you"; "@ home"). Never fails.
std::string open(std::string_view text);

}  // namespace velmoran::Prompts
