#pragma once
// Readers of the shortest requests people type.
#include <string>
#include <optional>
#include <string_view>

#include "VelmoranKit/Engine/PlainAsk.hpp"
#include "VelmoranKit/Engine/Job.hpp"

namespace velmoran {
struct RunRequest;
}  // namespace velmoran

namespace velmoran::Terse {

// The text with chat shorthand written out ("tmrw mtg w/ ana" becomes
// "tomorrow meeting with ana").
std::string expand(std::string_view text);
// The last resort of the calendar question readers: terse English and
// Japanese questions ("standup link", "my schedule ¤", "次の予定は") and a
// terse Korean event-detail question.
std::optional<Job::EventAsk> events(const Asking::Plain& plain);
// Whether a terse question asks for the user's reminders or to-do list.
bool reminders(const Asking::Plain& plain);

// A job for a very short English query ("my github issues", "abc-12 status",
// "weather tomorrow", "roadmap deck"), or nothing.
std::optional<Job> job(std::string_view query, const RunRequest& request, const Known& known);
// Whether a few words can be the name of a document, page or meeting.
bool plainName(std::string_view name);

}  // namespace velmoran::Terse
