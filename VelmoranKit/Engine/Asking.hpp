#pragma once
// Short questions about the user's own calendar and free time, read by rules
// from a normalised form of the request.
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Foundation/Calendar.hpp"
#include "Platform/Foundation/Date.hpp"
#include "VelmoranKit/Engine/Job.hpp"

namespace velmoran::Asking {

// A short request lower-cased, each date expression replaced by "¤" and each
// clock time or part of day by "◷", trailing punctuation and laughter gone.
struct Plain {
    std::string text;       // never empty
    bool question = false;  // it ended as a question
    bool korean = false;    // it holds Hangul

    friend bool operator==(const Plain&, const Plain&) = default;
};

inline constexpr std::string_view dateMarker = "¤";
inline constexpr std::string_view timeMarker = "◷";

// None for an empty, multi-line or over-long request, or an unsure date reading.
std::optional<Plain> plain(std::string_view request, platform::Date now, const platform::Calendar& calendar);
// Which calendar answer a plain question wants.
std::optional<Job::EventAsk> events(const Plain& plain);
// A message asking the person addressed when they are free: the text as
// recognised (Korean trimmed, other languages normalised), or none.
std::optional<std::string> whenFree(std::string_view text);
// Whether the user asks for their own free time.
bool freeTime(const Plain& plain);
// Whether a request asks where the user is, or to put in their current location.
bool place(std::string_view request);
// Whether the user asks for their own open reminders or to-dos.
bool reminders(const Plain& plain);

}  // namespace velmoran::Asking
