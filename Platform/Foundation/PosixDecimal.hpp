#pragma once
// Numbers for answers, the same on every machine: the decimal style of the
// POSIX English locale with "." as the decimal point, "-" before a negative
// number, "," grouping by threes and rounding half to even. Include only in
// .cpp files: the ICU number formatter's header is heavy.
#include <optional>
#include <string>

#include <unicode/numberformatter.h>

namespace velmoran::platform {

// The style without a precision (callers add theirs); nothing when ICU's
// data for the locale is missing.
std::optional<icu::number::LocalizedNumberFormatter> posixDecimal();
// The shortest decimal text that reads back as the same double: the
// fallback when a formatter gives nothing.
std::string shortestDecimal(double value);

}  // namespace velmoran::platform
