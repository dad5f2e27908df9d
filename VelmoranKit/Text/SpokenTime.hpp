#pragma once
// The one plain form of spoken days and times that the time and date readers
// understand: Japanese and Chinese day and time words become their Korean
// equivalents, Korean native-number hours and clipped weekdays are written
// out, and English shorthand is spelled as full times ("5p" -> "5pm",
// "half past four" -> "at 4:30", "tmrw 1530" -> "tmrw at 15:30"). Nothing is
// understood here: each rule is a search and replace, run in a fixed order.
#include <string>
#include <string_view>

namespace velmoran::SpokenTime {

// Pure apart from the shared pattern cache; callable from any thread.
std::string plain(std::string_view text);

}  // namespace velmoran::SpokenTime
