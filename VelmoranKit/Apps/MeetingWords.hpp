#pragma once
// The plain form of a short request about meetings or scheduling, shared by
// the Meet and Calendly readers, and the pattern pieces both build on.
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "VelmoranKit/Text/Find.hpp"

namespace velmoran::MeetingWords {

// Lowercased, apostrophes straightened, white space runs one space, the ends
// trimmed of " .!~", and the usual spellings of today, tomorrow and of
// durations unified ("tmrw" -> "tomorrow", "half an hour" -> "30 min").
std::string plain(std::string_view text);

// The first group after the whole match that took part and is not empty.
std::optional<std::string> taken(const Find::Groups& groups);

// The request speaks of someone else or of the past.
extern const Find::Pattern pronounGuard;

// Pieces of the readers' patterns, joined into whole patterns where each
// reader defines them.
namespace Pieces {
inline constexpr std::string_view leadIn =
    "(?:(?:send|paste|insert|share|give|get|drop|copy|find|grab|show|pull up|what(?:'s| is))(?: me)? )?";
inline constexpr std::string_view daySpan =
    "(?:(?:today|tomorrow|tonight|this (?:morning|afternoon|evening|week)|next week|(?:this |next )?(?:mon|tues|wednes|"
    "thurs|fri|satur|sun)day)|(?:오늘|내일|모레|낼|이번 ?주|다음 ?주|(?:이번 ?주 ?|다음 ?주 ?)?[월화수목금토일]요일)|(?:今日|明日|あした|"
    "きょう|今週|来週))";
inline constexpr std::string_view koreanTail =
    "(?: ?(?:좀 ?)?(?:넣어|알려|보내|붙여|공유해|찾아|가져와|불러와)(?: ?줘| ?줄래| ?주라)?| ?줘| ?뭐야| ?뭐지| ?뭐더라| ?어디)?";
inline constexpr std::string_view japaneseTail = "(?:を)?(?:教えて|送って|貼って|出して|ください)?";
}  // namespace Pieces

// The whole text of a pattern joined from pieces.
std::string joined(std::initializer_list<std::string_view> parts);

}  // namespace velmoran::MeetingWords
