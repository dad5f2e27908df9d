#pragma once
// The place words a weather or route question names, cleaned: a leading
// article or preposition dropped, words for the user's own position read as
// "here", and words for someone else's or an unnamed place refused.
#include <optional>
#include <string>
#include <string_view>

namespace velmoran::PublicWords {

// Nothing when the words name no usable place; "" when they mean where the
// user is; otherwise the words, their letter case kept.
std::optional<std::string> place(const std::optional<std::string>& words);

}  // namespace velmoran::PublicWords
