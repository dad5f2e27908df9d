#pragma once
// The HTML body of a mail as the plain text its reader sees: elements that
// hold no readable text and elements the sender hid (the hidden attribute,
// inline styles) are dropped, block tags become line breaks, table cells
// spaces, and character references are decoded. One forward pass over at
// most 400000 bytes with fixed limits on output, tags and attribute text, so
// a huge or hostile message costs bounded work; nothing throws.
#include <string>
#include <string_view>

namespace velmoran::HTMLText {

std::string text(std::string_view html);

// Character references ("&amp;", "&#x1F600;") decoded once.
std::string entities(std::string_view text);

}  // namespace velmoran::HTMLText
