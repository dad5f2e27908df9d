#pragma once
// Pure rules over calendar events: which events a request points to (by a
// title written inside it, by its content words, or by the kind of event it
// asks about), the kinds with their word lists, the one-line renderings of an
// event's title and place, the days the user is away, and the cleaning of
// request words before they are quoted or matched.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/Calendar.hpp"
#include "Platform/Foundation/Date.hpp"
#include "VelmoranKit/Engine/CalendarEvent.hpp"
#include "VelmoranKit/Engine/DateInterval.hpp"

namespace velmoran::Events {

enum class Kind { meeting, social, appointment, general };

// The kind a request asks about.
Kind kindAsked(std::string_view request);
// Whether an event is of the kind.
bool holds(Kind kind, const CalendarEvent& event);

bool isMeeting(const CalendarEvent& event);
bool isSocial(const CalendarEvent& event);

struct Matched {
    std::vector<CalendarEvent> events;
    bool named = false;    // chosen by title or words
    bool generic = false;  // chosen by kind
};

// The events a request points to. With neither flag set nothing was chosen
// and `events` is the whole input.
Matched matching(std::string_view request, const std::vector<CalendarEvent>& events,
                 const platform::Calendar& calendar, platform::Date now);

// The content words of a request, dates, clock times and stop words removed.
std::vector<std::string> words(std::string_view request, const platform::Calendar& calendar, platform::Date now);

// The title on one line, at most 80 characters; "an untitled event" (or its
// Korean twin) when empty.
std::string title(const CalendarEvent& event, bool korean);
// The title as an answer may quote it.
std::string told(const CalendarEvent& event, bool korean);
// The location on one line, at most 100 characters; nothing when empty or a link.
std::optional<std::string> place(const CalendarEvent& event);
// The stretches of the all-day events that mark the user as away.
std::vector<DateInterval> away(const std::vector<CalendarEvent>& events);
// A text with orders to the assistant refused (nothing), links, addresses and
// phone numbers blanked and blanks tidied; nothing when no letter or digit is left.
std::optional<std::string> plainWords(std::string_view text);

// The words that stand for a request word in another language; empty when none.
const std::vector<std::string>& kin(const std::string& word);

}  // namespace velmoran::Events
