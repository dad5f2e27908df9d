#pragma once
// Readers of the shortest requests people type.
#include <string>
#include <string_view>

namespace velmoran::Terse {

// The text with chat shorthand written out ("tmrw mtg w/ ana" becomes
// "tomorrow meeting with ana").
std::string expand(std::string_view text);

}  // namespace velmoran::Terse
