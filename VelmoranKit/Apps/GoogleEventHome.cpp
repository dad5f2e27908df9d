/*
 * Creates, finds and deletes Google Calendar events on behalf of proposals, and offers the
 * writable calendars of writable accounts as choices. GoogleEvents works on one account and
 * calendar: it builds the JSON body, posts it, looks a made event up again by the proposal id kept
 * in its private extended properties, and deletes by id. GoogleEventHome turns an option string
 * into a readable, writable account and a calendar id through Orders::parts, then calls
 * GoogleEvents with the app's patience. find lets a caller check, by proposal id and creation
 * time, whether an insert that gave no clear answer took effect.
 */
#include "VelmoranKit/Apps/GoogleEventHome.hpp"

#include <chrono>

#include "Platform/Foundation/Json.hpp"

#include "Platform/Runtime/Cancelled.hpp"
#include "VelmoranKit/Apps/AppText.hpp"
#include "VelmoranKit/Apps/Connections.hpp"
#include "VelmoranKit/Apps/EventsPage.hpp"
#include "VelmoranKit/Apps/GoogleCalendar.hpp"
#include "VelmoranKit/Apps/GoogleScope.hpp"
#include "VelmoranKit/Apps/MCPRecords.hpp"
#include "VelmoranKit/Apps/Orders.hpp"
#include "VelmoranKit/Apps/ServiceHosts.hpp"
#include "VelmoranKit/Doing/ActionReceipt.hpp"

namespace velmoran {

namespace {

constexpr std::string_view noCalendar = "Pick a calendar you can add events to.";

// Returns none when the calendar id gives no path, and callers treat that as an invalid calendar.
std::optional<std::string> eventsOf(const std::string& calendar) {
    const auto path = GoogleAPI::path(calendar);
    if (path.empty()) return std::nullopt;
    return ServiceHosts::url(HostKind::googleAPI, "/calendar/v3/calendars/" + path + "/events");
}

const std::set<std::string>& webHosts() {
    static const std::set<std::string> value{std::string(ServiceHosts::host(HostKind::googleCalendarWeb)),
                                             std::string(ServiceHosts::host(HostKind::googleWeb))};
    return value;
}

std::optional<Made> madeOf(const JSON& event) {
    const auto id = event["id"] ? event["id"]->asString() : nullptr;
    // An event without a string id that AppText::id accepts yields nothing, even if it was
    // created.
    if (!id || !AppText::id(*id)) return std::nullopt;
    Made made{*id, std::nullopt};
    // The link is kept only after AppText::link checks it against the Google Calendar and Google
    // web hosts.
    if (const auto link = event["htmlLink"]; link && link->asString()) made.link = AppText::link(*link->asString(), webHosts());
    return made;
}

// A start or end: a whole day in the span's zone, or a moment.
nlohmann::json when(platform::Date date, const Proposal::Span& span) {
    // With no zone in the span, the default Calendar is used for the whole-day date.
    platform::Calendar calendar;
    if (!span.zone.empty()) calendar.timeZone = span.zone;
    if (span.allDay) return {{"date", AppText::iso(date, calendar)}};
    nlohmann::json out{{"dateTime", platform::iso8601::format(date, false)}};
    if (!span.zone.empty()) out["timeZone"] = span.zone;
    return out;
}

}  // namespace

std::string GoogleEvents::body(const EventToMake& event) {
    // The proposal id goes into the private extended properties, which is what made later searches
    // for.
    nlohmann::json body{{"summary", event.title},
                        {"start", when(event.span.start, event.span)},
                        {"extendedProperties", {{"private", {{std::string(proposalKey), event.id}}}}}};
    // A whole-day event ends on the day after its last.
    auto end = event.span.end;
    // When a whole-day end falls on the start's day, it moves one day later, so a one-day event
    // ends on the next date. An end already on a later day is left as it is.
    if (event.span.allDay && when(end, event.span) == body["start"]) end = end.adding(86400);
    body["end"] = when(end, event.span);
    if (!event.notes.empty()) body["description"] = event.notes;
    if (event.place) {
        std::string where = event.place->name;
        // The address is added after a comma only when it is set and differs from the name, and
        // the location is left out when both are empty.
        if (!event.place->address.empty() && event.place->address != where)
            where += (where.empty() ? "" : ", ") + event.place->address;
        if (!where.empty()) body["location"] = where;
    }
    // One popup reminder, the alert's minutes before the event, replaces the calendar's default
    // reminders.
    if (event.alert)
        body["reminders"] = {{"useDefault", false},
                             {"overrides", nlohmann::json::array({{{"method", "popup"}, {"minutes", *event.alert}}})}};
    return body.dump();
}

std::vector<AccountCalendar> GoogleEvents::writable(const Account& account, const Patience& patience,
                                                    std::stop_token stop) const {
    std::vector<AccountCalendar> out;
    for (auto& calendar : GoogleCalendar(api_).calendars(account, patience, stop))
        if (calendar.mayWrite.value_or(false)) out.push_back(std::move(calendar));
    return out;
}

std::optional<Made> GoogleEvents::insert(const Account& account, const std::string& calendar,
                                         const EventToMake& event, const Patience& patience,
                                         std::stop_token stop) const {
    const auto url = eventsOf(calendar);
    // An unusable calendar id throws before any request is sent.
    if (!url) throw MCPProblem(MCPProblem::invalid);
    platform::Http::Request request;
    request.url = *url;
    request.method = "POST";
    request.headers = {{"Content-Type", "application/json; charset=utf-8"}};
    request.body = body(event);
    request.timeout = std::chrono::seconds(60);
    const auto reply = JSON::read(api_.send(request, account, GoogleScope::eventsWrite, patience, false, stop));
    // An unreadable reply gives none, and make turns that into an unsure problem.
    if (!reply) return std::nullopt;
    return madeOf(*reply);
}

std::optional<Made> GoogleEvents::made(const Account& account, const std::string& calendar,
                                       const std::string& proposal, platform::Date since, const Patience& patience,
                                       std::stop_token stop) const {
    const auto url = eventsOf(calendar);
    if (!url) return std::nullopt;
    // At most 10 events with this property are asked for, deleted ones excluded.
    const JSON answer = api_.get(*url,
                                 {{"privateExtendedProperty", std::string(proposalKey) + "=" + proposal},
                                  {"showDeleted", "false"},
                                  {"maxResults", "10"}},
                                 account, GoogleScope::eventsWrite, patience, stop);
    const auto items = answer["items"];
    if (!items || !items->asList()) return std::nullopt;
    for (const auto& event : *items->asList()) {
        // Google filters by the property; an answer that did not is not trusted.
        const auto kept = event["extendedProperties"] ? (*event["extendedProperties"])["private"] : std::nullopt;
        const auto id = kept ? (*kept)[proposalKey] : std::nullopt;
        if (!id || id->asString() == nullptr || *id->asString() != proposal) continue;
        const auto created = EventsPage::Moment::withOffset(event["created"] ? event["created"]->text() : std::nullopt);
        // Events created before `since` are skipped. One whose creation time cannot be read is
        // still accepted.
        if (created && *created < since) continue;
        if (auto made = madeOf(event)) return made;
    }
    return std::nullopt;
}

void GoogleEvents::remove(const Account& account, const std::string& calendar, const std::string& event,
                          const Patience& patience, std::stop_token stop) const {
    const auto url = eventsOf(calendar);
    const auto id = GoogleAPI::path(event);
    if (!url || id.empty()) throw MCPProblem(MCPProblem::invalid);
    platform::Http::Request request;
    request.url = *url + "/" + id;
    request.method = "DELETE";
    request.timeout = std::chrono::seconds(60);
    try {
        api_.send(request, account, GoogleScope::eventsWrite, patience, false, stop);
    } catch (const GoogleAPI::Missing& missing) {
        // An event already gone counts as removed, so deleting twice succeeds; any other Missing
        // case is thrown again.
        if (missing.value != GoogleAPI::Missing::gone) throw;
    }
}

// --- the home -------------------------------------------------------------------

GoogleEventHome::GoogleEventHome(std::shared_ptr<Connections> hub)
    : hub_(std::move(hub)), events_(GoogleAPI(hub_->keepers().at("google"))) {}

std::string GoogleEventHome::app() const { return "google-calendar"; }

std::vector<Proposal::Choice::Option> GoogleEventHome::calendars(std::stop_token token) {
    const std::string app = this->app();
    const auto patience = Patience::app();
    return hub_->reading(
        app,
        [&] {
            std::vector<Account> writers;
            // Accounts that must connect again or may not write are left out before any calendar
            // list is read.
            for (auto& account : hub_->readable(app))
                if (!account.mustConnectAgain && hub_->mayWrite(app, account)) writers.push_back(std::move(account));
            std::vector<Proposal::Choice::Option> out;
            for (const auto& account : writers) {
                // Cancellation is checked before each account's calendar list is read.
                platform::checkCancelled(token);
                for (const auto& calendar : events_.writable(account, patience, token)) {
                    // The last argument tells Orders::option whether more than one writing account
                    // is offered.
                    auto option = Orders::option(account, AccountChoice{calendar.id, calendar.name, std::nullopt},
                                                 writers.size() > 1);
                    option.app = app;
                    out.push_back(std::move(option));
                }
            }
            return out;
        },
        token);
}

std::pair<Account, std::string> GoogleEventHome::place(const std::string& option) const {
    const auto parts = Orders::parts(option);
    if (parts) {
        // The account must still be readable and writable. Otherwise, or when the option does not
        // split into parts, the user is asked to pick another calendar.
        for (auto& account : hub_->readable(app()))
            if (account.id() == parts->first && hub_->mayWrite(app(), account))
                return {std::move(account), parts->second};
    }
    throw ActionError::invalid("container", std::string(noCalendar));
}

Made GoogleEventHome::make(const EventToMake& event, std::stop_token token) {
    const auto [account, calendar] = place(event.calendar);
    auto made = events_.insert(account, calendar, event, Patience::app(), token);
    // Google took the event but named none: it may be there all the same.
    if (!made) throw MCPProblem(MCPProblem::unsure);
    return *made;
}

std::optional<Made> GoogleEventHome::find(const EventToMake& event, platform::Date since, std::stop_token token) {
    const auto [account, calendar] = place(event.calendar);
    return events_.made(account, calendar, event.id, since, Patience::app(), token);
}

void GoogleEventHome::remove(const std::string& item, const std::string& calendar, std::stop_token token) {
    // Here `calendar` is an option string, and the calendar id comes out of place.
    const auto [account, id] = place(calendar);
    events_.remove(account, id, item, Patience::app(), token);
}

}  // namespace velmoran
