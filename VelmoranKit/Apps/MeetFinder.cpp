/*
 * Answers Google Meet requests from the calendars of the connected accounts: the next meeting's
 * join link, a day's linked meetings, a named meeting's link, or a named past meeting's
 * transcripts and recordings. `reads` decides whether a draft belongs here, and `find` reads the
 * draft again through `MeetWords` and branches on the kind of request. Every branch fetches events
 * through `meetings`, which merges all accounts and sorts them by start time, and most branches
 * turn events into results with `found`. `named` serves both the named-meeting branch and the
 * fallback used when the draft no longer parses. Failures surface as `AccessNeeded` when no Meet
 * source is connected, or as `EngineError::refused` carrying one of the fixed lines.
 */
#include "VelmoranKit/Apps/MeetFinder.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include <unicode/uchar.h>

#include "Platform/Foundation/CalendarMath.hpp"
#include "Platform/Foundation/Strings.hpp"
#include "Platform/Foundation/Url.hpp"
#include "VelmoranKit/Apps/AppCatalog.hpp"
#include "VelmoranKit/Apps/Connections.hpp"
#include "VelmoranKit/Apps/GoogleMeetApp.hpp"
#include "VelmoranKit/Apps/MeetWords.hpp"
#include "VelmoranKit/Engine/AccessNeeded.hpp"
#include "VelmoranKit/Engine/Asking.hpp"
#include "VelmoranKit/Engine/EngineError.hpp"
#include "VelmoranKit/Engine/RunRequest.hpp"
#include "VelmoranKit/Find/Events.hpp"
#include "VelmoranKit/Skills/Words.hpp"
#include "VelmoranKit/Text/Say.hpp"
#include "VelmoranKit/Text/When.hpp"

namespace velmoran {

namespace {

// Offsets from now passed to `Date::adding`. Looking back by `backForNext` lets a meeting that
// began a little earlier still count when its end is after now. `backForRecords` equals
// `aheadForNext`, and `aheadForList` is half of it.
constexpr double backForNext = 7200;
constexpr double aheadForNext = 1209600;
constexpr double backForRecords = 1209600;
constexpr double aheadForList = 604800;
// `mostLines` caps the lines of a day listing, `mostItems` caps the items returned, and
// `mostWords` is the limit passed to `FoundItem::line` for the fallback words.
constexpr std::size_t mostLines = 12;
constexpr std::size_t mostItems = 8;
constexpr std::size_t mostWords = 80;
// Each account's calendar read gets `accountPatience`, and the single records read gets
// `recordPatience`.
constexpr auto accountPatience = std::chrono::seconds(5);
constexpr auto recordPatience = std::chrono::seconds(6);
const std::string meet = "google-meet";

using Meeting = MeetFinder::Meeting;

// With `meetOnly`, a link counts only if `GoogleMeetApp::isMeet` accepts it, so a Zoom-style link
// on a "meet link" request is skipped.
bool linked(const Meeting& meeting, bool meetOnly) {
    const auto& link = meeting.second.event.link;
    return link && (!meetOnly || GoogleMeetApp::isMeet(*link));
}

// Converts the text to code points and tests each one with ICU's `u_isalnum`, so letters and
// digits in any script count. `find` uses this to tell words made only of spaces or punctuation
// from a real name.
bool hasLetterOrDigit(std::string_view text) {
    for (const char32_t c : platform::toUtf32(text))
        if (u_isalnum(static_cast<UChar32>(c))) return true;
    return false;
}

// Returns nullopt when calendar arithmetic fails. Callers then fall back to the day itself.
std::optional<platform::Date> dayAfter(platform::Date day, const platform::Calendar& calendar) {
    return platform::CalendarMath(calendar).adding(1, platform::CalendarMath::Unit::day, day);
}

// Keeps the input order, which is start order from `meetings`, and stops at `most`. For example,
// 20 meetings with `most` 8 give the first 8.
std::vector<FoundItem> items(const std::vector<Meeting>& meetings, std::size_t most, bool korean,
                             const platform::Calendar& calendar) {
    std::vector<FoundItem> out;
    for (const auto& meeting : meetings) {
        if (out.size() == most) break;
        out.push_back(MeetFinder::found(meeting, korean, calendar));
    }
    return out;
}

}  // namespace

// Returning nullopt leaves the draft to other sources. A records request also needs the
// `googleMeetRecords` setting.
std::optional<FindAsk> MeetFinder::reads(const AskedDraft& draft) const {
    const auto reading = MeetWords::read(draft.text);
    if (!reading) return std::nullopt;
    if (std::holds_alternative<MeetWords::Records>(reading->ask) && !connections_->config().googleMeetRecords)
        return std::nullopt;
    // When the text never names Meet, this source only claims it if Meet is connected.
    if (!reading->named) {
        if (!connections_->isConnected(meet)) return std::nullopt;
        // An ordinary calendar question is the calendar job's.
        if (const auto plain = Asking::plain(draft.text, draft.now, draft.calendar); plain && Asking::events(*plain))
            return std::nullopt;
    }
    FindAsk ask;
    ask.app = meet;
    ask.draft = draft.text;
    ask.language = draft.language;
    // Maps each kind of reading to what is wanted. Next carries no words, Day keeps its day words
    // and wants one listing item, and Meeting stores its name with Meet and link words stripped.
    // Records, the remaining case, keeps its name as read.
    std::visit(
        [&](const auto& read) {
            using T = std::decay_t<decltype(read)>;
            if constexpr (std::is_same_v<T, MeetWords::Next>) {
                ask.want = FindAsk::Want::link;
            } else if constexpr (std::is_same_v<T, MeetWords::Day>) {
                ask.words = read.day;
                ask.want = FindAsk::Want::item;
            } else if constexpr (std::is_same_v<T, MeetWords::Meeting>) {
                ask.words = MeetWords::bare(read.name);
                ask.want = FindAsk::Want::link;
            } else {
                ask.words = read.name;
                ask.want = FindAsk::Want::link;
            }
        },
        reading->ask);
    return ask;
}

// The id joins the account id with the event id, or with the uid when the id is empty. The `link`
// field is set only when `parseUrl` accepts the link, but a link form is added whenever any link
// exists.
FoundItem MeetFinder::found(const Meeting& meeting, bool korean, const platform::Calendar& calendar) {
    const auto& [account, event] = meeting;
    const auto& e = event.event;
    const std::string day = Say::day(e.start, korean, calendar);
    const std::string time = Say::time(e.start, korean, calendar);
    std::optional<std::string> link;
    if (e.link && platform::parseUrl(*e.link)) link = e.link;
    std::vector<FoundItem::Form> forms;
    if (e.link) forms.emplace_back(FoundItem::Form::Kind::link, *e.link);
    std::string whole;
    // Joins the non-empty pieces with single spaces. A meeting titled "Sync" with no link gives
    // "Sync", then the day, then the time, with no stray leading or trailing space.
    for (const auto& piece : {e.title, day, time, e.link.value_or("")}) {
        if (piece.empty()) continue;
        if (!whole.empty()) whole += ' ';
        whole += piece;
    }
    forms.emplace_back(FoundItem::Form::Kind::whole, whole);
    if (!e.title.empty()) forms.emplace_back(FoundItem::Form::Kind::title, e.title);
    forms.emplace_back(FoundItem::Form::Kind::date, day + " " + time);
    return FoundItem(account.id() + "/" + (event.id.empty() ? event.uid : event.id), meet, e.title, day,
                     Say::clock(e.start, calendar), link, e.start, std::nullopt, std::nullopt, std::move(forms), true);
}

// Throws `AccessNeeded` unless the Meet source is a `GoogleMeetApp`. Each account gets its own
// `Patience`, using the connections' clock when one is set.
std::vector<Meeting> MeetFinder::meetings(platform::Date from, platform::Date to, std::stop_token token) const {
    const auto source = std::dynamic_pointer_cast<GoogleMeetApp>(connections_->source(meet));
    if (!source) throw AccessNeeded(meet);
    const auto calendar = RunRequest::newCalendar();
    const auto clock = connections_->clock();
    auto read = connections_->eachAccount<Meeting>(
        meet,
        [&](const Account& account) {
            const Patience patience(accountPatience, clock ? clock : Patience::defaultClock());
            std::vector<Meeting> out;
            for (auto& event : source->meetings(account, from, to, calendar, patience, token))
                out.emplace_back(account, std::move(event));
            return out;
        },
        token);
    // A stable sort keeps each account's own order among events with equal starts. This also makes
    // "first" in callers mean "earliest".
    std::stable_sort(read.begin(), read.end(),
                     [](const Meeting& a, const Meeting& b) { return a.second.event.start < b.second.event.start; });
    return read;
}

// With `strict` false, every miss returns an empty list instead of throwing, which suits the loose
// fallback path.
std::vector<FoundItem> MeetFinder::named(const std::string& name, const Reader& read, platform::Date now,
                                         const platform::Calendar& calendar, bool korean, bool strict) {
    const When when = When::parse(name, now, calendar);
    std::vector<Meeting> meetings;
    // Dates in the name narrow the read to those days. For example, a span over three days reads
    // from the first day up to the day after the last one.
    if (!when.days.empty()) {
        meetings = read(when.days.front(), dayAfter(when.days.back(), calendar).value_or(when.days.back()));
    } else {
        meetings = read(now.adding(-backForNext), now.adding(aheadForNext));
        // Without dates, only meetings whose end is still after now are kept, so one in progress
        // remains.
        std::erase_if(meetings, [&](const Meeting& m) { return !(m.second.event.end > now); });
    }
    std::vector<CalendarEvent> events;
    for (const auto& m : meetings) events.push_back(m.second.event);
    const auto matched = Events::matching(name, events, calendar, now);
    // A generic match, one that only fits loosely, is accepted only when the name also gave dates.
    if (matched.named || (matched.generic && !when.days.empty())) {
        std::vector<Meeting> kept;
        bool any = false;
        for (const auto& m : meetings) {
            // Matched events are compared by `CalendarEvent` equality. `any` records that a match
            // existed even if it had no link, which picks the refusal line below.
            if (std::find(matched.events.begin(), matched.events.end(), m.second.event) == matched.events.end()) continue;
            any = true;
            if (m.second.event.link) kept.push_back(m);
        }
        if (!kept.empty()) {
            // A generic match keeps just the earliest linked meeting.
            if (!matched.named) kept.resize(1);
            return items(kept, mostItems, korean, calendar);
        }
        if (!strict) return {};
        throw EngineError::refused(std::string(any ? eventNoLinkLine : notThereLine));
    }
    if (!strict) return {};
    throw EngineError::refused(std::string(notThereLine));
}

std::vector<FoundItem> MeetFinder::find(const FindAsk& ask, platform::Date now, std::stop_token token) {
    // Korean wording is chosen only for the exact language code "ko".
    const bool korean = ask.language == "ko";
    const auto calendar = RunRequest::newCalendar();
    // The source is checked before any reading, so a missing connection surfaces as `AccessNeeded`
    // rather than as an empty result.
    if (!std::dynamic_pointer_cast<GoogleMeetApp>(connections_->source(meet))) throw AccessNeeded(meet);
    const Reader read = [&](platform::Date from, platform::Date to) { return meetings(from, to, token); };
    const auto reading = MeetWords::read(ask.draft);
    // When the stored draft no longer reads as a Meet request, the request falls back to the words
    // saved in the ask.
    if (!reading) {
        const std::string words = FoundItem::line(ask.words, mostWords);
        // Words with no letter or digit mean no usable name was given, so the upcoming linked
        // meetings within `aheadForList` are listed instead.
        if (!hasLetterOrDigit(words)) {
            auto list = read(now, now.adding(aheadForList));
            std::erase_if(list, [](const Meeting& m) { return !m.second.event.link; });
            return items(list, mostItems, korean, calendar);
        }
        return named(words, read, now, calendar, korean, false);
    }
    if (const auto* next = std::get_if<MeetWords::Next>(&reading->ask)) {
        // Because meetings come sorted by start, the first one that has not ended and has a
        // fitting link is the answer, and a meeting already in progress is chosen before a later
        // one.
        for (const auto& m : read(now.adding(-backForNext), now.adding(aheadForNext)))
            if (m.second.event.end > now && linked(m, next->meetOnly)) return {found(m, korean, calendar)};
        throw EngineError::refused(std::string(noLinkLine));
    }
    if (const auto* day = std::get_if<MeetWords::Day>(&reading->ask)) {
        const When when = When::parse(day->day, now, calendar);
        // When no day was parsed, the range is today, starting at the start of today. The end is
        // the day after the last day, or `start` itself when the arithmetic fails, which gives an
        // empty range.
        const auto start = when.days.empty() ? platform::CalendarMath(calendar).startOfDay(now) : when.days.front();
        const auto end = dayAfter(when.days.empty() ? start : when.days.back(), calendar).value_or(start);
        auto list = read(start, end);
        std::erase_if(list, [&](const Meeting& m) { return !linked(m, day->meetOnly); });
        if (list.empty()) throw EngineError::refused(std::string(noLinkLine));
        std::string lines;
        // At most `mostLines` lines are written. Each line is prefixed with the day only when the
        // span covers two or more days.
        for (std::size_t i = 0; i < list.size() && i < mostLines; ++i) {
            const auto& e = list[i].second.event;
            if (!lines.empty()) lines += '\n';
            if (when.days.size() >= 2) lines += Say::day(e.start, korean, calendar) + " ";
            const auto parts = Say::parts(e.start, calendar);
            char clock[16];
            // The clock uses the hour and minute from `Say::parts`: hour 9 and minute 5 give
            // "9:05".
            std::snprintf(clock, sizeof clock, "%d:%02d", parts.hour, parts.minute);
            // Every meeting left after the `linked` filter has a link, so it is dereferenced here.
            lines += std::string(clock) + " " + e.title + " " + *e.link;
        }
        // The id comes from the floored Unix seconds of the range start, so asking about the same
        // day gives the same id.
        const auto seconds = static_cast<long long>(std::floor(start.unixSeconds()));
        // The whole day becomes one item: its title is the day, its subtitle the app's name, and
        // its detail the meeting count, with the lines as its text form.
        return {FoundItem("meet-day-" + std::to_string(seconds), meet, Say::day(start, korean, calendar),
                          AppCatalog::info(meet).name, std::to_string(list.size()), std::nullopt, start, std::nullopt,
                          std::nullopt, {FoundItem::Form(FoundItem::Form::Kind::text, lines)}, true)};
    }
    if (const auto* meeting = std::get_if<MeetWords::Meeting>(&reading->ask))
        return named(MeetWords::bare(meeting->name), read, now, calendar, korean, true);

    // The last case: it is reached only after the Next, Day and Meeting alternatives have
    // returned.
    const auto& records = std::get<MeetWords::Records>(reading->ask);
    // Records are sought only among meetings that started between `backForRecords` ago and now.
    auto past = read(now.adding(-backForRecords), now);
    std::vector<CalendarEvent> events;
    for (const auto& m : past) events.push_back(m.second.event);
    const auto matched = Events::matching(records.name, events, calendar, now);
    const Meeting* last = nullptr;
    // Only a named match counts. Among matched meetings with a Meet link, the latest start wins,
    // and `>=` lets the later entry win a tie.
    if (matched.named)
        for (const auto& m : past)
            if (linked(m, true) &&
                std::find(matched.events.begin(), matched.events.end(), m.second.event) != matched.events.end() &&
                (!last || m.second.event.start >= last->second.event.start))
                last = &m;
    if (!last || !platform::parseUrl(*last->second.event.link)) throw EngineError::refused(std::string(notThereLine));
    const auto source = std::dynamic_pointer_cast<GoogleMeetApp>(connections_->source(meet));
    const auto clock = connections_->clock();
    const auto found = connections_->reading(
        meet,
        [&] {
            // The records read goes through `connections_->reading`. It uses the meeting's own
            // account (`last->first`), link and title.
            return source->records(*last->second.event.link, last->second.event.title, last->first,
                                   Patience(recordPatience, clock ? clock : Patience::defaultClock()), token);
        },
        token);
    // An empty result is refused with the app's display name filled into the line.
    if (found.empty())
        throw EngineError::refused(Words::filled("Nothing like that is in %@.", {AppCatalog::info(meet).name}));
    std::vector<FoundItem> out;
    for (const auto& item : found) {
        std::vector<FoundItem::Form> forms;
        if (item.link) forms.emplace_back(FoundItem::Form::Kind::link, *item.link);
        forms.emplace_back(FoundItem::Form::Kind::title, item.title);
        // Each record's id joins the account and record id. Its state becomes the subtitle, and
        // the day of its last update, if known, becomes the detail.
        out.emplace_back(item.account + "/" + item.id, meet, item.title, item.state,
                         item.updated ? Say::day(*item.updated, korean, calendar) : std::string(), item.link,
                         item.updated, std::nullopt, std::nullopt, std::move(forms), true);
    }
    return out;
}

}  // namespace velmoran
