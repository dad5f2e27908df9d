// Which links open in which app, gathered from every connector's hosts and
// the map and search services: the one place that knows them all.
#include "VelmoranKit/Find/OpenLinks.hpp"

#include <array>
#include <functional>
#include <utility>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Apps/AppCatalog.hpp"
#include "VelmoranKit/Apps/AppText.hpp"
#include "VelmoranKit/Apps/CalendlyApp.hpp"
#include "VelmoranKit/Apps/ConfluenceApp.hpp"
#include "VelmoranKit/Apps/GitHubApp.hpp"
#include "VelmoranKit/Apps/GoogleDriveApp.hpp"
#include "VelmoranKit/Apps/GoogleMeetApp.hpp"
#include "VelmoranKit/Apps/GoogleTasksApp.hpp"
#include "VelmoranKit/Apps/JiraApp.hpp"
#include "VelmoranKit/Apps/LinearApp.hpp"
#include "VelmoranKit/Apps/NotionApp.hpp"
#include "VelmoranKit/Apps/OneDriveApp.hpp"
#include "VelmoranKit/Apps/OutlookCalendar.hpp"
#include "VelmoranKit/Apps/OutlookMail.hpp"
#include "VelmoranKit/Apps/ServiceHosts.hpp"
#include "VelmoranKit/Apps/SlackApp.hpp"
#include "VelmoranKit/Apps/TodoistApp.hpp"
#include "VelmoranKit/Apps/URLText.hpp"
#include "VelmoranKit/Find/GoogleSearch.hpp"
#include "VelmoranKit/Find/MapLinks.hpp"
#include "VelmoranKit/Text/Find.hpp"

namespace velmoran::OpenLinks {

namespace {

// Matches only a whole text of two comma-joined runs of digits and dots, each with an optional
// leading minus and no spaces, such as "37.5,-122.4". mapWords uses it so that coordinates are
// never returned as search words.
const Find::Pattern coordinatePair{"^-?[0-9.]+,-?[0-9.]+$"};

// Copies the host view into an owned string so the static sets below can hold it.
std::string hostOf(HostKind kind) { return std::string(ServiceHosts::host(kind)); }

using Hosts = const std::set<std::string>& (*)();

// In the order apps are looked up.
constexpr std::array<std::pair<std::string_view, Hosts>, 19> table{{
    {"gmail", &gmailHosts},
    {"outlook-mail", &OutlookMail::links},
    {"google-calendar", &googleCalendarHosts},
    {"outlook-calendar", &OutlookCalendar::links},
    {"google-meet", &GoogleMeetApp::hosts},
    {"linear", &LinearApp::links},
    {"jira", &JiraApp::links},
    {"confluence", &ConfluenceApp::links},
    {"github", &GitHubApp::links},
    {"notion", &NotionApp::links},
    {"slack", &SlackApp::links},
    {"google-drive", &GoogleDriveApp::links},
    {"onedrive", &OneDriveApp::links},
    {"todoist", &TodoistApp::links},
    {"google-tasks", &GoogleTasksApp::links},
    {"calendly", &CalendlyApp::links},
    {"wikipedia", &wikipediaHosts},
    {"maps", &mapHosts},
    {"google", &googleHosts},
}};

// Function-local static, so the empty set that hosts() returns for an unknown app stays valid
// after the call.
const std::set<std::string>& noHosts() {
    static const std::set<std::string> none;
    return none;
}



// The last segment of a path, decoded; a trailing "/" is passed over.
std::optional<std::string> lastSegment(std::string_view path) {
    while (path.size() > 1 && path.ends_with('/')) path.remove_suffix(1);
    // With no slash, the whole path is the segment. The trim loop keeps at least one character, so
    // "/" stays "/" and gives an empty segment. For example, "/p/search/ramen%20bar/" is trimmed
    // to "/p/search/ramen%20bar" and decodes to "ramen bar".
    const auto slash = path.rfind('/');
    auto segment = URLText::decoded(slash == std::string_view::npos ? path : path.substr(slash + 1));
    // A failed decode or bytes that are not valid UTF-8 give nullopt, so mapWords finds no path
    // words.
    if (!segment || !platform::isValidUtf8(*segment)) return std::nullopt;
    return segment;
}

}  // namespace

// Includes the general Google web host, so allows() must narrow that host to "/maps" paths. Like
// the sets below, it is built once, on first call.
const std::set<std::string>& mapHosts() {
    static const std::set<std::string> value{hostOf(HostKind::appleMapsWeb), hostOf(HostKind::googleWeb),
                                             hostOf(HostKind::naverMapWeb), hostOf(HostKind::kakaoMapWeb)};
    return value;
}

const std::set<std::string>& gmailHosts() {
    static const std::set<std::string> value{hostOf(HostKind::gmailWeb)};
    return value;
}

// Shares the general Google host with the maps and search sets. allows() tells them apart by path.
const std::set<std::string>& googleCalendarHosts() {
    static const std::set<std::string> value{hostOf(HostKind::googleWeb), hostOf(HostKind::googleCalendarWeb)};
    return value;
}

const std::set<std::string>& wikipediaHosts() {
    static const std::set<std::string> value{ServiceHosts::sites(HostKind::wikipediaSites)};
    return value;
}

const std::set<std::string>& googleHosts() {
    static const std::set<std::string> value{hostOf(HostKind::googleWeb)};
    return value;
}

// Scans the table in order, and the first matching id wins. An id not in the table gets the empty
// set.
const std::set<std::string>& hosts(std::string_view app) {
    for (const auto& [id, hosts] : table)
        if (id == app) return hosts();
    return noHosts();
}

// The URL must first pass AppText::link against the app's hosts, and the form it returns is what
// gets parsed. A missing or empty host refuses the link. The host is lowercased before it is
// compared with ServiceHosts. On the shared Google host, maps accepts "/maps/place/x" but not
// "/search", and the calendar accepts only paths starting "/calendar". Every other host that
// passes the link check is accepted.
bool allows(std::string_view url, std::string_view app) {
    const auto checked = AppText::link(url, hosts(app));
    if (!checked) return false;
    const auto parts = URLParts::parse(*checked);
    if (!parts || !parts->host || parts->host->empty()) return false;
    const std::string host = platform::lowercased(*parts->host);
    const std::string_view path = parts->path;
    const bool onGoogle = host == ServiceHosts::host(HostKind::googleWeb);
    if (app == maps && onGoogle) return path.starts_with("/maps");
    if (app == "google-calendar" && onGoogle) return path.starts_with("/calendar");
    // The path must be exactly "/search", so "/search/" fails. GoogleSearch must also read words
    // from the link.
    if (app == GoogleSearch::id) return path == "/search" && GoogleSearch::wordsIn(*checked).has_value();
    return true;
}

// For maps, the display name and id follow the host. A URL that does not parse, or has no host,
// gets an empty host and falls to the last case. Every other app keeps the id it was given and
// takes its name from AppCatalog.
Destination destination(std::string_view url, std::string_view app) {
    if (app == maps) {
        const auto parts = URLParts::parse(url);
        const std::string host = parts && parts->host ? platform::lowercased(*parts->host) : std::string();
        if (host == ServiceHosts::host(HostKind::googleWeb)) return {"Google Maps", "google-maps"};
        if (host == ServiceHosts::host(HostKind::naverMapWeb)) return {MapLinkRules::name(MapLinks::naver), "naver-map"};
        if (host == ServiceHosts::host(HostKind::kakaoMapWeb)) return {MapLinkRules::name(MapLinks::kakao), "kakao-map"};
        return {MapLinkRules::name(MapLinks::apple), std::string(maps)};
    }
    return {AppCatalog::info(app).name, std::string(app)};
}

// Only links that allows() accepts for maps are read. The "query" parameter is preferred over
// words in the path.
std::optional<std::string> mapWords(std::string_view url) {
    if (!allows(url, maps)) return std::nullopt;
    const auto parts = URLParts::parse(url);
    if (!parts) return std::nullopt;
    std::optional<std::string> query;
    if (parts->query) {
        if (const auto items = URLText::items(*parts->query)) {
            // The first "query" item decides the result, and the loop breaks even when that item
            // has no value or bad UTF-8, so a later "query" item is never read.
            for (const auto& [name, value] : *items) {
                if (name != "query") continue;
                if (value && platform::isValidUtf8(*value)) query = value;
                break;
            }
        }
    }
    std::optional<std::string> pathWords;
    // Only paths under "/p/search/" or "/link/search/" give path words, taken from their last
    // segment.
    if (parts->path.starts_with("/p/search/") || parts->path.starts_with("/link/search/"))
        pathWords = lastSegment(parts->path);
    // A present query wins even if it later trims to nothing. For example, "?query=%20" gives
    // nullopt without trying the path words.
    const std::optional<std::string>& chosen = query ? query : pathWords;
    if (!chosen) return std::nullopt;
    const std::string_view words = platform::trimWhitespace(*chosen);
    // Blank words or coordinates such as "37.5,127.0" give nullopt.
    if (words.empty() || Find::has(coordinatePair, words)) return std::nullopt;
    return std::string(words);
}

}  // namespace velmoran::OpenLinks
