// The answers a run gives from the user's own data without asking a model:
// calendar questions, meeting-time offers, a contact's value and the open
// reminders.
#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include <unicode/uchar.h>

#include "Platform/Foundation/CalendarMath.hpp"
#include "Platform/Foundation/Strings.hpp"
#include "Platform/Foundation/Utf8.hpp"
#include "VelmoranKit/Engine/Checks.hpp"
#include "VelmoranKit/Engine/EngineError.hpp"
#include "VelmoranKit/Engine/FreeTime.hpp"
#include "VelmoranKit/Engine/Job.hpp"
#include "VelmoranKit/Engine/Prompts.hpp"
#include "VelmoranKit/Engine/ReminderAsk.hpp"
#include "VelmoranKit/Engine/Runner+Data.hpp"
#include "VelmoranKit/Engine/Runner.hpp"
#include "VelmoranKit/Find/ContactAsk.hpp"
#include "VelmoranKit/Find/Events.hpp"
#include "VelmoranKit/Text/Find.hpp"
#include "VelmoranKit/Text/Lang.hpp"
#include "VelmoranKit/Text/Say.hpp"
#include "VelmoranKit/Text/When.hpp"

namespace velmoran {

namespace {

using platform::CalendarMath;
using platform::Date;
using Ask = Job::EventAsk;

// A to-do list named by its word ("업무 할 일 목록").
const Find::Pattern namedList(R"((?:^|\s)([가-힣a-z]{2,8}) (?:할 ?일|투두|미리 ?알림) ?(?:목록|리스트))");
// Words in that place that name days or kinds of items, not a list.
const Find::Pattern notAList(
    R"(^(?:오늘|내일|모레|이번|다음|남은|밀린|전체|모든|나의|내가|급한|안 ?한|못 ?한|[월화수목금토일]요일|.*주)$)");

// An agenda lists at most this many events; 15 matching events give 12 lines and then "and 3
// more".
constexpr std::size_t mostAgendaLines = 12;
// Links listed when several events on the asked days have one; further ones are dropped without a
// count.
constexpr std::size_t mostLinkLines = 4;
// Events kept for a place or time question over asked days when the match is generic rather than
// by name.
constexpr std::size_t mostDayMatches = 6;
// A free-time answer covers at most seven asked days; later ones are dropped.
constexpr std::size_t mostFreeDays = 7;
constexpr std::size_t mostReminderLines = 12;
// Thirty minutes in seconds, the unit Date::adding takes in this file; passed to FreeTime::free
// for each day's window.
constexpr double shortestFree = 1800;
// How many start times freeTime asks FreeTime::offer for.
constexpr int offeredStarts = 2;

// Thrown whenever When::parse reports it is unsure of the day, in the calendar, free-time and
// reminder answers alike.
const std::string refusedDay = "Velmoran can't tell which day that is. Write the date instead.";
const std::string notOnCalendar = "That isn't on your calendar.";
const std::string dayPassed = "That day has already passed.";

// Adds whole calendar days, not multiples of 86400 seconds; when the calendar cannot add, the date
// comes back unchanged, so a range built from it is empty rather than a throw.
Date addingDays(const CalendarMath& math, long long days, Date date) {
    return math.adding(days, CalendarMath::Unit::day, date).value_or(date);
}

// Minutes since midnight of the event's start in the request calendar, so 14:30 gives 870; the
// filters compare this with When ranges in the same unit.
int startMinute(const CalendarEvent& event, const platform::Calendar& calendar) {
    const Say::Parts p = Say::parts(event.start, calendar);
    return p.hour * 60 + p.minute;
}

}  // namespace

namespace {

// What every part of a calendar answer knows of the question.
struct EventQuestion {
    // The runner, when and calendar are references into Runner::events' own frame, so a question
    // is built and used only within one call of it.
    const Runner& runner;
    Ask ask;
    std::string_view text;
    bool korean;
    const When& when;
    const platform::Calendar& calendar;
    Date now;
    // Start of the day holding now, kept beside now because agenda and first questions count from
    // the day's start, while next questions count from now.
    Date today;
};

// The free time of the asked days: one moment's answer, or each day's free
// stretches within the asked part of the day.
std::string freeAnswer(const EventQuestion& q, const std::vector<Date>& days, std::vector<DateInterval> busy) {
    const auto& when = q.when;
    const auto& calendar = q.calendar;
    // A stretch that ends before it starts holds no busy time.
    std::erase_if(busy, [](const DateInterval& b) { return !(b.start < b.end); });
    // Sorted by start, with equal starts keeping their read order, before the busy list goes to
    // FreeTime::free.
    std::stable_sort(busy.begin(), busy.end(),
                     [](const DateInterval& a, const DateInterval& b) { return a.start < b.start; });

    // With a clock time the answer is one slot on the first asked day only, lasting the asked
    // minutes or 60: "3pm for 90 minutes" checks 15:00 to 16:30 and reads busy when any stretch
    // overlaps it.
    if (when.clock) {
        const Date start = When::moment(days.front(), *when.clock, calendar);
        const DateInterval slot(start, start.adding(60.0 * when.duration.value_or(60)));
        const bool taken = std::any_of(busy.begin(), busy.end(),
                                       [&](const DateInterval& b) { return RunnerData::overlaps(b, slot); });
        if (q.korean) {
            return q.runner.day(start, true) + " " + Say::time(start, true, calendar) + ": " +
                   (taken ? "일정이 있어요" : "비어 있어요");
        }
        return q.runner.day(start, false) + " at " + Say::time(start, false, calendar) + ": " +
               (taken ? "busy" : "free");
    }

    // The window is in minutes of the day: an asked range wins, then a part of the day, else 540
    // to 1080, which is 9:00 to 18:00.
    const When::Range window = when.between ? *when.between
                               : when.part  ? When::minutes(*when.part)
                                            : When::Range{540, 1080};
    const int startHour = window.lower / 60;
    // The end hour rounds up and stops at 24: an upper of 1050, 17:30, gives 18, so the label
    // reads 9–18 while the search itself still ends at 17:30.
    const int endHour = std::min((window.upper + 59) / 60, 24);
    const std::string windowText = q.korean ? std::to_string(startHour) + "–" + std::to_string(endHour) + "시"
                                            : std::to_string(startHour) + ":00–" + std::to_string(endHour) + ":00";
    std::vector<std::string> lines;
    for (const Date d : days) {
        // The search never starts before now: today at 11:20 with the default window searches
        // 11:20 to 18:00, and a day whose window has fully passed yields no stretches and reads as
        // nothing free.
        const Date from = std::max(When::moment(d, window.lower, calendar), q.now);
        const Date to = When::moment(d, window.upper, calendar);
        std::vector<std::string> ranges;
        if (from < to) {
            for (const auto& gap : FreeTime::free(DateInterval(from, to), busy, shortestFree))
                ranges.push_back(RunnerData::clockRange(gap, calendar));
        }
        const std::string listed = platform::joined(ranges, ", ");
        if (q.korean) {
            // Every asked day gets a line, even one with nothing free, and each line ends with the
            // searched window.
            lines.push_back(q.runner.day(d, true) + " 비는 시간: " + (ranges.empty() ? "없어요" : listed) + " (" +
                            windowText + ")");
        } else {
            lines.push_back(q.runner.day(d, false) + ": " + (ranges.empty() ? "nothing free" : "free " + listed) +
                            " (" + windowText + ")");
        }
    }
    return platform::joined(lines, "\n");
}

std::vector<CalendarEvent> timedOnly(std::vector<CalendarEvent> events) {
    // Only events with a start time take part in the minute comparisons below; all-day events are
    // dropped before them.
    std::erase_if(events, [](const CalendarEvent& e) { return e.isAllDay; });
    return events;
}

// The events narrowed by the asked days, then a range of times, a clock
// time or a part of the day.
std::vector<CalendarEvent> narrowed(const EventQuestion& q, std::vector<CalendarEvent> list) {
    const auto& when = q.when;
    const auto& calendar = q.calendar;
    const CalendarMath math(calendar);
    // An event is kept when it overlaps any asked day, starting before the next day begins and
    // ending after this one begins, so an event from 23:00 to 01:00 counts for both days.
    if (!when.days.empty()) {
        std::erase_if(list, [&](const CalendarEvent& e) {
            return std::none_of(when.days.begin(), when.days.end(), [&](Date d) {
                return e.start < addingDays(math, 1, d) && e.end > d;
            });
        });
    }
    // An asked range of times keeps timed events starting in [lower, upper) and returns at once,
    // so the clock and part filters never apply together with it.
    if (when.between) {
        list = timedOnly(std::move(list));
        std::erase_if(list, [&](const CalendarEvent& e) {
            const int m = startMinute(e, calendar);
            return m < when.between->lower || m >= when.between->upper;
        });
        return list;
    }
    // A clock time keeps only events starting at that exact minute, except in an agenda; when none
    // starts then, the list falls through to the part filter rather than coming back empty.
    if (when.clock && q.ask != Ask::agenda) {
        std::vector<CalendarEvent> atClock = timedOnly(list);
        std::erase_if(atClock, [&](const CalendarEvent& e) { return startMinute(e, calendar) != *when.clock; });
        if (!atClock.empty()) return atClock;
    }
    if (when.part) {
        const When::Range range = When::minutes(*when.part);
        std::vector<CalendarEvent> inPart = timedOnly(list);
        std::erase_if(inPart, [&](const CalendarEvent& e) {
            const int m = startMinute(e, calendar);
            return m < range.lower || m >= range.upper;
        });
        // An agenda is always narrowed to the part of the day, even to nothing, so "this evening"
        // lists only evening events.
        if (q.ask == Ask::agenda) return inPart;
        // Other asks narrow to the part only when something starts in it and the text names no
        // event, so a named event outside that part is still found.
        if (!inPart.empty() && !Events::matching(q.text, list, calendar, q.now).named) return inPart;
    }
    return list;
}

std::string eventLine(const CalendarEvent& e, bool korean) {
    std::string line = Events::title(e, korean);
    // A place, when the event has one, follows the title after a comma, both in agenda lines and
    // in first and next answers.
    if (const auto place = Events::place(e)) line += ", " + *place;
    return line;
}

std::string agendaAnswer(const EventQuestion& q, const std::vector<CalendarEvent>& list, const std::string& label) {
    const bool korean = q.korean;
    // An empty list answers with the label, or with "then" when no single day was named, and never
    // throws.
    if (list.empty()) {
        if (korean) return (label.empty() ? std::string("그때는") : label + "은") + " 일정이 없어요.";
        return "Nothing on my calendar " + (label.empty() ? std::string("then") : "for " + label) + ".";
    }
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < list.size() && i < mostAgendaLines; ++i) {
        const CalendarEvent& e = list[i];
        // Lines carry a day prefix only when several days were asked, since one day is already
        // named in the header.
        std::string line = q.when.days.size() > 1 ? Say::day(e.start, korean, q.calendar) + " " : "";
        line += e.isAllDay ? std::string(korean ? "종일" : "all day")
                           : Say::clock(e.start, q.calendar) + "\u2013" + Say::clock(e.end, q.calendar);
        lines.push_back(line + " " + eventLine(e, korean));
    }
    // The rest are counted, not dropped silently: 20 events give 12 lines and then "and 8 more".
    if (list.size() > mostAgendaLines) {
        const std::string more = std::to_string(list.size() - mostAgendaLines);
        lines.push_back(korean ? "그 밖에 " + more + "개" : "and " + more + " more");
    }
    // The header appears only when a label exists, so an agenda over several days starts straight
    // with its lines.
    const std::string header = label.empty() ? "" : label + (korean ? " 일정\n" : "\n");
    return header + platform::joined(lines, "\n");
}

std::string firstAnswer(const EventQuestion& q, const std::vector<CalendarEvent>& timed, Events::Kind kind,
                        const std::string& label) {
    const bool korean = q.korean;
    // The list is sorted by start, so the first timed event holding the asked kind is also the
    // earliest one.
    const auto found =
        std::find_if(timed.begin(), timed.end(), [&](const CalendarEvent& e) { return Events::holds(kind, e); });
    // Over several days the answer names the day it found, or says "then"
    // as an empty agenda over those days does.
    const bool severalDays = q.when.days.size() > 1;
    if (found == timed.end()) {
        if (severalDays) return korean ? "그때는 일정이 없어요." : "Nothing on my calendar then.";
        if (korean) return label + "은 일정이 없어요.";
        return "Nothing on my calendar for " + label + ".";
    }
    // Over several days the found event's own day is named, since the label is empty then.
    const std::string named = severalDays ? q.runner.day(found->start, korean) : label;
    const std::string clockText = Say::clock(found->start, q.calendar);
    if (korean) return named + " 첫 일정: " + clockText + " " + eventLine(*found, korean);
    return "First on " + named + ": " + clockText + " " + eventLine(*found, korean);
}

std::string nextAnswer(const EventQuestion& q, const std::vector<CalendarEvent>& timed, Events::Kind kind) {
    // Only events starting strictly after now count, so one already under way is never the next.
    const auto found = std::find_if(timed.begin(), timed.end(),
                                    [&](const CalendarEvent& e) { return e.start > q.now && Events::holds(kind, e); });
    if (found == timed.end()) {
        const bool othersAhead =
            std::any_of(timed.begin(), timed.end(), [&](const CalendarEvent& e) { return e.start > q.now; });
        // When a specific kind is asked and other events are still ahead, the kind is refused as
        // not on the calendar; with nothing ahead at all the empty answer is given instead.
        if (kind != Events::Kind::general && othersAhead) throw EngineError::refused(notOnCalendar);
        return q.korean ? "앞으로 2주 동안 일정이 없어요." : "Nothing on my calendar for the next two weeks.";
    }
    const std::string when = q.runner.day(found->start, q.korean) + " " + Say::clock(found->start, q.calendar) + " ";
    return (q.korean ? "다음 일정: " : "Next: ") + when + eventLine(*found, q.korean);
}

std::string linkAnswer(const EventQuestion& q, const std::vector<CalendarEvent>& timed, const Runner::Emit& emit) {
    const Events::Matched matched = Events::matching(q.text, timed, q.calendar, q.now);
    // A text that neither names an event nor asks generically is refused before any link is looked
    // at.
    if (!matched.named && !matched.generic) throw EngineError::refused(notOnCalendar);
    std::vector<CalendarEvent> withLinks;
    for (const auto& e : matched.events) {
        // When no days were asked, events that have already ended are skipped, so an old meeting's
        // link is not returned.
        if (e.link && (!q.when.days.empty() || e.end > q.now)) withLinks.push_back(e);
    }
    if (withLinks.empty()) {
        throw EngineError::refused(matched.named ? "That event has no link."
                                                 : "Nothing on your calendar then has a link.");
    }
    // With no days asked only the first matching event with a link is kept, which leads to the
    // single-link answer below.
    if (q.when.days.empty()) withLinks.resize(1);
    // A single event emits a done calendar step naming it and returns the bare link, with no clock
    // or title around it.
    if (withLinks.size() == 1) {
        const CalendarEvent& e = withLinks.front();
        emit(RunEvent::step("calendar", Words::filled("Found \u201c%@\u201d", {Events::title(e, q.korean)}),
                            RunStep::State::done));
        return *e.link;
    }
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < withLinks.size() && i < mostLinkLines; ++i) {
        const CalendarEvent& e = withLinks[i];
        lines.push_back(RunnerData::clock(e.start, q.calendar) + " " + Events::title(e, q.korean) + " " + *e.link);
    }
    return platform::joined(lines, "\n");
}

std::string placeOrTimeAnswer(const EventQuestion& q, const std::vector<CalendarEvent>& timed) {
    std::vector<CalendarEvent> candidates = timed;
    // With no days asked, events that have already ended are left out before matching, as in the
    // link answer.
    if (q.when.days.empty()) std::erase_if(candidates, [&](const CalendarEvent& e) { return !(e.end > q.now); });
    const Events::Matched matched = Events::matching(q.text, candidates, q.calendar, q.now);
    if (!matched.named && !matched.generic) throw EngineError::refused(notOnCalendar);
    std::vector<CalendarEvent> chosen = matched.events;
    // One event is kept when matched by name or when no days were asked; otherwise up to six, so
    // "where are my meetings tomorrow" can list several.
    const std::size_t keep = matched.named || q.when.days.empty() ? 1 : mostDayMatches;
    if (chosen.size() > keep) chosen.resize(keep);
    if (chosen.empty()) throw EngineError::refused("Nothing is on your calendar then.");
    std::vector<std::string> lines;
    // A time question lists each kept event with its title and when it starts.
    if (q.ask == Ask::time) {
        for (const auto& e : chosen)
            lines.push_back(Events::title(e, q.korean) + ": " + q.runner.at(e.start, q.korean));
        return platform::joined(lines, "\n");
    }
    // A place question lists only events that have a place; it refuses when none of the kept
    // events has one.
    for (const auto& e : chosen) {
        if (const auto place = Events::place(e))
            lines.push_back(*place + " (" + Events::title(e, q.korean) + ", " + q.runner.at(e.start, q.korean) + ")");
    }
    if (lines.empty()) throw EngineError::refused("That event has no place on it.");
    return platform::joined(lines, "\n");
}

}  // namespace

std::string Runner::events(JobEventAsk ask, std::string_view text, bool korean, const RunContext& run) const {
    const platform::Calendar& calendar = request.calendar;
    const Date now = request.now;
    // The skipped calendar is checked before the text is parsed, so that refusal wins over an
    // unsure day.
    if (request.skippedApps.contains("calendar"))
        throw EngineError::refused("Velmoran can't know that without your calendar.");
    const When when = When::parse(text, now, calendar);
    if (when.unsure) throw EngineError::refused(refusedDay);

    const CalendarMath math(calendar);
    const Date today = math.startOfDay(now);
    const EventQuestion q{*this, ask, text, korean, when, calendar, now, today};

    if (ask == Ask::free) {
        // With no days asked, free time means today; past days are dropped, at most seven stay,
        // and an empty result is refused as a passed day.
        std::vector<Date> days = when.days.empty() ? std::vector<Date>{today} : when.days;
        std::erase_if(days, [&](Date d) { return d < today; });
        if (days.size() > mostFreeDays) days.resize(mostFreeDays);
        if (days.empty()) throw EngineError::refused(dayPassed);
        // Busy times are read from the first day to two days after the last, which covers every
        // asked window, including one running to midnight.
        return freeAnswer(q, days, readBusy(days.front(), addingDays(math, 2, days.back()), run));
    }

    // Agenda and first questions read from the start of today or of the first asked day; others
    // read from now, so earlier events never count as next.
    const bool todayBased = ask == Ask::agenda || ask == Ask::first;
    const Date from = !when.days.empty() ? when.days.front() : todayBased ? today : now;
    // The end is the day after the last asked day; without days it is tomorrow for agenda and
    // first, or 14 days ahead otherwise, matching the two-week wording of an empty next answer.
    const Date to = !when.days.empty() ? addingDays(math, 1, when.days.back())
                                       : addingDays(math, todayBased ? 1 : 14, today);
    const Events::Kind kind = Events::kindAsked(text);
    // The flag passed to readEvents is set for a link question, or for a meeting question other
    // than an agenda.
    const bool links = ask == Ask::link || (kind == Events::Kind::meeting && ask != Ask::agenda);
    std::vector<CalendarEvent> list = readEvents(from, to, links, run);
    // An event that ends before it starts is taken to last no time at all,
    // so it neither spans days nor prints a backward range.
    for (auto& event : list) event.end = std::max(event.end, event.start);
    // Sorted by start so agenda lines run in time order and first and next take the earliest;
    // equal starts keep read order.
    std::stable_sort(list.begin(), list.end(),
                     [](const CalendarEvent& a, const CalendarEvent& b) { return a.start < b.start; });
    list = narrowed(q, std::move(list));

    // One asked day names the label; no days with an agenda or first question names today;
    // otherwise the label is empty, which makes the answers say "then".
    const std::string label = when.days.size() == 1           ? day(when.days.front(), korean)
                              : when.days.empty() && todayBased ? day(today, korean)
                                                                : std::string();
    // Every answer but the agenda works on timed events only; all-day events show only in an
    // agenda.
    const std::vector<CalendarEvent> timed = timedOnly(list);
    switch (ask) {
        case Ask::agenda: return agendaAnswer(q, list, label);
        case Ask::first: return firstAnswer(q, timed, kind, label);
        case Ask::next: return nextAnswer(q, timed, kind);
        case Ask::link:
            return linkAnswer(q, timed, run.emit);
        case Ask::place:
        case Ask::time: return placeOrTimeAnswer(q, timed);
        // The free-time case has already returned above, so it never reaches this switch.
        case Ask::free: break;
    }
    return {};
}

namespace {

// Letters and numbers of every script; spaces, punctuation and symbols do
// not make a draft worth wording.
std::size_t lettersAndNumbers(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<UChar32>(platform::Utf8::next(text, i));
        // Counts code points whose general category is a letter or a number, so "ok!!" gives 2 and
        // combining marks count for nothing.
        if ((U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_N_MASK)) != 0) ++count;
    }
    return count;
}

}  // namespace

std::string Runner::freeTime(std::string_view text, bool korean, const std::optional<std::string>& instructions,
                             const RunContext& run) const {
    const platform::Calendar& calendar = request.calendar;
    const Date now = request.now;
    // Instructions are read together with the text, so a day named only in the instructions still
    // sets the days offered.
    const std::string read = instructions ? std::string(text) + " " + *instructions : std::string(text);
    const When reading = When::parse(read, now, calendar);
    // The casual register is considered only for Korean, where it decides the wording of the offer
    // and the register the checks expect.
    const bool casual = korean && Lang::registerOf(text) == Lang::Register::casual;

    if (request.skippedApps.contains("calendar")) {
        // Without the calendar there is nothing to offer: the draft comes back
        // proofread.
        if (!platform::isBlank(text)) return polish(std::string(text), run);
        // A blank draft without the calendar gets a plain question asking when suits, in the
        // draft's language.
        return korean ? "언제 시간 괜찮으세요?" : "When works for you?";
    }
    if (reading.unsure) throw EngineError::refused(refusedDay);
    const std::vector<Date> days = FreeTime::days(reading, now, calendar);
    if (days.empty()) throw EngineError::refused(dayPassed);
    // With a clock time, a refusal comes only when that time has passed on every candidate day;
    // one future day is enough to go on.
    if (reading.clock) {
        const bool allPast = std::all_of(days.begin(), days.end(), [&](Date d) {
            return When::moment(d, *reading.clock, calendar) <= now;
        });
        if (allPast) throw EngineError::refused("That time has already passed.");
    }

    const CalendarMath math(calendar);
    // Busy time is read from the first candidate day to 14 days after the last, the span the
    // empty-offer refusal speaks of.
    std::vector<DateInterval> busy = readBusy(days.front(), addingDays(math, 14, days.back()), run);
    const FreeTime::Offer offer = FreeTime::offer(reading, std::move(busy), now, calendar, offeredStarts);
    if (offer.starts.empty()) throw EngineError::refused("Nothing is free in the next two weeks.");

    std::vector<std::string> times;
    for (std::size_t i = 0; i < offer.starts.size(); ++i) {
        const Date start = offer.starts[i];
        // A start on the same day as the one before gives only its time, so two starts read as
        // "Tuesday at 3 PM" and "4 PM".
        if (i > 0 && math.startOfDay(start) == math.startOfDay(offer.starts[i - 1])) {
            times.push_back(Say::time(start, korean, calendar));
        } else if (korean) {
            times.push_back(day(start, true) + " " + Say::time(start, true, calendar));
        } else {
            times.push_back(Say::day(start, false, calendar) + " at " + Say::time(start, false, calendar));
        }
    }
    // The ready sentence is also what checked writing falls back to, so it
    // is the answer whenever the model is not asked to word the offer.
    std::string ready = offerTemplate(offer, reading, times, korean, casual);
    // The model words the offer only for a draft with at least four letters or numbers and no more
    // than 300 characters, in the find-a-time skill, with an offer that is neither taken nor
    // moved.
    const bool worded = lettersAndNumbers(text) >= 4 && platform::characterCount(text) <= 300 &&
                        request.skill.id == "find-a-time" && !offer.taken && !offer.moved;
    if (!worded) return ready;
    // A Korean draft keeps its own register in the checks; other languages pass no register.
    const std::optional<Lang::Register> wanted =
        korean ? std::optional(casual ? Lang::Register::casual : Lang::Register::polite) : std::nullopt;
    // Local copies the checks lambda captures by reference while write runs.
    const std::string draft(text);
    const std::vector<std::string> languages = request.languages;
    return write({.writing = Prompts::offer(text, times, korean, casual, instructions),
                  .korean = korean,
                  .draft = draft,
                  .instead = ready,
                  .checks =
                      [&](const std::string& candidate) {
                          return Checks::offer(candidate, times, draft, korean, wanted, languages);
                      }},
                 run);
}

std::string Runner::contact(const ContactAsk& ask, bool korean, const RunContext& run) const {
    if (request.skippedApps.contains("contacts"))
        throw EngineError::refused("Velmoran can't know that without your contacts.");
    // A contact question with no name, or whose first name lowercased is one of the words for
    // oneself, is refused instead of being looked up.
    if (ask.names.empty() || ContactAsk::me().contains(platform::lowercased(ask.names.front())))
        throw EngineError::refused("Velmoran can't tell which contact is you. Use the name.");
    const ContactCard card = person(ask.names, run);
    const auto value = ask.values(card, korean);
    // A card lacking the asked value refuses with the text ask.missing gives for that card.
    if (!value) throw EngineError::refused(ask.missing(card));

    const bool lines = value->find('\n') != std::string::npos;
    // A single-line value for a form field comes back bare, so it can go straight into the field.
    if (request.field && request.field->kind == FieldContext::Kind::form && !lines) return *value;
    const std::string name = Contact::name(card);
    // A card with neither a name nor an organisation has nothing to lead with.
    if (name.empty()) return *value;
    // The name and the value are joined by a line break when the value has several lines, by a
    // possessive birthday phrase for birthdays, and by one space otherwise.
    std::string separator = " ";
    if (lines) {
        separator = "\n";
    } else if (ask.field == ContactAsk::Field::birthday) {
        separator = korean ? " 생일 " : "'s birthday: ";
    }
    return name + separator + *value;
}

std::string Runner::reminders(std::string_view text, bool korean, const RunContext& run) const {
    const platform::Calendar& calendar = request.calendar;
    // The skipped-reminders refusal comes before the text is parsed, as in the calendar answer.
    if (request.skippedApps.contains("reminders"))
        throw EngineError::refused("Velmoran can't know that without your reminders.");
    const When reading = When::parse(text, request.now, calendar);
    if (reading.unsure) throw EngineError::refused(refusedDay);
    const std::vector<ReminderItem> items = openReminders(run);

    const std::string lowered = platform::lowercased(text);
    // A list named in the lowercased text, as in "업무 할 일 목록" naming the list "업무", must be the
    // list of some open reminder; a day or kind word in that place is not taken for a list.
    if (const auto list = Find::first(namedList, lowered); list && list->size() > 1 && (*list)[1]) {
        const std::string& word = *(*list)[1];
        if (!Find::has(notAList, word)) {
            const bool known = std::any_of(items.begin(), items.end(), [&](const ReminderItem& item) {
                return platform::lowercased(item.list) == word;
            });
            // Only open reminders are searched, so a list with nothing left open is refused as
            // unknown.
            if (!known) throw EngineError::refused("There's no list by that name in your reminders.");
        }
    }

    const std::vector<ReminderItem> picked = ReminderAsk::pick(items, text, reading, request.now, calendar);
    if (picked.empty()) {
        // The empty answer names the day only when exactly one day was asked.
        const std::string label = reading.days.size() == 1 ? day(reading.days.front(), korean) : std::string();
        if (korean) return (label.empty() ? "" : label + "까지 ") + std::string("남은 할 일이 없어요.");
        return "Nothing left to do" + (label.empty() ? std::string() : " for " + label) + ".";
    }
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < picked.size() && i < mostReminderLines; ++i)
        lines.push_back(ReminderAsk::line(picked[i], korean, request.now, calendar));
    // The rest are counted in one final line, so 14 picked reminders give 12 lines and then "- and
    // 2 more".
    if (picked.size() > mostReminderLines) {
        const std::string more = std::to_string(picked.size() - mostReminderLines);
        lines.push_back(korean ? "- 그 밖에 " + more + "개" : "- and " + more + " more");
    }
    return platform::joined(lines, "\n");
}

}  // namespace velmoran
