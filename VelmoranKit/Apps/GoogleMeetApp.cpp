/*
 * Reads Google Meet meetings and their records through the Google APIs, each call building its
 * GoogleAPI from the shared token keeper. meetings() lists events from an account's shown
 * calendars through GoogleCalendar. records() turns a Meet link into its meeting code and asks the
 * Meet API for that code's latest conference records. It then asks each record for its transcripts
 * and recordings, keeping those whose export link is on the expected web host.
 */
#include "VelmoranKit/Apps/GoogleMeetApp.hpp"

#include <algorithm>

#include "Platform/Runtime/Cancelled.hpp"
#include "VelmoranKit/Apps/AppText.hpp"
#include "VelmoranKit/Apps/EventsPage.hpp"
#include "VelmoranKit/Apps/GoogleAPI.hpp"
#include "VelmoranKit/Apps/GoogleCalendar.hpp"
#include "VelmoranKit/Apps/MailText.hpp"
#include "VelmoranKit/Apps/ServiceHosts.hpp"

#include "VelmoranKit/Apps/ConnectionError.hpp"
#include "VelmoranKit/Apps/GoogleScope.hpp"

namespace velmoran {

namespace {

// Records of one meeting code read: a meeting held again and again under one
// link keeps every session, and the latest are the ones asked about.
constexpr int recordsRead = 5;

// Joins a path under the Meet API's v2 root; "conferenceRecords" gives that host's
// /v2/conferenceRecords.
std::string meetBase(const std::string& path) { return ServiceHosts::url(HostKind::googleMeetAPI, "/v2/" + path); }

// True only when the part has exactly `size` bytes, all lowercase ASCII letters; used on the three
// pieces of a meeting code.
bool isCodePart(std::string_view part, std::size_t size) {
    return part.size() == size && std::all_of(part.begin(), part.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

// The string value of a member; none when the member is absent or is not a string, so a number or
// object never reads as text.
std::optional<std::string> textIn(const JSON& object, std::string_view key) {
    const auto member = object[key];
    if (!member || !member->asString()) return std::nullopt;
    return *member->asString();
}

// The elements of a list member; none when it is absent.
JSON::List listIn(const JSON& answer, std::string_view key) {
    const auto list = answer[key];
    if (!list || !list->asList()) return {};
    return *list->asList();
}

// A resource name under conference records as a path, every segment encoded;
// none for a name of another shape.
std::optional<std::string> recordPath(const std::string& name) {
    // Only the part after the fixed head is encoded, so the head's own slash stays; an id that
    // encodes to nothing yields none.
    constexpr std::string_view head = "conferenceRecords/";
    if (!name.starts_with(head)) return std::nullopt;
    const auto id = GoogleAPI::path(std::string_view(name).substr(head.size()));
    if (id.empty()) return std::nullopt;
    return std::string(head) + id;
}

}  // namespace

bool GoogleMeetApp::isMeet(std::string_view link) { return AppText::link(link, hosts()).has_value(); }

std::optional<std::string> GoogleMeetApp::code(std::string_view link) {
    const auto kept = AppText::link(link, hosts());
    if (!kept) return std::nullopt;
    std::string_view rest(*kept);
    rest.remove_prefix(std::string_view("https://").size());
    const auto slash = rest.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    rest.remove_prefix(slash + 1);
    rest = rest.substr(0, rest.find_first_of("?#/"));
    if (rest.size() != 12 || !isCodePart(rest.substr(0, 3), 3) || rest[3] != '-' || !isCodePart(rest.substr(4, 4), 4) ||
        rest[8] != '-' || !isCodePart(rest.substr(9), 3))
        return std::nullopt;
    return std::string(rest);
}

std::vector<AccountEvent> GoogleMeetApp::meetings(const Account& account, platform::Date from, platform::Date to,
                                                  const platform::Calendar& calendar, const Patience& patience,
                                                  std::stop_token stop) const {
    const GoogleCalendar reader{GoogleAPI(keeper_)};
    std::vector<AccountCalendar> shown;
    // An account that keeps its own calendar choice is used as is; otherwise the calendar list is
    // fetched, and in both cases only calendars that are on are read.
    const auto kept = account.calendars ? *account.calendars : reader.calendars(account, patience, stop);
    for (const auto& one : kept)
        if (one.isOn()) shown.push_back(one);
    return reader.events(account, shown, from, to, true, calendar, patience, workers_, stop);
}

std::vector<AppItem> GoogleMeetApp::records(const std::string& link, const std::string& title,
                                            const Account& account, const Patience& patience,
                                            std::stop_token stop) const {
    if (!records_) return {};
    const auto meeting = code(link);
    if (!meeting) return {};
    const GoogleAPI api(keeper_);
    // The filter asks for records of this exact meeting code; the page size matches recordsRead,
    // and the loop below also stops there.
    const JSON found = api.get(meetBase("conferenceRecords"),
                               {{"filter", "space.meeting_code = \"" + *meeting + "\""},
                                {"pageSize", std::to_string(recordsRead)}},
                               account, GoogleScope::meetRecords, patience, stop);
    // An answer that is no JSON object is a broken connection rather than no records; a missing
    // list inside an object just yields none.
    if (!found.asObject()) throw ConnectionError(ConnectionError::broken);
    static const std::set<std::string> transcriptHosts{std::string(ServiceHosts::host(HostKind::googleDocsWeb))};
    static const std::set<std::string> recordingHosts{std::string(ServiceHosts::host(HostKind::googleDriveWeb))};
    struct Kind {
        const char* list;
        const char* destination;
        const std::set<std::string>& hosts;
    };
    // Each kind pairs the list to read with the member holding its export link and the web host
    // that link must be on: transcripts on the Docs host, recordings on the Drive host.
    const Kind kinds[] = {{"transcripts", "docsDestination", transcriptHosts},
                          {"recordings", "driveDestination", recordingHosts}};
    std::vector<AppItem> out;
    const auto records = listIn(found, "conferenceRecords");
    for (std::size_t n = 0; n < records.size() && n < static_cast<std::size_t>(recordsRead); ++n) {
        const auto path = recordPath(textIn(records[n], "name").value_or(""));
        if (!path) continue;
        for (const auto& kind : kinds) {
            // Checked before each of the two requests per record, so a stop takes effect between
            // requests.
            platform::checkCancelled(stop);
            const JSON answer = api.get(meetBase(*path + "/" + kind.list), {{"pageSize", "10"}}, account,
                                        GoogleScope::meetRecords, patience, stop);
            for (const auto& file : listIn(answer, kind.list)) {
                const auto name = AppText::id(textIn(file, "name").value_or(""));
                const auto destination = file[kind.destination];
                if (!name || !destination) continue;
                // A file is kept only when it has a usable id, a destination and an export link on
                // the kind's host; any other file is skipped.
                const auto exported = AppText::link(textIn(*destination, "exportUri").value_or(""), kind.hosts);
                if (!exported) continue;
                AppItem item;
                item.app = app_;
                item.account = account.id();
                item.kind = AppItem::Kind::page;
                item.id = *name;
                item.title = MailText::oneLine(title, 200);
                item.state = kind.list == std::string_view("transcripts") ? "transcript" : "recording";
                item.start = EventsPage::Moment::withOffset(textIn(file, "startTime"));
                item.end = EventsPage::Moment::withOffset(textIn(file, "endTime"));
                item.link = exported;
                out.push_back(std::move(item));
            }
        }
    }
    return out;
}

const std::set<std::string>& GoogleMeetApp::hosts() {
    static const std::set<std::string> value{std::string(ServiceHosts::host(HostKind::googleMeetWeb))};
    return value;
}

std::set<std::string> GoogleMeetApp::asks(bool writes, bool records) {
    // Writing picks the read-write events scope instead of the read-only one; the calendar-list
    // scope is always asked, and records adds a third, so the set holds two or three scopes.
    std::set<std::string> scopes{writes ? GoogleScope::eventsWrite : GoogleScope::events, GoogleScope::calendars};
    if (records) scopes.insert(GoogleScope::meetRecords);
    return scopes;
}

std::vector<AppItem> GoogleMeetApp::find(const AppQuery&, const Account&, const platform::Calendar&,
                                         const Patience&, std::stop_token) const {
    // Every call throws, so a caller that reads this app as a source gets a broken-connection
    // error rather than an empty list.
    throw ConnectionError(ConnectionError::broken);
}

}  // namespace velmoran
