/*
 * Reads Google Calendar for an account: its list of calendars, and the events of one or several
 * calendars within a time range, each JSON entry mapped into an AccountCalendar or AccountEvent.
 * Every list read goes through `pages`, which follows nextPageToken for up to mostPages pages,
 * calling GoogleAPI::get for each. `events` spreads the per-calendar `read` over a few workers,
 * gathers results and failures by index, then merges them sorted by start and drops repeated
 * events by iCalUID and start.
 */
#include "VelmoranKit/Apps/GoogleCalendar.hpp"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <set>

#include "Platform/Foundation/CalendarMath.hpp"
#include "Platform/Runtime/Cancelled.hpp"
#include "VelmoranKit/Apps/AppText.hpp"
#include "VelmoranKit/Apps/ConnectionError.hpp"
#include "VelmoranKit/Apps/EventsPage.hpp"
#include "VelmoranKit/Apps/GoogleScope.hpp"
#include "VelmoranKit/Apps/MailText.hpp"
#include "VelmoranKit/Apps/ServiceHosts.hpp"
#include "VelmoranKit/Engine/MeetingLink.hpp"
#include "VelmoranKit/Text/Find.hpp"

namespace velmoran {

namespace {

// A whole text of four, two and two digits joined by hyphens, each number captured as groups 1 to
// 3.
const Find::Pattern dayForm(R"(\A(\d{4})-(\d{2})-(\d{2})\z)", true);

// A missing value or one that is not text reads as empty.
std::string text(const std::optional<JSON>& value) {
    if (!value) return {};
    return value->text().value_or("");
}

// An empty text counts as absent, so an empty page token ends the paging.
std::optional<std::string> present(const std::optional<JSON>& value) {
    if (!value) return std::nullopt;
    auto text = value->text();
    if (!text || text->empty()) return std::nullopt;
    return text;
}

// Any other status, or none, leaves the answer unknown.
std::optional<AccountEvent::Answer> answerOf(const std::optional<std::string>& status) {
    using A = AccountEvent::Answer;
    if (status == "accepted") return A::accepted;
    if (status == "tentative") return A::tentative;
    if (status == "declined") return A::declined;
    if (status == "needsAction") return A::needsAction;
    return std::nullopt;
}

std::string stamp(platform::Date date) { return platform::iso8601::format(date, false); }

// Every page of a list read, within the page limit; items in page order.
template <class Each>
void pages(const GoogleAPI& api, const std::string& base, ServiceAPI::Items items, const Account& account,
           const std::string& scope, const Patience& patience, std::stop_token stop, Each each) {
    // `items` is copied for each page so the token is never added twice; reaching mostPages pages
    // fails as `broken` instead of following tokens forever.
    std::optional<std::string> next;
    for (int page = 0;; ++page) {
        if (page == GoogleCalendar::mostPages) throw ConnectionError(ConnectionError::broken);
        auto asked = items;
        if (next) asked.emplace_back("pageToken", *next);
        const auto answer = api.get(base, asked, account, scope, patience, stop);
        const auto list = answer["items"];
        // A page without "items" simply adds nothing; an "items" that is not a list is a broken
        // answer.
        if (list && !list->asList()) throw ConnectionError(ConnectionError::broken);
        if (list)
            for (const auto& item : *list->asList()) each(item);
        next = present(answer["nextPageToken"]);
        if (!next) return;
    }
}

}  // namespace

// Only a whole-text match is read, and the groups hold digits only, so std::stoi cannot fail on
// them; the day is built in the caller's calendar.
std::optional<platform::Date> dayIn(std::string_view text, const platform::Calendar& calendar) {
    const auto groups = Find::first(dayForm, text);
    if (!groups) return std::nullopt;
    return platform::CalendarMath(calendar).date(std::stoi(*(*groups)[1]), std::stoi(*(*groups)[2]),
                                                 std::stoi(*(*groups)[3]));
}

// Entries whose id AppText::id rejects, and deleted entries, are dropped; the user's
// summaryOverride is preferred over summary.
std::optional<AccountCalendar> GoogleCalendar::listed(const JSON& entry) {
    const auto id = AppText::id(text(entry["id"]));
    if (!id || (entry["deleted"] && entry["deleted"]->isTrue())) return std::nullopt;
    AccountCalendar calendar;
    calendar.id = *id;
    calendar.name = MailText::oneLine(text(entry.first({"summaryOverride", "summary"})), 200);
    calendar.isPrimary = entry["primary"] && entry["primary"]->isTrue();
    const auto role = text(entry["accessRole"]);
    calendar.isOwn = role == "owner";
    // Owners and writers may write; only an owner's calendar counts as its own.
    if (role == "owner" || role == "writer") calendar.mayWrite = true;
    return calendar;
}

std::vector<AccountCalendar> GoogleCalendar::calendars(const Account& account, const Patience& patience,
                                                       std::stop_token stop) const {
    std::vector<AccountCalendar> list;
    pages(api_, ServiceHosts::url(HostKind::googleAPI, "/calendar/v3/users/me/calendarList"),
          {{"maxResults", "250"}}, account, GoogleScope::calendars, patience, stop, [&](const JSON& entry) {
              if (auto calendar = listed(entry)) list.push_back(std::move(*calendar));
          });
    return list;
}

// "dateTime" wins over "date": the former gives a timed moment (false), the latter an all-day one
// (true); neither, or a text that does not parse, gives nothing.
std::optional<std::pair<platform::Date, bool>> GoogleCalendar::moment(const std::optional<JSON>& member,
                                                                      const platform::Calendar& calendar) {
    if (!member || !member->asObject()) return std::nullopt;
    if (const auto when = present((*member)["dateTime"])) {
        const auto date = EventsPage::Moment::withOffset(*when);
        if (!date) return std::nullopt;
        return std::make_pair(*date, false);
    }
    if (const auto day = present((*member)["date"])) {
        const auto date = dayIn(*day, calendar);
        if (!date) return std::nullopt;
        return std::make_pair(*date, true);
    }
    return std::nullopt;
}

std::optional<AccountEvent> GoogleCalendar::event(const JSON& object, const std::string& calendarID, bool links,
                                                  const platform::Calendar& calendar) {
    // Cancelled events are dropped, as are those whose end is before their start; an end equal to
    // the start is kept.
    if (text(object["status"]) == "cancelled") return std::nullopt;
    const auto start = moment(object["start"], calendar);
    const auto end = moment(object["end"], calendar);
    if (!start || !end || end->first < start->first) return std::nullopt;
    AccountEvent out;
    out.event.title = MailText::oneLine(text(object["summary"]), 160);
    out.event.start = start->first;
    out.event.end = end->first;
    out.event.isAllDay = start->second;
    out.event.location = MailText::oneLine(text(object["location"]), 200);
    // The meeting link is sought in hangoutLink first, then in video entry points, and the first
    // that MeetingLink accepts wins; only after that are the location and, when `links` is set,
    // the description searched.
    std::vector<std::string> candidates;
    if (auto hangout = present(object["hangoutLink"])) candidates.push_back(*hangout);
    if (const auto points = object["conferenceData"] ? (*object["conferenceData"])["entryPoints"] : std::nullopt;
        points && points->asList())
        for (const auto& point : *points->asList())
            if (text(point["entryPointType"]) == "video")
                if (auto uri = present(point["uri"])) candidates.push_back(*uri);
    for (const auto& candidate : candidates)
        if ((out.event.link = MeetingLink::find(candidate, std::nullopt, std::nullopt))) break;
    if (!out.event.link) {
        std::optional<std::string> notes;
        if (links) notes = present(object["description"]);
        out.event.link = MeetingLink::find(std::nullopt, out.event.location, notes);
    }
    out.uid = text(object["iCalUID"]);
    out.id = text(object["id"]);
    out.calendar = calendarID;
    // Only an instance of a recurring event gets an occurrence, taken from its originalStartTime.
    if (present(object["recurringEventId"]))
        if (const auto original = moment(object["originalStartTime"], calendar)) out.occurrence = original->first;
    // The answer comes from the attendee marked as self; with several such, the last one wins.
    if (const auto attendees = object["attendees"]; attendees && attendees->asList())
        for (const auto& attendee : *attendees->asList())
            if (attendee["self"] && attendee["self"]->isTrue()) out.answer = answerOf(present(attendee["responseStatus"]));
    // An event is busy when it is timed, not marked transparent and not declined; an event with no
    // answer at all counts as busy.
    out.isBusy = !out.event.isAllDay && text(object["transparency"]) != "transparent" &&
                 out.answer != AccountEvent::Answer::declined;
    return out;
}

std::vector<AccountEvent> GoogleCalendar::read(const Account& account, const std::string& calendarID,
                                               platform::Date from, platform::Date to, bool links,
                                               const platform::Calendar& calendar, const Patience& patience,
                                               std::stop_token stop) const {
    std::vector<AccountEvent> events;
    // The calendar id is path-encoded so an id holding "/" or "." stays one segment; singleEvents
    // expands recurring series into instances, ordered by start.
    pages(api_, ServiceHosts::url(HostKind::googleAPI, "/calendar/v3/calendars/" + GoogleAPI::path(calendarID) + "/events"),
          {{"timeMin", stamp(from)},
           {"timeMax", stamp(to)},
           {"singleEvents", "true"},
           {"orderBy", "startTime"},
           {"maxResults", "250"}},
          account, GoogleScope::events, patience, stop, [&](const JSON& object) {
              if (auto event = GoogleCalendar::event(object, calendarID, links, calendar))
                  events.push_back(std::move(*event));
          });
    return events;
}

std::vector<AccountEvent> GoogleCalendar::events(const Account& account, const std::vector<AccountCalendar>& on,
                                                 platform::Date from, platform::Date to, bool links,
                                                 const platform::Calendar& calendar, const Patience& patience,
                                                 platform::TaskGroup& workers, std::stop_token stop) const {
    // An empty list or an empty or reversed range returns nothing without a request; more than
    // mostCalendars calendars is `broken`.
    if (on.empty() || !(from < to)) return {};
    if (on.size() > mostCalendars) throw ConnectionError(ConnectionError::broken);

    // One slot per calendar, so each worker writes only the slots it took and no lock is needed.
    std::vector<std::vector<AccountEvent>> read(on.size());
    std::vector<std::exception_ptr> failed(on.size());
    {
        // A few workers of the owner's group take the calendars in turn, so
        // a long list never holds more threads than the host has places.
        std::atomic<std::size_t> next{0};
        // A local stop source fed by both the caller's token and each worker's own token, so a
        // stop from either ends every read.
        std::stop_source stopping;
        std::stop_callback caller(stop, [&stopping] { stopping.request_stop(); });
        std::vector<platform::Task> tasks;
        // With 3 calendars and a larger mostAtOnce, 3 workers start; each keeps taking the next
        // index until `next` passes the last one.
        const auto count = std::min(on.size(), mostAtOnce);
        for (std::size_t w = 0; w < count; ++w)
            tasks.push_back(workers.start([&](std::stop_token token) {
                std::stop_callback owner(token, [&stopping] { stopping.request_stop(); });
                for (auto i = next++; i < on.size(); i = next++) {
                    try {
                        read[i] = this->read(account, on[i].id, from, to, links, calendar, patience,
                                             stopping.get_token());
                    } catch (...) {
                        // Handed to the caller below, in the calendars' order.
                        failed[i] = std::current_exception();
                    }
                }
            }));
        // Every task is waited for before the block ends, because the workers hold references to
        // these locals.
        for (const auto& task : tasks) task.wait();
        // A group that is closing starts nothing: what no worker took is not read.
        if (next.load() < on.size()) throw platform::Cancelled();
    }
    // A stop by the caller wins over any failure; otherwise the first failure in calendar order is
    // rethrown, so one failed calendar fails the whole read.
    platform::checkCancelled(stop);
    for (const auto& failure : failed)
        if (failure) std::rethrow_exception(failure);

    std::vector<AccountEvent> all;
    for (auto& each : read) all.insert(all.end(), std::make_move_iterator(each.begin()), std::make_move_iterator(each.end()));
    // A stable sort keeps calendar order among equal starts, so the removal below keeps the copy
    // from the earliest calendar in `on`.
    std::stable_sort(all.begin(), all.end(), [](const AccountEvent& a, const AccountEvent& b) {
        return a.event.start < b.event.start;
    });
    // The key is uid plus start, so one event shown on two calendars is kept once, while
    // occurrences of a series, which share a uid, differ by start; events without a uid are all
    // kept.
    std::set<std::pair<std::string, double>> seen;
    std::erase_if(all, [&seen](const AccountEvent& e) {
        return !e.uid.empty() && !seen.emplace(e.uid, e.event.start.secondsSince2001).second;
    });
    return all;
}

}  // namespace velmoran
