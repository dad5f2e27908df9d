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
    // Not reached: the authentication-service id Gmail's receiving servers
    // open their Authentication-Results headers with.
    gmailAuthentication,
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
    // The outside AI assistants: API hosts, the hosts of their key pages,
    // and ChatGPT's sign-in and web hosts.
    openAIAPI,
    openAIPlatform,
    openAIAccounts,
    chatgptWeb,
    anthropicAPI,
    anthropicConsole,
    geminiAPI,
    googleAIStudio,
    perplexityAPI,
    perplexityWeb,
    xaiAPI,
    xaiConsole,
    mistralAPI,
    mistralConsole,
    // The web hosts links into the apps are opened on; a "Sites" kind is the
    // domain under which any subdomain is one of the service's sites.
    googleWeb,
    gmailWeb,
    googleCalendarWeb,
    googleMeetWeb,
    googleTasksWeb,
    googleDocsWeb,
    googleDriveWeb,
    outlookConsumerWeb,
    outlookWorkWeb,
    outlookWorkLegacyWeb,
    atlassianSites,
    jiraSites,
    notionWebBare,
    notionAppNew,
    notionSites,
    oneDriveWeb,
    oneDriveShort,
    sharePointSites,
    wikipediaSites,
    appleMapsWeb,
    naverMapWeb,
    kakaoMapWeb,
};

namespace ServiceHosts {
std::string_view host(HostKind kind);
// "https://" + the kind's host + path.
std::string url(HostKind kind, std::string_view path);
// The entry that matches any site under a "Sites" kind's domain (never the
// bare domain itself).
std::string sites(HostKind kind);
// The domain every Google OAuth client id ends in, after a dot.
inline constexpr std::string_view googleClientSuffix = "apps.googleusercontent.com";
}  // namespace ServiceHosts

}  // namespace velmoran
