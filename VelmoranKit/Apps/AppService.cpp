/*
 * Holds the fixed table of connectable apps and looks up one app's row in it. Each row gives the
 * app id, the provider that signs it in, the scopes it needs and asks for, and the scopes it
 * writes with. It also gives the containers the user picks, each marked needed or not, and the
 * isMany flag.
 */
#include "VelmoranKit/Apps/AppService.hpp"

#include "VelmoranKit/Apps/GoogleScope.hpp"

namespace velmoran {

const std::vector<AppService>& AppService::all() {
    using S = std::set<std::string>;
    namespace G = GoogleScope;
    // The columns are positional: app, provider, needs, asks, writes, chooses, isMany. A nullopt
    // writes makes isReadOnly true, while an empty set (notion, jira, github) still counts as
    // writing. Only the five Google rows have isMany false.
    static const std::vector<AppService> table{
        {"google-calendar", "google", {G::events}, {G::events, G::calendars}, S{G::eventsWrite}, {}, false},
        {"gmail", "google", {G::mail}, {G::mail}, S{G::drafts}, {}, false},
        {"google-tasks", "google", {G::tasks}, {G::tasks}, S{G::tasks}, {{"list", false}}, false},
        {"linear", "linear", {"read"}, {"read", "write"}, S{"write"}, {{"team", true}}, true},
        {"notion", "notion", {}, {}, S{}, {{"page", false}}, true},
        {"todoist", "todoist", {"data:read"}, {"data:read_write"}, S{"data:read_write"}, {{"list", false}}, true},
        {"jira", "atlassian", {}, {}, S{}, {{"project", true}}, true},
        {"confluence", "atlassian", {}, {}, std::nullopt, {}, true},
        {"github", "github", {}, {}, S{}, {{"repository", true}}, true},
        {"slack", "slack", {"search:read"}, {"search:read", "users:read"}, std::nullopt, {}, true},
        {"outlook-calendar", "microsoft", {"Calendars.Read"}, {"Calendars.ReadWrite"}, S{"Calendars.ReadWrite"}, {},
         true},
        {"outlook-mail", "microsoft", {"Mail.Read"}, {"Mail.ReadWrite"}, S{"Mail.ReadWrite"}, {}, true},
        {"onedrive", "microsoft", {"Files.Read"}, {"Files.Read"}, std::nullopt, {}, true},
        {"google-drive", "google", {G::driveFiles}, {G::driveFiles}, std::nullopt, {}, false},
        {"microsoft-todo", "microsoft", {"Tasks.ReadWrite"}, {"Tasks.ReadWrite"}, S{"Tasks.ReadWrite"},
         {{"list", false}}, true},
        {"google-meet", "google", {G::events}, {G::events, G::calendars}, S{G::eventsWrite}, {}, false},
        {"calendly", "calendly", {"users:read", "event_types:read"},
         {"users:read", "event_types:read", "scheduled_events:read"}, std::nullopt, {}, true},
    };
    return table;
}

// Scans the table in order and returns a copy of the first row with this id, or none for any other
// text.
std::optional<AppService> AppService::of(const std::string& app) {
    for (const auto& row : all()) {
        if (row.app == app) return row;
    }
    return std::nullopt;
}

}  // namespace velmoran
