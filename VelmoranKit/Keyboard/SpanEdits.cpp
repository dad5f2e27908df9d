/*
 * Implements the span and due arithmetic. Each call builds a calendar in the value's own zone, or
 * in the device's zone when that zone is empty or unknown, and takes day steps through it. Timed
 * lengths and minute steps add plain seconds instead. Whole-day spans run from one start of day to
 * a later start of day, so a day step rebuilds the end from the count of whole days rather than
 * adding seconds. Nothing is kept between calls.
 */
#include "VelmoranKit/Keyboard/SpanEdits.hpp"

#include <algorithm>
#include <cmath>

#include "Platform/Foundation/Calendar.hpp"

namespace velmoran::SpanEdits {

namespace {

using platform::CalendarMath;
using platform::Date;

// Durations in seconds, the unit that `adding` and `since` are given and return here.
constexpr double minute = 60;
constexpr double quarter = 15 * minute;
constexpr double hour = 60 * minute;

std::string deviceZone() { return platform::Calendar::current().timeZone; }

// 09:00 of the day that starts at `day`: the next time that exists in a
// clock change's gap, the first of a repeated time.
Date nineOf(const CalendarMath& cal, Date day) {
    // Without a 09:00 from the calendar, nine elapsed hours are added to the day's start, and on a
    // clock-change day that may not read 09:00.
    if (auto nine = cal.settingTime(9, 0, day)) return *nine;
    return day.adding(9 * hour);
}

// Whole days from start to end, at least one.
long long wholeDays(const CalendarMath& cal, const Proposal::Span& span) {
    // A missing count, zero days or one day all give 1. For example, Mon 00:00 to Wed 00:00 gives
    // 2, and a start equal to its end gives 1.
    const long long days = cal.daysBetween(span.start, span.end).value_or(1);
    return days < 2 ? 1 : days;
}

Date daysAfter(const CalendarMath& cal, Date date, long long days) {
    // Only the ends of the calendar's range give no day; the date stands then.
    return cal.adding(days, CalendarMath::Unit::day, date).value_or(date);
}

double length(const Proposal::Span& span) { return span.end.since(span.start); }

}  // namespace

std::string zone(const std::string& identifier) {
    // An empty identifier and one the platform does not know both fall back to the device's zone.
    return !identifier.empty() && platform::isKnownTimeZone(identifier) ? identifier : deviceZone();
}

CalendarMath calendar(const std::string& identifier) {
    platform::Calendar value;
    value.timeZone = zone(identifier);
    return CalendarMath(value);
}

Proposal::Span allDay(bool on, const Proposal::Span& span) {
    const CalendarMath cal = calendar(span.zone);
    const Date day = cal.startOfDay(span.start);
    Proposal::Span out = span;
    out.allDay = on;
    if (on) {
        out.start = day;
        // The end is the next start of day by the calendar, so a day with a clock change still
        // ends at midnight.
        out.end = daysAfter(cal, day, 1);
    } else {
        out.start = nineOf(cal, day);
        out.end = out.start.adding(hour);
    }
    return out;
}

Proposal::Span move(const Proposal::Span& span, Days days) {
    const CalendarMath cal = calendar(span.zone);
    // Only the start steps through the calendar, so the wall-clock time is kept across a clock
    // change.
    const std::optional<Date> start = cal.adding(days.count, CalendarMath::Unit::day, span.start);
    if (!start) return span;
    Proposal::Span out = span;
    out.start = *start;
    // For example, a whole-day span Mon to Wed (2 days) moved by 3 runs Thu to Sat, and a timed
    // 90-minute span keeps 5400 s.
    out.end = span.allDay ? daysAfter(cal, *start, wholeDays(cal, span)) : start->adding(length(span));
    return out;
}

Proposal::Span move(const Proposal::Span& span, Minutes minutes) {
    const CalendarMath cal = calendar(span.zone);
    // The start's minute past the quarter, 0 to 14.
    const int off = cal.components(span.start).minute % 15;
    int by = minutes.count;
    // Off the quarter, any step of 1 or more snaps forward and 0 or less snaps back. For a start
    // at 10:07, +15 gives by 8 (10:15) and −15 gives by −7 (10:00).
    if (off != 0) by = by >= 1 ? 15 - off : -off;
    Proposal::Span out = span;
    out.start = span.start.adding(by * minute);
    out.end = out.start.adding(length(span));
    return out;
}

Proposal::Span lengthen(const Proposal::Span& span, int minutes) {
    Proposal::Span out = span;
    // The end floors at start + 15 min, so a 10:00–10:30 span shortened by 30 ends at 10:15.
    out.end = std::max(span.end.adding(minutes * minute), span.start.adding(quarter));
    return out;
}

Proposal::Span starting(Date date, const Proposal::Span& span) {
    const CalendarMath cal = calendar(span.zone);
    Proposal::Span out = span;
    // A whole-day span starts at the start of the date's day in the span's zone.
    out.start = span.allDay ? cal.startOfDay(date) : date;
    out.end = out.start.adding(length(span));
    // For whole-day spans this replaces the seconds-based end above with the same number of
    // calendar days.
    if (span.allDay) out.end = daysAfter(cal, out.start, wholeDays(cal, span));
    return out;
}

Proposal::Span ending(Date date, const Proposal::Span& span) {
    Proposal::Span out = span;
    if (span.allDay) {
        const CalendarMath cal = calendar(span.zone);
        // Taking the later of the start and the date's day keeps a whole-day end at least one day
        // after its start.
        out.end = daysAfter(cal, std::max(span.start, cal.startOfDay(date)), 1);
    } else {
        // A timed end stays at least one minute after the start, not the quarter hour that
        // `lengthen` keeps.
        out.end = std::max(date, span.start.adding(minute));
    }
    return out;
}

Proposal::Due timed(bool on, const Proposal::Due& due) {
    const CalendarMath cal = calendar(due.zone);
    const Date day = cal.startOfDay(due.date);
    Proposal::Due out = due;
    out.date = on ? nineOf(cal, day) : day;
    out.hasTime = on;
    return out;
}

std::optional<Proposal::Due> move(const Proposal::Due& due, Days days) {
    // Unlike the span's day step, a failed step gives nothing rather than the value unchanged.
    const std::optional<Date> date = calendar(due.zone).adding(days.count, CalendarMath::Unit::day, due.date);
    if (!date) return std::nullopt;
    Proposal::Due out = due;
    out.date = *date;
    return out;
}

Proposal::Due move(const Proposal::Due& due, Minutes minutes) {
    // The due passes as a zero-length span, so it gets the same quarter-hour snapping. The result
    // always has a time.
    const Proposal::Span moved = move(Proposal::Span{due.date, due.date, false, due.zone}, minutes);
    return Proposal::Due{moved.start, true, due.zone};
}

Proposal::Due today(Date now) {
    const std::string zone = deviceZone();
    // The zone is the device's at this moment, and it is stored with the due.
    return Proposal::Due{calendar(zone).startOfDay(now), false, zone};
}

}  // namespace velmoran::SpanEdits
