#include "VelmoranKit/Apps/OutlookCalendar.hpp"

#include "VelmoranKit/Apps/OutlookMail.hpp"

#include <map>
#include <string_view>

#include "VelmoranKit/Apps/AppText.hpp"
#include "VelmoranKit/Apps/ConnectionError.hpp"
#include "VelmoranKit/Apps/EventsPage.hpp"
#include "VelmoranKit/Apps/GoogleCalendar.hpp"
#include "VelmoranKit/Apps/MailText.hpp"
#include "VelmoranKit/Apps/ServiceHosts.hpp"
#include "VelmoranKit/Engine/MeetingLink.hpp"

namespace velmoran {

namespace {

constexpr std::string_view selected =
    "iCalUId,subject,start,end,isAllDay,isCancelled,showAs,location,onlineMeeting,onlineMeetingUrl,responseStatus,"
    "originalStart,type";
// The longest original start an occurrence is read from.
constexpr std::size_t longestStart = 40;

std::optional<std::string> textOf(const std::optional<JSON>& value) {
    if (!value) return std::nullopt;
    return value->text();
}

bool isTrue(const std::optional<JSON>& value) { return value && value->isTrue(); }

std::optional<AccountEvent::Answer> answerOf(const std::optional<std::string>& response) {
    using A = AccountEvent::Answer;
    static const std::map<std::string, A, std::less<>> answers{{"accepted", A::accepted},
                                                               {"tentativelyAccepted", A::tentative},
                                                               {"declined", A::declined},
                                                               {"notResponded", A::needsAction}};
    if (!response) return std::nullopt;
    const auto found = answers.find(*response);
    if (found == answers.end()) return std::nullopt;
    return found->second;
}

}  // namespace

const std::set<std::string>& OutlookCalendar::links() {
    return OutlookMail::links();
}

std::optional<platform::Date> OutlookCalendar::moment(const std::optional<JSON>& member) {
    if (!member || !member->asObject()) return std::nullopt;
    const auto text = textOf((*member)["dateTime"]);
    if (!text || text->size() < 19) return std::nullopt;
    return platform::iso8601::parse(text->substr(0, 19) + "Z", false);
}

std::optional<AccountEvent> OutlookCalendar::event(const JSON& object, const platform::Calendar& calendar,
                                                   bool links) {
    if (isTrue(object["isCancelled"])) return std::nullopt;
    auto start = moment(object["start"]);
    auto end = moment(object["end"]);
    if (!start || !end || *end < *start) return std::nullopt;
    AccountEvent out;
    if (isTrue(object["isAllDay"])) {
        // The days as stored, whatever the caller's zone.
        auto day = [&](const std::optional<JSON>& member, platform::Date fallback) {
            const auto text = member ? textOf((*member)["dateTime"]) : std::nullopt;
            if (!text || text->size() < 10) return fallback;
            return dayIn(text->substr(0, 10), calendar).value_or(fallback);
        };
        start = day(object["start"], *start);
        end = day(object["end"], *end);
        out.event.isAllDay = true;
    }
    out.event.start = *start;
    out.event.end = *end;
    out.event.title = MailText::oneLine(textOf(object["subject"]).value_or(""), 160);
    const auto place = object["location"] ? textOf((*object["location"])["displayName"]) : std::nullopt;
    out.event.location = MailText::oneLine(place.value_or(""), 200);
    std::vector<std::optional<std::string>> candidates{
        object["onlineMeeting"] ? textOf((*object["onlineMeeting"])["joinUrl"]) : std::nullopt,
        textOf(object["onlineMeetingUrl"])};
    for (const auto& candidate : candidates)
        if (candidate && (out.event.link = MeetingLink::find(candidate, std::nullopt, std::nullopt))) break;
    if (!out.event.link) {
        std::optional<std::string> notes;
        if (links) notes = textOf(object["bodyPreview"]);
        out.event.link = MeetingLink::find(std::nullopt, out.event.location, notes);
    }
    out.uid = textOf(object["iCalUId"]).value_or("");
    if (textOf(object["type"]) != "singleInstance") {
        const auto original = textOf(object["originalStart"]);
        if (original && original->size() <= longestStart) {
            out.occurrence = EventsPage::Moment::withOffset(*original);
        }
    }
    out.calendar = "outlook";
    out.answer = answerOf(object["responseStatus"] ? textOf((*object["responseStatus"])["response"]) : std::nullopt);
    const auto showAs = textOf(object["showAs"]).value_or("busy");
    out.isBusy = !out.event.isAllDay && showAs != "free" && showAs != "workingElsewhere" && out.answer != AccountEvent::Answer::declined;
    return out;
}

std::vector<AccountEvent> OutlookCalendar::events(const Account& account, platform::Date from, platform::Date to,
                                                  bool links, const platform::Calendar& calendar,
                                                  const Patience& patience, std::stop_token stop) const {
    const std::string graph(ServiceHosts::host(HostKind::microsoftGraph));
    const std::map<std::string, std::string> prefer{{"Prefer", "outlook.timezone=\"UTC\""}};
    std::string select(selected);
    if (links) select += ",bodyPreview";
    std::vector<AccountEvent> events;
    std::string address = ServiceHosts::url(HostKind::microsoftGraph, "/v1.0/me/calendarView");
    ServiceAPI::Items items{{"startDateTime", platform::iso8601::format(from, false)},
                            {"endDateTime", platform::iso8601::format(to, false)},
                            {"$top", "100"},
                            {"$orderby", "start/dateTime"},
                            {"$select", select}};
    for (int page = 1;; ++page) {
        const auto answer = api.get(address, items, account, "Calendars.Read", patience, prefer, stop);
        const auto value = answer["value"];
        if (!value || !value->asList()) throw ConnectionError(ConnectionError::broken);
        for (const auto& object : *value->asList())
            if (auto event = OutlookCalendar::event(object, calendar, links)) events.push_back(std::move(*event));
        const auto next = textOf(answer["@odata.nextLink"]);
        if (!next) return events;
        const auto link = AppText::link(*next, {graph});
        if (!link || page == mostPages) throw ConnectionError(ConnectionError::broken);
        address = *link;
        items.clear();
    }
}

}  // namespace velmoran
