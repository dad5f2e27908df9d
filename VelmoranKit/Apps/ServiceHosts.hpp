#pragma once
// The outside services' published host names, one per host kind. Endpoints
// elsewhere are a kind and a path; only this table names hosts.
#include <string>
#include <string_view>

namespace velmoran {

enum class HostKind {
    googleAuthorization,
    googleToken,
    googleAPI,
    gmailAPI,
    googleTasksAPI,
    googleMeetAPI,
    googleAccount,
    microsoftIdentity,
    microsoftGraph,
    microsoftConsent,
    linearMCP,
    linearWeb,
    notionMCP,
    notionWeb,
    notionApp,
    atlassianMCP,
    atlassianAuth,
    atlassianAccount,
    todoistWeb,
    todoistAPI,
    todoistApp,
    githubWeb,
    githubAPI,
    slack,
    calendlyAuth,
    calendlyAPI,
    calendlyWeb,
};

namespace ServiceHosts {
std::string_view host(HostKind kind);
// "https://" + the kind's host + path.
std::string url(HostKind kind, std::string_view path);
// The domain every Google OAuth client id ends in, after a dot.
inline constexpr std::string_view googleClientSuffix = "apps.googleusercontent.com";
}  // namespace ServiceHosts

}  // namespace velmoran
