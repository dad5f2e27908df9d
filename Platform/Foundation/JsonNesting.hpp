#pragma once
// How deeply a JSON text nests, found without parsing it. Parsing, comparing,
// decoding and writing JSON all recurse once per level, so a file nested
// deeper than any real one could exhaust the stack: such a text is treated as
// unreadable before anything recursive sees it.
#include <string_view>

namespace velmoran::platform {

// The deepest nesting a stored JSON file may have, the same bound as the pipe's.
inline constexpr int maxJsonNesting = 512;

// Whether arrays and objects nest more than `limit` levels deep in `text`
// (brackets inside strings do not count). Linear, without recursion, and
// meaningful for any bytes, JSON or not.
bool nestsDeeperThan(std::string_view text, int limit = maxJsonNesting);

}  // namespace velmoran::platform
