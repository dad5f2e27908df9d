#pragma once
// The user's place written into the text of the field.
#include <string>
#include <string_view>

namespace velmoran::Places {

// A question about where the user is becomes its answer; a text that ends
// in a lead-in ("I'm at", "지금은") is completed with the place; any other
// text gets an answer sentence after it; an empty field gets the place alone.
std::string put(std::string_view place, std::string_view text, bool korean);

}  // namespace velmoran::Places
