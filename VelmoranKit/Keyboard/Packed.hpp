#pragma once
// The packed form the keyboard's built-in tables travel in: strict standard
// Base64 (line breaks allowed, nothing else), usually of raw DEFLATE data.
#include <optional>
#include <string>
#include <string_view>

namespace velmoran::Packed {

// The bytes a packed text stands for, its line breaks removed first; nothing
// when any other character is not of the Base64 alphabet or the padding is
// wrong.
std::optional<std::string> bytes(std::string_view packed);
// Raw DEFLATE data (no header, no checksum) inflated; nothing when the data
// is broken, stops before its end or carries bytes after it.
std::optional<std::string> inflated(std::string_view data);
// Both steps: the inflated bytes of a packed text, or nothing.
std::optional<std::string> text(std::string_view packed);

}  // namespace velmoran::Packed
