#pragma once
// Reading questions about the user's contacts.
#include <optional>
#include <string_view>

namespace velmoran::ContactAsk {

// Whether the character is a precomposed Hangul syllable that ends in a
// consonant (a final, or batchim). False for no character and for anything
// that is not a Hangul syllable.
bool closed(std::optional<std::string_view> character);

}  // namespace velmoran::ContactAsk
