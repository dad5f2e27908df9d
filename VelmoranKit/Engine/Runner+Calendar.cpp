// The user's calendar as a writing prompt may quote it: busy time and events
// read through the tool box, the free slots of working hours per day, the
// one asked moment, and the day and time labels the calendar answers share.
#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "Platform/Foundation/CalendarMath.hpp"
#include "Platform/Foundation/Strings.hpp"
#include "Platform/Runtime/Cancelled.hpp"
#include "VelmoranKit/Engine/EngineError.hpp"
#include "VelmoranKit/Engine/Runner+Data.hpp"
#include "VelmoranKit/Engine/Runner.hpp"
#include "VelmoranKit/Engine/Sources.hpp"
#include "VelmoranKit/Find/Events.hpp"
#include "VelmoranKit/Text/Find.hpp"
#include "VelmoranKit/Text/Say.hpp"
#include "VelmoranKit/Text/When.hpp"

namespace velmoran {

namespace {

using platform::CalendarMath;
using platform::Date;

// The request asks whether or when the user is free.
const Find::Pattern asksFree(
    R"(비는|비어|빈 ?시간|가능|시간 ?(?:되|돼|있)|\bfree\b|\bavailab|\bwhen (?:i )?can\b|\bif i can\b|\bwhether i\b|\bmake it\b|\bcome\b)");

// Free slots are sought only between 9 and 18; freeSentence hard-codes "9:00–18:00", so that text
// must change with these hours.
constexpr int dayStartHour = 9;
constexpr int dayEndHour = 18;
// Free slots shorter than 1800 (half an hour, if the unit is seconds) are not offered.
constexpr double shortestSlot = 1800;
// At most seven asked days are read, and at most eight events are listed per day.
constexpr std::size_t mostDays = 7;
constexpr std::size_t mostEventsPerDay = 8;
// Places are cut to 60 characters before being quoted.
constexpr std::size_t placeCharacters = 60;
// The asked moment is tested as a window of this length starting at it.
constexpr double askedWindow = 3600;

const char* const calendarId = "calendar";
const char* const checking = "Checking your calendar";
const char* const checked = "Checked your calendar";

Date addingDays(const CalendarMath& math, long long days, Date date) {
    // Only a date that is not finite has no answer; such a date stays put.
    return math.adding(days, CalendarMath::Unit::day, date).value_or(date);
}

std::string refusedDay() { return "Velmoran can't tell which day that is. Write the date instead."; }

}  // namespace

namespace RunnerData {

// Hours are not padded and minutes are padded to two digits, so 9 hours 5 minutes reads "9:05".
std::string clock(platform::Date date, const platform::Calendar& calendar) {
    const Say::Parts p = Say::parts(date, calendar);
    const std::string minutes = std::to_string(p.minute);
    return std::to_string(p.hour) + ":" + (p.minute < 10 ? "0" + minutes : minutes);
}

// Both ends are joined with an en dash, for example "9:00–10:30".
std::string clockRange(const DateInterval& interval, const platform::Calendar& calendar) {
    return clock(interval.start, calendar) + "\u2013" + clock(interval.end, calendar);
}

// Intervals that only touch do not overlap: 9–10 and 10–11 give max start 10, which is not less
// than min end 10.
bool overlaps(const DateInterval& a, const DateInterval& b) {
    return std::max(a.start, b.start) < std::min(a.end, b.end);
}

}  // namespace RunnerData

// Busy time comes from the calendar tool, plus away time derived from events when an events tool
// exists. Without a calendar tool it throws AccessNeeded after the working step has been emitted.
std::vector<DateInterval> Runner::readBusy(Date from, Date to, const RunContext& run) const {
    run.emit(RunnerData::working(calendarId, checking));
    if (!tools.calendar) throw AccessNeeded(calendarId);
    std::vector<DateInterval> busy = tools.calendar->busy(from, to, run.token);
    if (tools.events) {
        const std::vector<DateInterval> away = Events::away(tools.events->events(from, to, run.token));
        busy.insert(busy.end(), away.begin(), away.end());
    }
    // Cancellation is checked before the done step, so a cancelled run never reports the calendar
    // as checked.
    platform::checkCancelled(run.token);
    run.emit(RunnerData::done(calendarId, checked));
    return busy;
}

std::vector<CalendarEvent> Runner::readEvents(Date from, Date to, bool links, const RunContext& run) const {
    run.emit(RunnerData::working(calendarId, checking));
    if (!tools.events) throw AccessNeeded(calendarId);
    std::vector<CalendarEvent> events;
    // Links are requested only from a LinkedEventsSource; any other events source is read without
    // them.
    auto* linked = links ? dynamic_cast<LinkedEventsSource*>(tools.events.get()) : nullptr;
    if (linked) {
        events = linked->events(from, to, true, run.token);
    } else {
        events = tools.events->events(from, to, run.token);
    }
    platform::checkCancelled(run.token);
    run.emit(RunnerData::done(calendarId, checked));
    return events;
}

// Today and tomorrow get a relative label with the date, for example "내일(3/4)" or "Tomorrow
// (<month> 4)". Any other day, or a count that can't be computed, falls back to Say::day.
std::string Runner::day(Date date, bool korean) const {
    const CalendarMath math(request.calendar);
    const auto count = math.daysBetween(math.startOfDay(request.now), math.startOfDay(date));
    if (!count || (*count != 0 && *count != 1)) return Say::day(date, korean, request.calendar);
    const Say::Parts p = Say::parts(date, request.calendar);
    // A month outside 1–12 falls back to index 0, so monthsEn is never indexed out of range.
    const std::size_t month = p.month >= 1 && p.month <= 12 ? static_cast<std::size_t>(p.month - 1) : 0;
    if (korean) {
        return std::string(*count == 0 ? "오늘" : "내일") + "(" + std::to_string(p.month) + "/" +
               std::to_string(p.day) + ")";
    }
    return std::string(*count == 0 ? "Today" : "Tomorrow") + " (" + std::string(Say::monthsEn[month]) + " " +
           std::to_string(p.day) + ")";
}

std::string Runner::at(Date date, bool korean) const {
    if (korean) return day(date, true) + " " + Say::time(date, true, request.calendar);
    return Say::day(date, false, request.calendar) + " at " + Say::time(date, false, request.calendar);
}

// Builds a counter-offer: the offered times joined with "or" or "또는", after a lead naming what
// doesn't work. The lead is the taken moment, nothing when the offer wasn't moved, "That time" for
// several days, or the single day's label.
std::string Runner::offerTemplate(const FreeTime::Offer& offer, const When& when,
                                  const std::vector<std::string>& times, bool korean, bool casual) const {
    std::string joined;
    for (const auto& time : times) {
        if (!joined.empty()) joined += korean ? " 또는 " : " or ";
        joined += time;
    }
    std::string lead;
    if (offer.taken) {
        lead = at(*offer.taken, korean);
    } else if (!offer.moved) {
        lead.clear();
    } else if (when.days.size() >= 2) {
        lead = korean ? "그때" : "That time";
    } else if (!when.days.empty()) {
        lead = korean ? day(when.days.front(), true) : Say::day(when.days.front(), false, request.calendar);
    }
    // English form: "<lead> doesn't work for me. How about A or B?", with the first sentence
    // dropped when there is no lead.
    if (!korean) return (lead.empty() ? "" : lead + " doesn't work for me. ") + "How about " + joined + "?";
    std::string out;
    if (!lead.empty()) {
        const std::string_view last = platform::suffixCharacters(lead, 1);
        // The topic particle is chosen by the lead's last character: 는 after 시 or 때, 은 otherwise.
        const char* particle = last == "시" || last == "때" ? "는" : "은";
        out = lead + particle + (casual ? " 어렵고, " : " 어려운데, ");
    }
    return out + joined + (casual ? " 어때?" : " 어떠세요?");
}

namespace {

// One day's free slots as a sentence in the user's first person.
std::string freeSentence(const std::vector<DateInterval>& slots, bool korean, const platform::Calendar& calendar) {
    // No slots at all produce an explicit busy sentence, so the writer can say the user can't make
    // it.
    if (slots.empty())
        return korean ? "빈 시간 없음 (9:00–18:00 내내 일정이 있음)."
                      : "I have no free time between 9:00 and 18:00. I'm busy and can't make it.";
    std::string ranges;
    for (const auto& slot : slots) {
        if (!ranges.empty()) ranges += ", ";
        ranges += RunnerData::clockRange(slot, calendar);
    }
    return korean ? "나는 " + ranges + "에 시간이 됨. 9:00–18:00 중 나머지는 일정이 있음."
                  : "I'm free " + ranges + ". The rest of 9:00–18:00 I'm busy.";
}

// The first events of one day, with their times, titles, places and
// (with `links`) links; "none" for a day without one.
std::string eventsListed(const std::vector<CalendarEvent>& events, Date dayStart, Date dayEnd, bool links,
                         bool korean, const platform::Calendar& calendar) {
    std::string listed;
    std::size_t count = 0;
    for (const auto& event : events) {
        // Only events that overlap the day are counted toward the cap of eight; the rest are
        // skipped without counting.
        if (count == mostEventsPerDay) break;
        if (!(event.start < dayEnd && event.end > dayStart)) continue;
        ++count;
        std::string item = event.isAllDay
                               ? std::string(korean ? "종일" : "all day")
                               : RunnerData::clockRange(DateInterval(event.start, std::max(event.start, event.end)),
                                                        calendar);
        const auto title = Events::plainWords(Events::title(event, korean));
        item += " " + (title ? *title : std::string(korean ? "제목 없는 일정" : "an untitled event"));
        if (const auto place = Events::place(event)) {
            if (const auto plain = Events::plainWords(platform::prefixCharacters(*place, placeCharacters)))
                item += " (" + *plain + ")";
        }
        if (links && event.link) item += " " + *event.link;
        if (!listed.empty()) listed += "; ";
        listed += item;
    }
    // A day with no overlapping event reads "none" or "없음" rather than leaving the field blank.
    return listed.empty() ? std::string(korean ? "없음" : "none") : listed;
}

}  // namespace

Runner::CalendarData Runner::calendarData(std::string_view text, bool titles, bool links, bool korean,
                                          const RunContext& run) const {
    const platform::Calendar& calendar = request.calendar;
    const When when = When::parse(text, request.now, calendar);
    // A day phrase the parser isn't sure of refuses the run instead of guessing a date.
    if (when.unsure) throw EngineError::refused(refusedDay());

    const CalendarMath math(calendar);
    const Date today = math.startOfDay(request.now);
    std::vector<Date> days;
    for (const Date asked : when.days) {
        // Past days are dropped and at most seven are kept. If none remain, today and the next two
        // days are used.
        if (asked >= today && days.size() < mostDays) days.push_back(asked);
    }
    if (days.empty()) days = {today, addingDays(math, 1, today), addingDays(math, 2, today)};
    // Everything is read from the first day's start up to the start of the day after the last kept
    // day.
    const Date windowEnd = addingDays(math, 1, days.back());

    // The busy read comes first and throws when calendar access is missing, before any events are
    // read.
    const std::vector<DateInterval> busy = readBusy(days.front(), windowEnd, run);
    std::vector<CalendarEvent> events;
    if (titles) {
        // With links, readEvents emits its own steps and may throw. Without links, events are read
        // quietly and only if an events tool exists.
        if (links) {
            events = readEvents(days.front(), windowEnd, true, run);
        } else if (tools.events) {
            // The busy read has already shown the calendar step.
            events = tools.events->events(days.front(), windowEnd, run.token);
        }
    }
    // Decides whether the free-time sentence is added when event titles are listed.
    const bool free = Find::has(asksFree, text);

    CalendarData data;
    // The asked moment is tested only on a day the lines speak of: a past
    // day is not read, and today at that time would answer a different question.
    if (when.clock && when.days.size() == 1 &&
        std::find(days.begin(), days.end(), when.days.front()) != days.end()) {
        const Date moment = When::moment(when.days.front(), *when.clock, calendar);
        // The user counts as unable to make it when any busy interval overlaps the hour after the
        // asked moment.
        const DateInterval hour(moment, moment.adding(askedWindow));
        data.cannot = std::any_of(busy.begin(), busy.end(),
                                  [&](const DateInterval& b) { return RunnerData::overlaps(b, hour); });
        const std::string label =
            Say::day(moment, korean, calendar) + (korean ? " " : " at ") + Say::time(moment, korean, calendar);
        if (korean) {
            data.text = label + ": " + (data.cannot ? "일정이 있어서 안 됨" : "시간이 됨") + "\n";
        } else {
            data.text = label + ": " + (data.cannot ? "I'm busy, I can't make it" : "I'm free, I can make it") + ".\n";
        }
    }

    bool anyFree = false;
    std::string lines;
    for (const Date dayStart : days) {
        const Date dayEnd = addingDays(math, 1, dayStart);
        // Today's slots start at the current time, so free time that has already passed is not
        // offered.
        const std::vector<DateInterval> slots = FreeTime::slots(busy, std::max(request.now, dayStart), dayEnd,
                                                                calendar, dayStartHour, dayEndHour, shortestSlot);
        if (!slots.empty()) anyFree = true;
        const std::string freeText = freeSentence(slots, korean, calendar);
        std::string line = Say::day(dayStart, korean, calendar) + ": ";
        if (!titles) {
            line += freeText;
        } else {
            line += std::string(korean ? "일정" : "my events") + ": " +
                    eventsListed(events, dayStart, dayEnd, links, korean, calendar);
            // With titles, the free sentence follows the events only when the text asks about
            // being free.
            if (free) line += ". " + freeText;
        }
        if (!lines.empty()) lines += "\n";
        lines += line;
    }
    // Any asked-moment line comes first, then one line per day.
    data.text += lines;
    // True when no day had any free slot.
    data.nothingFree = !anyFree;
    return data;
}

}  // namespace velmoran
