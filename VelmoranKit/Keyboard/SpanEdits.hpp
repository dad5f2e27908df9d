#pragma once
// The arithmetic of a proposal's time spans and dues, in the calendar of the
// value's own zone: whole-day and timed modes, day and quarter-hour steps,
// lengths that never drop under a quarter hour, and new starts and ends.
// Every operation is pure and may be called from any thread.
#include <optional>
#include <string>

#include "Platform/Foundation/CalendarMath.hpp"
#include "Platform/Foundation/Date.hpp"
#include "VelmoranKit/Doing/Proposal.hpp"

namespace velmoran::SpanEdits {

// Steps by calendar days, and steps by minutes that snap to the quarter hour.
struct Days {
    int count = 0;
};
struct Minutes {
    int count = 0;
};

// The zone itself when it is known, else the device's zone.
std::string zone(const std::string& identifier);
// The Gregorian calendar in the zone with this identifier, or in the
// device's zone when no zone has it.
platform::CalendarMath calendar(const std::string& zone);

// On: the whole day of the start. Off: 09:00 to 10:00 of that day.
Proposal::Span allDay(bool on, const Proposal::Span& span);
// The same wall-clock start `days` later; a whole-day span keeps its number
// of days, a timed one its length in seconds. Unchanged when the calendar
// gives no such day.
Proposal::Span move(const Proposal::Span& span, Days days);
// A start off the quarter hour snaps to the next (or the previous) one;
// otherwise the span moves by the minutes. The length is kept.
Proposal::Span move(const Proposal::Span& span, Minutes minutes);
// The end moved by the minutes, never closer than 15 minutes to the start.
Proposal::Span lengthen(const Proposal::Span& span, int minutes);
// The span moved to start at `date` (its day, for a whole-day span).
Proposal::Span starting(platform::Date date, const Proposal::Span& span);
// The span ending at `date` (after its day, for a whole-day span), never
// before its start.
Proposal::Span ending(platform::Date date, const Proposal::Span& span);
// On: 09:00 of the due's day. Off: the start of that day.
Proposal::Due timed(bool on, const Proposal::Due& due);

// The due editor's steps: the same wall-clock time `days` later (nothing
// when the calendar gives no such day), and the quarter-hour step of a
// span's start, which leaves the due with a time.
std::optional<Proposal::Due> move(const Proposal::Due& due, Days days);
Proposal::Due move(const Proposal::Due& due, Minutes minutes);
// A new due: the start of the day of `now` in the device's zone, without a time.
Proposal::Due today(platform::Date now);

}  // namespace velmoran::SpanEdits
