// The facts of the user's calendar: the event a text speaks of, and the
// user's free time.
#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include "Platform/Foundation/CalendarMath.hpp"
#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Engine/EngineError.hpp"
#include "VelmoranKit/Engine/FreeTime.hpp"
#include "VelmoranKit/Engine/Runner+Gatherers.hpp"
#include "VelmoranKit/Engine/Runner.hpp"
#include "VelmoranKit/Engine/Sources.hpp"
#include "VelmoranKit/Find/Events.hpp"
#include "VelmoranKit/Find/PlaceFinder.hpp"
#include "VelmoranKit/Text/Find.hpp"
#include "VelmoranKit/Text/Say.hpp"
#include "VelmoranKit/Text/When.hpp"

namespace velmoran {

namespace {

using Found = Gathering::Found;
using EventWant = Gathering::EventWant;

// The title up to a dash, colon or parenthesis that starts its tail.
const Find::Pattern titleTail{" ?(?:[-–:(].*)$"};
// Notes that ask to check or look something up on the calendar.
const Find::Pattern looksItUp{
    R"(확인해 ?서|확인하고|확인해 ?보고|체크해서|찾아서|찾아보고|찾아 ?봐서|보고(?= |$)|넣어서|넣어 ?줘|붙여서|참고해서|내용으로|였지|더라|였는지|인지 ?확인|(?i)\bcheck\b)"};
// Group 1 captures a one- or two-digit number said in minutes (분), and the lookbehind stops it
// from matching the tail of a longer number; startFacts collects these captures from the notes.
const Find::Pattern minutesSaid{"(?<![0-9])([0-9]{1,2}) ?분"};
// A floor or meeting-room tail of a place.
const Find::Pattern roomTail{" ?[0-9]{1,3}층.*$| ?(?:대)?회의실.*$"};

// Where the notes ask at what time, or for the time.
const Find::Pattern whatTime{R"(\s?몇 ?시(?:였|인|이었)?(?:지|는지|더라)?(?: ?(?:확인|체크)(?:하고|해서|해 ?보고))?)"};
// The lookbehinds and the lookahead keep 시간 from matching when it is part of an end-time,
// free-time or availability phrase, which endWords, offerWords and freeWords cover instead; a "("
// right after it means a time was already written there.
const Find::Pattern timeWords{
    R"((?<!끝나는 )(?<!비는 )(?<!가능한 )시간(?! ?(?:되|돼|비|빈|가능|있|으로))(?!\()|(?i)\bwhat time\b|\btime\b(?! \())"};
// The Hangul lookarounds require the word to stand alone, so 그거 inside a longer Hangul word does
// not count as pointing back at the event.
const Find::Pattern thatEvent{"(?<![가-힣])(?:그거|그것|그 ?일정)(?![가-힣])"};
const Find::Pattern endWords{R"(끝나는 ?(?:시간)?|(?i)\bends?\b)"};
const Find::Pattern placeWords{R"(장소(?!\()|(?i)\b(?:place|venue|location)\b(?! \())"};
const Find::Pattern whereWords{R"(\s?어디(?:였|인|이었)?(?:지|는지|더라)(?: ?(?:확인|체크)(?:하고|해서))?)"};
const Find::Pattern addressWords{R"(주소(?!\()|(?i)\baddress\b(?! \())"};
// A service name may come before 링크 or link, so "줌 링크" and "zoom link" each match as one phrase.
const Find::Pattern linkWords{R"((?:줌 ?|팀즈 ?|zoom ?|teams ?)?링크(?!\()|(?i)\b(?:zoom |teams |meet )?link\b(?! \())"};

// Two one-syllable weekdays written together ("월/수", "화나 목") become two
// full weekday names. "금일" is the word for today, not Friday and Sunday.
const Find::Pattern weekdayPair{
    "(?<![가-힣])(?!금일)([월화수목금토일])(?:/|,| |이나 ?|나 ?)?([월화수목금토일])(?=중|에|요일|이나|나| |$)(?:요일)?"};
// Group 1 captures the part of the day, which freeAsk turns into a When::Part; at most two
// non-letter characters and one extra word may stand between it and the word for free.
const Find::Pattern partFree{
    "(오전|오후|아침|점심|저녁|(?i:morning|afternoon|evening))[^가-힣a-z]{0,2}(?:[가-힣a-z]+ ){0,1}(?:비는|빈|가능한|free|available|open)"};
const Find::Pattern morningWords{"오전|아침|morning"};
const Find::Pattern eveningWords{"저녁|evening"};
const Find::Pattern lunchWords{"점심"};
// Matching this in the notes switches Runner::free from listing windows to listing whole days.
const Find::Pattern freeDays{R"(비는 ?날|빈 ?날|(?i)\bfree days?\b|\bwhich days?\b)"};
const Find::Pattern offerWords{
    R"((?:비는|빈|가능한) ?시간(?:대)?(?: ?(?:두|세|2|3) ?개)?|(?i)\b(?:free (?:time|slots?|times)|available times?)\b)"};
// Like offerWords but also matches free days, and it is the pattern Runner::free puts its listing
// under.
const Find::Pattern freeWords{
    R"((?:비는|빈|가능한) ?(?:시간(?:대)?|날)|(?i)\b(?:free (?:time|slots?|times|days?)|available times?)\b)"};

// freeEntries looks at no more than this many days, however many FreeTime::days returns.
constexpr std::size_t mostDays = 7;
// The shortest window FreeTime::free is asked to keep; dates in this file are moved in seconds (15
// * 86400.0 is fifteen days), so this is half an hour.
constexpr double minimumFree = 1800;

// Both Runner::event and Runner::free refuse with this when the calendar app is skipped, before
// any step is emitted.
const char* const noCalendar = "Velmoran can't know that without your calendar.";

// Each calendar read is wrapped by checking() and then checked(), under the same "calendar" step
// id, so the working step is closed by its done step.
RunEvent checking() { return RunEvent::step("calendar", "Checking your calendar", RunStep::State::working); }
RunEvent checked() { return RunEvent::step("calendar", "Checked your calendar", RunStep::State::done); }

bool wanted(const std::vector<EventWant>& wants, EventWant want) {
    return std::find(wants.begin(), wants.end(), want) != wants.end();
}

bool zoneExists(const std::string& id) { return platform::isKnownTimeZone(id); }

// Turns a 24-hour hour into the hour shown on a 12-hour clock: 0 and 12 give 12, 13 gives 1, 9
// stays 9.
int dialHour(int hour) { return hour % 12 == 0 ? 12 : hour % 12; }

// The title and the words of it that may stand for the event, longest first.
std::vector<std::string> titleWays(const std::string& cut) {
    // Words that name almost any event, so they cannot pick out this one.
    static const std::vector<std::string> generic{"미팅", "회의", "meeting", "call", "sync"};
    // The whole cut title comes first, then its words from last to first; "Design review sync"
    // gives "Design review sync", "review", "Design", since sync is generic.
    std::vector<std::string> ways{cut};
    auto words = reads::blankSplit(cut);
    std::reverse(words.begin(), words.end());
    for (const auto& word : words) {
        if (platform::characterCount(word) < 2) continue;
        if (std::find(generic.begin(), generic.end(), platform::lowercased(word)) != generic.end()) continue;
        ways.push_back(word);
    }
    // Also drops the whole title when it has one character or none, so a result may be empty.
    std::erase_if(ways, [](const std::string& way) { return platform::characterCount(way) <= 1; });
    return ways;
}

// The moment `minutes` after the start of `day`, by the calendar's clock.
platform::Date atMinutes(const platform::CalendarMath& math, platform::Date day, int minutes) {
    // Minutes can reach or pass 1440 (a range ending at midnight), so whole days are added first;
    // 1500 minutes means the next day at 01:00.
    const auto base = minutes >= 1440 ? math.adding(minutes / 1440, platform::CalendarMath::Unit::day, day) : day;
    const int within = minutes % 1440;
    if (base) {
        if (const auto set = math.settingTime(within / 60, within % 60, *base)) return *set;
    }
    // When the calendar cannot add the day or set the time, this adds plain seconds from the start
    // of the day.
    return day.adding(minutes * 60.0);
}

// What free time the notes ask about: the days and part of the day they
// say, else those of the message answered.
struct FreeAsk {
    // Weekday pairs are replaced before any parsing, so "월/수" reaches When::parse as "월요일 수요일 ".
    std::string fixed;  // the notes with paired weekdays written out
    When asked;
};

// The notes decide; the message being answered only fills in days and part of the day that the
// notes leave out.
FreeAsk freeAsk(const std::string& notes, const std::optional<std::string>& message, const RunRequest& request) {
    const std::string fixed = Find::replace(weekdayPair, notes, "$1요일 $2요일 ");
    const When said = When::parse(fixed, request.now, request.calendar);
    const When answered = message ? When::parse(*message, request.now, request.calendar) : When{};

    std::optional<When::Part> part;
    // A phrase that says which part is free wins over any part When::parse found; 오전, 아침 and
    // morning give morning, 저녁 and evening give evening, 점심 gives lunch, and anything else (오후,
    // afternoon) gives afternoon.
    if (const auto match = Find::first(partFree, fixed); match && match->size() > 1 && (*match)[1]) {
        const std::string& word = *(*match)[1];
        if (Find::has(morningWords, word))
            part = When::Part::morning;
        else if (Find::has(eveningWords, word))
            part = When::Part::evening;
        else if (Find::has(lunchWords, word))
            part = When::Part::lunch;
        else
            part = When::Part::afternoon;
    } else {
        part = said.part ? said.part : answered.part;
    }
    // Only a doubtful day in the notes refuses; a doubtful message is never checked.
    if (said.unsure) throw EngineError::refused("Velmoran can't tell which day that is. Write the date instead.");

    // Fields other than days and part, such as between, come from the notes alone.
    When asked = said;
    asked.days = said.days.empty() ? answered.days : said.days;
    asked.part = part;
    return {fixed, std::move(asked)};
}

// The start times of an offer, as the only times a text may offer.
void offered(const FreeTime::Offer& offer, bool korean, const RunRequest& request, Found& into) {
    if (offer.starts.empty()) throw EngineError::refused("Nothing is free in the next two weeks.");
    std::vector<std::string> texts;
    // Each start becomes one "day time" text, in the offer's order.
    for (const auto start : offer.starts)
        texts.push_back(Say::day(start, korean, request.calendar) + " " + Say::time(start, korean, request.calendar));
    // The line tells the writer to use these times and no others.
    into.lines.push_back((korean ? "내가 제안할 시간 (이 시간만 쓰기): " : "Times I'm free to offer (only these): ") +
                         platform::joined(texts, " / "));
    for (std::size_t i = 0; i < texts.size(); ++i)
        into.facts.push_back({texts[i], Gathering::clockWays(offer.starts[i], request.calendar), {}, std::nullopt});
    // An offer phrase in the written text is filled with every offered time joined by "또는" or
    // "or".
    into.puts.push_back({offerWords.text(), platform::joined(texts, korean ? " 또는 " : " or "), false});
}

// Each day's free windows within `range` (or, in the day form, the days
// mostly free), with the facts that keep separate windows apart.
std::vector<std::string> freeEntries(const std::vector<platform::Date>& days, const std::vector<DateInterval>& busy,
                                     When::Range range, bool dayForm, bool korean, const RunRequest& request,
                                     Found& into) {
    const platform::CalendarMath math(request.calendar);
    std::vector<std::string> entries;
    for (std::size_t i = 0; i < days.size() && i < mostDays; ++i) {
        const auto day = days[i];
        // Range bounds are minutes after midnight, turned into moments on this day.
        auto from = atMinutes(math, day, range.lower);
        const auto to = atMinutes(math, day, range.upper);
        // Hours of today that have already passed are cut off, and a day whose range is over by
        // now is skipped.
        if (request.now >= from) from = request.now;
        if (!(from < to)) continue;
        const auto windows = FreeTime::free(DateInterval(from, to), busy, minimumFree);
        // In the day form a day counts only if its free windows add up to two thirds of the range;
        // for 540–1080 that is 21600 of 32400 seconds, six hours, measured against the full range
        // even when today was cut short.
        if (dayForm) {
            double seconds = 0;
            for (const auto& window : windows) seconds += window.end.since(window.start);
            // Free for at least two thirds of the hours asked about.
            if (3 * seconds >= 2 * 60.0 * (range.upper - range.lower)) entries.push_back(Say::day(day, korean, request.calendar));
            continue;
        }
        if (windows.empty()) continue;
        std::vector<std::string> spans;
        for (const auto& window : windows)
            spans.push_back(Say::time(window.start, korean, request.calendar) + "–" +
                            Say::time(window.end, korean, request.calendar));
        std::string entry = Say::day(day, korean, request.calendar) + ": " + platform::joined(spans, ", ");
        // With windows 9:00–11:00 and 14:00–17:00, a is 9 and b is 5, and the pattern catches
        // "9시부터 5시" or "9 to 5pm", a single span that would hide the busy gap.
        if (windows.size() >= 2) {
            // Separate windows must not be run together into one span.
            const std::string a = std::to_string(dialHour(Say::parts(windows.front().start, request.calendar).hour));
            const std::string b = std::to_string(dialHour(Say::parts(windows.back().end, request.calendar).hour));
            into.facts.push_back({entry, {""}, {},
                                  "(?<![0-9])" + a + "시(?: ?반)?(?:부터| ?~| ?–| ?-) ?(?:오[전후] )?" + b +
                                      "시(?! ?[0-9])|(?i)(?<![0-9:])" + a + "(?::00)? ?(?:am|pm)? ?(?:–|-|to) ?" + b +
                                      "(?::00)? ?(?:am|pm)"});
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

// The start of the event as a fact, with the words of the notes that ask for it.
void startFacts(const CalendarEvent& event, const std::string& notes, const std::string& start,
                const std::string& suffix, const platform::Calendar& zoned, bool korean, const std::string& cut,
                Found& into) {
    // Hour and minute are read in the calendar passed in, which Runner::event sets to the asked
    // time zone when there is one.
    const auto parts = Say::parts(event.start, zoned);
    std::vector<std::string> minutes;
    for (const auto& match : Find::all(minutesSaid, notes))
        if (match.size() > 1 && match[1]) minutes.push_back(*match[1]);
    std::optional<std::string> wrong;
    // Only for an event on the hour: if the notes say minutes, a start written with one of them is
    // caught; an event at 15:00 with "10분" in the notes gives hours "3|15" and matches "3시 10분" or
    // "15:10".
    if (parts.minute == 0 && !minutes.empty()) {
        // The start written with a minute of the notes instead of on the hour.
        const std::string hours = std::to_string(dialHour(parts.hour)) + "|" + std::to_string(parts.hour);
        const std::string said = platform::joined(minutes, "|");
        wrong = "(?<![0-9])(?:" + hours + ")시 ?(?:" + said + ") ?분|(?<![0-9:])(?:" + hours + "):(?:" + said +
                ")(?![0-9])";
    }
    // The title words go with the start fact, so it can be tied to the event that names it.
    into.facts.push_back({start, Gathering::clockWays(event.start, zoned), titleWays(cut), wrong});
    // A what-time phrase is answered with the start in parentheses; a plain time word gets the
    // start-to-end span.
    into.puts.push_back({whatTime.text(), "(" + start + (korean ? " 시작" : " start") + suffix + ")", true});
    into.puts.push_back({timeWords.text(), start + "–" + Say::time(event.end, korean, zoned) + suffix, false});
}

// The event's place (and with `withAddress`, the address the maps give for it) as
// facts; the words the line about the event gains.
std::string placeFacts(const Runner& runner, const CalendarEvent& event, bool withAddress, bool korean, Found& into,
                       const RunContext& run) {
    // The place is cut to 60 characters before its words are cleaned; no place, or nothing left
    // after cleaning, refuses.
    const auto located = Events::place(event);
    const auto place =
        located ? Events::plainWords(platform::prefixCharacters(*located, 60)) : std::optional<std::string>();
    if (!place) throw EngineError::refused("That event has no place on it.");
    std::string line = (korean ? ", 장소 " : ", at ") + *place;
    // Removing a floor or meeting-room tail gives a second way to say the place, and that shorter
    // form is also what the map search looks up.
    const std::string shortPlace = Find::replace(roomTail, *place, "");
    std::vector<std::string> ways;
    for (const auto& way : {*place, shortPlace})
        if (!way.empty()) ways.push_back(way);
    into.facts.push_back({*place, std::move(ways), {}, std::nullopt});
    into.puts.push_back({placeWords.text(), *place, false});
    into.puts.push_back({whereWords.text(), "(" + *place + ")", true});

    if (withAddress) {
        const std::string words(platform::trimWhitespace(shortPlace));
        const RunRequest& request = runner.request;
        const PlaceFinder finder(runner.tools, request.now, request.calendar, request.picked, request.recent,
                                 runner.tools.links(), run.emit, PlaceFinder::currentRegion());
        // A finder that fails has found nothing to write either.
        const auto outcome = reads::orDropped(run.token, PlaceFinder::Outcome::nothing(),
                                              [&] { return finder.find(words, false, run.token); });
        std::optional<std::string> address;
        if (outcome.found && outcome.found->place && !outcome.found->place->address.empty())
            address = Events::plainWords(outcome.found->place->address);
        // Both a failed search and a place without an address end in this refusal, after the place
        // facts were already added.
        if (!address) throw EngineError::refused(reads::mapsHaveNo(words));
        line += (korean ? ", 주소 " : ", address ") + *address;
        into.facts.push_back({*address, Gathering::addressWays(*address), {}, std::nullopt});
        into.puts.push_back({addressWords.text(), *address, false});
    }
    return line;
}

}  // namespace

void Runner::event(const std::vector<EventWant>& wants, const std::string& notes,
                   const std::optional<std::string>& message, bool korean, Found& into, const RunContext& run) const {
    // Refuses before any step is emitted or any event is read.
    if (request.skippedApps.contains("calendar")) throw EngineError::refused(noCalendar);
    const platform::CalendarMath math(request.calendar);
    const auto today = math.startOfDay(request.now);
    run.emit(checking());
    if (!tools.events) throw AccessNeeded("calendar");
    // Events are read from the start of today through fifteen days later, with plain seconds when
    // the calendar cannot add the days.
    const auto until = math.adding(15, platform::CalendarMath::Unit::day, today).value_or(today.adding(15 * 86400.0));
    const auto events = tools.events->events(today, until, run.token);
    run.emit(checked());

    const auto chosen = Gathering::event(events, notes, message, wants, request.now, request.calendar);
    if (!chosen) {
        // If no event fits, the run is refused when the notes are under seven characters once
        // trimmed or ask to look something up; other notes go on with nothing gathered.
        if (platform::characterCount(platform::trimWhitespace(notes)) < 7 || Find::has(looksItUp, notes))
            throw EngineError::refused("That isn't on your calendar.");
        return;
    }
    const CalendarEvent& event = *chosen;

    std::string day = Say::day(event.start, korean, request.calendar);
    // Days are counted between starts of days, so an event later tonight is 0 and gets the Today
    // prefix, and one tomorrow gets Tomorrow.
    if (const auto ahead = math.daysBetween(today, math.startOfDay(event.start))) {
        if (*ahead == 0) day = std::string(korean ? "오늘" : "Today") + " " + day;
        if (*ahead == 1) day = std::string(korean ? "내일" : "Tomorrow") + " " + day;
    }
    const std::string told = Events::told(event, korean);
    std::string line = day + " " + Say::time(event.start, korean, request.calendar) + "–" +
                       Say::time(event.end, korean, request.calendar) + " “" + told + "”";

    platform::Calendar zoned = request.calendar;
    std::string start = Say::time(event.start, korean, request.calendar);
    std::string suffix;
    // A zone named in the notes or message is used only when it differs from the user's and is
    // known; then the line also gives the event in that zone, and start and suffix switch to it
    // for startFacts.
    const auto zone = Gathering::zone(notes + " " + message.value_or(""));
    if (zone && zone->id != request.calendar.timeZone && zoneExists(zone->id)) {
        zoned.timeZone = zone->id;
        line += korean ? " (" + zone->ko + " 시간으로는 " : " (" + zone->en + " time: ";
        line += Say::day(event.start, korean, zoned) + " " + Say::time(event.start, korean, zoned) + "–" +
                Say::time(event.end, korean, zoned) + ")";
        start = Say::time(event.start, korean, zoned);
        suffix = korean ? " (" + zone->ko + " 시간)" : " (" + zone->en + " time)";
    }

    // Drops a tail that starts with a dash, colon or parenthesis, so "Weekly sync - Q3" becomes
    // "Weekly sync".
    const std::string cut = Find::replace(titleTail, told, "");
    if (wanted(wants, EventWant::time)) startFacts(event, notes, start, suffix, zoned, korean, cut, into);
    // A phrase pointing back at "that event" is always filled, with the cut title unless it has
    // one character or none.
    into.puts.push_back({thatEvent.text(), platform::characterCount(cut) > 1 ? cut : told, true});

    if (wanted(wants, EventWant::end)) {
        // The end is said in the user's own calendar even when the start was given in another
        // zone.
        const std::string end = Say::time(event.end, korean, request.calendar);
        into.facts.push_back({end, Gathering::clockWays(event.end, request.calendar), {}, std::nullopt});
        into.puts.push_back({endWords.text(), end, false});
    }

    // One call handles both wants; the address is looked up only when it was asked for.
    if (wanted(wants, EventWant::place) || wanted(wants, EventWant::address))
        line += placeFacts(*this, event, wanted(wants, EventWant::address), korean, into, run);

    if (wanted(wants, EventWant::link)) {
        if (!event.link) throw EngineError::refused("That event has no link.");
        line += (korean ? ", 링크 " : ", link ") + *event.link;
        into.facts.push_back({*event.link, {*event.link}, {}, std::nullopt});
        into.puts.push_back({linkWords.text(), *event.link, false});
    }

    // The line is added only after every asked field was found, since each missing field throws
    // before this.
    into.lines.push_back(std::move(line));
}

void Runner::free(std::optional<int> count, const std::string& notes, const std::optional<std::string>& message,
                  bool korean, Found& into, const RunContext& run) const {
    if (request.skippedApps.contains("calendar")) throw EngineError::refused(noCalendar);

    const FreeAsk ask = freeAsk(notes, message, request);
    auto days = FreeTime::days(ask.asked, request.now, request.calendar);
    // If the asked days give nothing, the default days are used; only if those are empty too is
    // the day called passed.
    if (days.empty()) days = FreeTime::days(When{}, request.now, request.calendar);
    if (days.empty()) throw EngineError::refused("That day has already passed.");

    // Parsing and day refusals happen before the checking step is emitted.
    run.emit(checking());
    if (!tools.calendar) throw AccessNeeded("calendar");
    const platform::CalendarMath math(request.calendar);
    // Busy times are read from the first day through two days after the last.
    const auto end =
        math.adding(2, platform::CalendarMath::Unit::day, days.back()).value_or(days.back().adding(2 * 86400.0));
    auto busy = tools.calendar->busy(days.front(), end, run.token);
    if (tools.events) {
        // Events::away results are added to the busy times read from the calendar.
        const auto away = Events::away(tools.events->events(days.front(), end, run.token));
        busy.insert(busy.end(), away.begin(), away.end());
    }
    run.emit(checked());

    // When a count is given, only an offer of start times is made, and windows are not listed.
    if (count) {
        offered(FreeTime::offer(ask.asked, busy, request.now, request.calendar, *count), korean, request, into);
        return;
    }

    // Default range 9:00–18:00 in minutes; an asked between range wins over a part of the day, and
    // parts give 9:00–12:00, 11:30–13:30, 12:00–18:00 and 18:00–21:30.
    When::Range range{540, 1080};
    if (ask.asked.between) {
        range = *ask.asked.between;
    } else if (ask.asked.part) {
        switch (*ask.asked.part) {
            case When::Part::morning: range = {540, 720}; break;
            case When::Part::lunch: range = {690, 810}; break;
            case When::Part::afternoon: range = {720, 1080}; break;
            case When::Part::evening: range = {1080, 1290}; break;
        }
    }
    const bool dayForm = Find::has(freeDays, ask.fixed);
    // The busy times come from two sources appended one after the other, so they are put in start
    // order before windows are cut from them.
    std::stable_sort(busy.begin(), busy.end(), [](const DateInterval& a, const DateInterval& b) { return a.start < b.start; });

    std::vector<std::string> entries = freeEntries(days, busy, range, dayForm, korean, request, into);
    // An empty result is still written, so the text says the user is busy rather than leaving it
    // out.
    if (entries.empty()) entries.push_back(korean ? "없음 (그때는 일정이 있음)" : "none (I'm busy then)");
    const std::string prefix = dayForm ? (korean ? "내가 비는 날: " : "Days I'm free: ")
                                       : (korean ? "내가 비는 시간: " : "When I'm free: ");
    into.lines.push_back(prefix + platform::joined(entries, "; "));
    into.puts.push_back({freeWords.text(), platform::joined(entries, "; "), false});
}

}  // namespace velmoran
