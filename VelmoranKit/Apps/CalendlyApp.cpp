/*
 * Reads a Calendly account through its REST API: the user's own resource, active event types, and
 * active scheduled events with their invitees. Each reply is checked and trimmed before use. me
 * resolves the user's URI, which kinds and booked send as the user filter, so each of them makes
 * at least two requests. Links pass only on the Calendly web host, ids are the last path segment
 * of a URI, and names are cut to one line. named picks event types for the user's words, by a
 * length in minutes or else by title words.
 */
#include "VelmoranKit/Apps/CalendlyApp.hpp"

#include <algorithm>

#include "Platform/Foundation/Durations.hpp"
#include "VelmoranKit/Skills/Words.hpp"
#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Apps/AppText.hpp"
#include "VelmoranKit/Apps/AppWords.hpp"
#include "VelmoranKit/Apps/ConnectionError.hpp"
#include "VelmoranKit/Apps/EventsPage.hpp"
#include "VelmoranKit/Apps/MailText.hpp"
#include "VelmoranKit/Apps/ServiceHosts.hpp"
#include "VelmoranKit/Text/Find.hpp"

namespace velmoran {

namespace {

// Captures 1 to 3 digits followed by a unit. The number lands in group 1 or group 2 depending on
// which alternative matched, so named tries both.
const Find::Pattern lengthWords(
    R"((\d{1,3}) ?(?:min|mins|minute|minutes|m|분|分)\b|(\d{1,3}) ?(?:min|mins|minute|minutes|m|분|分)$)");
const Find::Pattern halfHour(R"(half (?:an )?hour|반 ?시간|30분)");
const Find::Pattern oneHour(R"(\b(?:an |one )?hour\b|한 ?시간|1시간)");
// The last path segment of a URI, at most 100 letters, digits and hyphens, running to the end of
// the text.
const Find::Pattern uuidTail(R"(/([A-Za-z0-9-]{1,100})\z)", true);

constexpr std::size_t mostName = 120;
constexpr std::size_t mostKinds = 100;

std::string rest(std::string_view path) { return ServiceHosts::url(HostKind::calendlyAPI, path); }

// A missing field gives none; otherwise it gives whatever the value's text() gives.
std::optional<std::string> textOf(const std::optional<JSON>& value) {
    if (!value) return std::nullopt;
    return value->text();
}

// A reply without a collection list throws broken instead of reading as empty.
JSON::List collection(const JSON& answer) {
    const auto list = answer["collection"];
    if (!list || !list->asList()) throw ConnectionError(ConnectionError::broken);
    return *list->asList();
}

}  // namespace

const std::set<std::string>& CalendlyApp::links() {
    // The set has no "*." pattern, so subdomains of this host fail AppText::link.
    static const std::set<std::string> value{std::string(ServiceHosts::host(HostKind::calendlyWeb))};
    return value;
}

std::string CalendlyApp::me(const Account& account, const Patience& patience, std::stop_token stop) const {
    // Asks /users/me afresh on each call, with nothing cached.
    const JSON answer = api().get(rest("/users/me"), {}, account, "users:read", patience, {}, stop);
    const auto resource = answer["resource"];
    const auto uri = resource ? textOf((*resource)["uri"]) : std::nullopt;
    // An absent or empty URI throws, because kinds and booked need it as their user filter.
    if (!uri || uri->empty()) throw ConnectionError(ConnectionError::broken);
    return *uri;
}

std::pair<std::string, std::string> CalendlyApp::page(const Account& account, const Patience& patience,
                                                      std::stop_token stop) const {
    const JSON answer = api().get(rest("/users/me"), {}, account, "users:read", patience, {}, stop);
    const auto resource = answer["resource"];
    if (!resource) throw ConnectionError(ConnectionError::broken);
    // A missing scheduling URL, or one off the web host, throws broken rather than giving an empty
    // link.
    const auto link = AppText::link(textOf((*resource)["scheduling_url"]).value_or(""), links());
    if (!link) throw ConnectionError(ConnectionError::broken);
    return {MailText::oneLine(textOf((*resource)["name"]).value_or(""), mostName), *link};
}

std::vector<CalendlyApp::Kind> CalendlyApp::kinds(const Account& account, const Patience& patience,
                                                  std::stop_token stop) const {
    const std::string user = me(account, patience, stop);
    // Asks for active types in the account's position order. Only one page of at most mostKinds is
    // read.
    const JSON answer = api().get(rest("/event_types"),
                                  {{"user", user}, {"active", "true"}, {"sort", "position:asc"},
                                   {"count", std::to_string(mostKinds)}},
                                  account, "event_types:read", patience, {}, stop);
    std::vector<Kind> out;
    for (const auto& each : collection(answer)) {
        if (!each.asObject()) continue;
        // Skips a type only when active is present and false. A missing or non-boolean active
        // keeps it.
        if (const auto active = each["active"]; active && active->asBool() && !*active->asBool()) continue;
        const auto link = AppText::link(textOf(each["scheduling_url"]).value_or(""), links());
        const auto uri = textOf(each["uri"]);
        const auto id = uri ? Find::first(uuidTail, *uri) : std::nullopt;
        // A type without an allowed link or a URI id is dropped. (*id)[1] is the captured segment.
        if (!link || !id || !(*id)[1]) continue;
        Kind kind;
        kind.id = *(*id)[1];
        kind.name = MailText::oneLine(textOf(each["name"]).value_or(""), mostName);
        // Only a positive number sets minutes, and the cast truncates, so 29.9 becomes 29.
        if (const auto duration = each["duration"]; duration && duration->asNumber() && *duration->asNumber() > 0)
            kind.minutes = static_cast<int>(*duration->asNumber());
        kind.link = *link;
        out.push_back(std::move(kind));
    }
    return out;
}

std::vector<CalendlyApp::Booked> CalendlyApp::booked(const Account& account, platform::Date from, platform::Date to,
                                                     int most, int named, const Patience& patience,
                                                     std::stop_token stop) const {
    const std::string user = me(account, patience, stop);
    const JSON answer = api().get(rest("/scheduled_events"),
                                  {{"user", user},
                                   {"min_start_time", platform::iso8601::format(from, false)},
                                   {"max_start_time", platform::iso8601::format(to, false)},
                                   {"status", "active"},
                                   {"sort", "start_time:asc"},
                                   {"count", std::to_string(std::max(most, 1))}},
                                  account, "scheduled_events:read", patience, {}, stop);
    std::vector<Booked> out;
    for (const auto& each : collection(answer)) {
        // most caps the kept bookings, not the ones read, so canceled or unparsable events use no
        // slot.
        if (static_cast<int>(out.size()) >= most) break;
        if (!each.asObject() || textOf(each["status"]) == "canceled") continue;
        const auto uri = textOf(each["uri"]);
        const auto id = uri ? Find::first(uuidTail, *uri) : std::nullopt;
        const auto start = EventsPage::Moment::withOffset(textOf(each["start_time"]));
        const auto end = EventsPage::Moment::withOffset(textOf(each["end_time"]));
        // Both times must parse with their offset, or the event is dropped.
        if (!id || !(*id)[1] || !start || !end) continue;
        Booked booking;
        booking.id = *(*id)[1];
        booking.name = MailText::oneLine(textOf(each["name"]).value_or(""), mostName);
        booking.start = *start;
        booking.end = *end;
        if (const auto location = each["location"])
            if (const auto join = textOf((*location)["join_url"]); join && join->starts_with("https://"))
                booking.link = *join;
        out.push_back(std::move(booking));
    }
    // Keeps equal starts in reply order and puts the list in start order even if the reply was
    // not.
    std::stable_sort(out.begin(), out.end(), [](const Booked& a, const Booked& b) { return a.start < b.start; });
    // Each of the first named bookings costs one more request, so named bounds the extra calls. A
    // reply without a list leaves that booking's people empty rather than throwing.
    for (int i = 0; i < named && i < static_cast<int>(out.size()); ++i) {
        // The id comes from uuidTail, so it holds only letters, digits and hyphens and adds no
        // path separators.
        const JSON invitees = api().get(rest("/scheduled_events/" + out[static_cast<std::size_t>(i)].id + "/invitees"),
                                        {}, account, "scheduled_events:read", patience, {}, stop);
        const auto list = invitees["collection"];
        if (!list || !list->asList()) continue;
        for (const auto& invitee : *list->asList())
            if (const auto name = textOf(invitee["name"]); name && !name->empty())
                out[static_cast<std::size_t>(i)].people.push_back(MailText::oneLine(*name, mostName));
    }
    return out;
}

std::vector<CalendlyApp::Kind> CalendlyApp::named(std::string_view words, const std::vector<Kind>& kinds) {
    std::optional<int> minutes;
    // A length found in the words decides alone, so "30 min intro" picks by 30 and ignores
    // "intro". stoi cannot fail on 1 to 3 digits.
    if (const auto found = Find::first(lengthWords, words))
        for (std::size_t i = 1; i < found->size() && !minutes; ++i)
            if ((*found)[i] && !(*found)[i]->empty()) minutes = std::stoi(*(*found)[i]);
    // halfHour is tried before oneHour, because oneHour would also match the "hour" in "half an
    // hour" and give 60.
    if (!minutes && Find::has(halfHour, words)) minutes = 30;
    if (!minutes && Find::has(oneHour, words)) minutes = 60;
    std::vector<Kind> out;
    for (const auto& kind : kinds) {
        bool takes = false;
        if (minutes) {
            // A kind also matches when its plain name holds the digits anywhere, so 30 takes a
            // kind named "130 Min Review".
            takes = kind.minutes == minutes ||
                    AppWords::plain(kind.name).find(std::to_string(*minutes)) != std::string::npos;
        } else {
            // With no length, every word must appear in the name. Words that have none in their
            // plain form take no kind.
            takes = AppWords::holds(kind.name, words);
        }
        if (takes) out.push_back(kind);
    }
    return out;
}

// The minutes are formatted as a short duration in the locale that Words gives.
std::string CalendlyApp::length(int minutes) { return platform::shortDuration(minutes, Words::locale()); }

}  // namespace velmoran
