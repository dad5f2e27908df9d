#pragma once
// A length of time as the locale writes it briefly ("1 hr, 30 min"): hours
// and minutes, a unit that is zero left out, no fractions.
#include <string>

namespace velmoran::platform {

// Nothing sensible for a negative length: it is written as zero minutes.
std::string shortDuration(int minutes, const std::string& locale);

}  // namespace velmoran::platform
