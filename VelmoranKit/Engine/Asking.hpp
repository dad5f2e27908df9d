#pragma once
// Short questions about the user's own calendar and free time, read by rules
// from a normalised form of the request.
#include <optional>
#include <string>
#include <string_view>

#include "VelmoranKit/Engine/Job.hpp"
#include "VelmoranKit/Engine/PlainAsk.hpp"

namespace velmoran::Asking {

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
