#pragma once
// Reading a decimal number written in ASCII, the same on every machine (no
// locale is consulted).
#include <optional>
#include <string_view>

namespace velmoran::platform {

// An optional sign, digits with an optional fraction, an optional exponent,
// and nothing else. A value too small to hold reads as zero (keeping its
// sign); one too large to hold does not read.
std::optional<double> readDecimal(std::string_view text);

}  // namespace velmoran::platform
