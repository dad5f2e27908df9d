/*
 * Keeps every host name in a compile-time array placed by each HostKind's integer value, so a
 * look-up is a single array read. The static_assert checks that placement when the program is
 * built. url and sites only decorate what host returns, so all three give the same name for a
 * kind.
 */
#include "VelmoranKit/Apps/ServiceHosts.hpp"

#include <array>
#include <utility>

namespace velmoran::ServiceHosts {

namespace {

// Entry i must hold the kind whose value is i. The size, 64, must equal the enum's count. A new
// kind needs both an entry at its own position and a larger size here. With too few initializers,
// the trailing entries are value-initialized to kind 0 with an empty name, and the check below
// fails.
constexpr std::array<std::pair<HostKind, std::string_view>, 64> table{{
    {HostKind::googleAuthorization, "accounts.google.com"},
    {HostKind::googleToken, "oauth2.googleapis.com"},
    {HostKind::googleAPI, "www.googleapis.com"},
    {HostKind::gmailAPI, "gmail.googleapis.com"},
    {HostKind::gmailAuthentication, "mx.google.com"},
    {HostKind::googleTasksAPI, "tasks.googleapis.com"},
    {HostKind::googleMeetAPI, "meet.googleapis.com"},
    {HostKind::googleAccount, "myaccount.google.com"},
    {HostKind::microsoftIdentity, "login.microsoftonline.com"},
    {HostKind::microsoftGraph, "graph.microsoft.com"},
    {HostKind::microsoftConsent, "account.live.com"},
    {HostKind::linearMCP, "mcp.linear.app"},
    {HostKind::linearWeb, "linear.app"},
    {HostKind::notionMCP, "mcp.notion.com"},
    {HostKind::notionWeb, "www.notion.so"},
    {HostKind::notionApp, "www.notion.com"},
    {HostKind::atlassianMCP, "mcp.atlassian.com"},
    {HostKind::atlassianAuth, "auth.atlassian.com"},
    {HostKind::atlassianAccount, "id.atlassian.com"},
    {HostKind::todoistWeb, "todoist.com"},
    {HostKind::todoistAPI, "api.todoist.com"},
    {HostKind::todoistApp, "app.todoist.com"},
    {HostKind::githubWeb, "github.com"},
    {HostKind::githubAPI, "api.github.com"},
    {HostKind::slack, "slack.com"},
    {HostKind::calendlyAuth, "auth.calendly.com"},
    {HostKind::calendlyAPI, "api.calendly.com"},
    {HostKind::calendlyWeb, "calendly.com"},
    {HostKind::openAIAPI, "api.openai.com"},
    {HostKind::openAIPlatform, "platform.openai.com"},
    {HostKind::openAIAccounts, "auth.openai.com"},
    {HostKind::chatgptWeb, "chatgpt.com"},
    {HostKind::anthropicAPI, "api.anthropic.com"},
    {HostKind::anthropicConsole, "console.anthropic.com"},
    {HostKind::geminiAPI, "generativelanguage.googleapis.com"},
    {HostKind::googleAIStudio, "aistudio.google.com"},
    {HostKind::perplexityAPI, "api.perplexity.ai"},
    {HostKind::perplexityWeb, "www.perplexity.ai"},
    {HostKind::xaiAPI, "api.x.ai"},
    {HostKind::xaiConsole, "console.x.ai"},
    {HostKind::mistralAPI, "api.mistral.ai"},
    {HostKind::mistralConsole, "console.mistral.ai"},
    {HostKind::googleWeb, "www.google.com"},
    {HostKind::gmailWeb, "mail.google.com"},
    {HostKind::googleCalendarWeb, "calendar.google.com"},
    {HostKind::googleMeetWeb, "meet.google.com"},
    {HostKind::googleTasksWeb, "tasks.google.com"},
    {HostKind::googleDocsWeb, "docs.google.com"},
    {HostKind::googleDriveWeb, "drive.google.com"},
    {HostKind::outlookConsumerWeb, "outlook.live.com"},
    {HostKind::outlookWorkWeb, "outlook.office.com"},
    {HostKind::outlookWorkLegacyWeb, "outlook.office365.com"},
    {HostKind::atlassianSites, "atlassian.net"},
    {HostKind::jiraSites, "jira.com"},
    {HostKind::notionWebBare, "notion.so"},
    {HostKind::notionAppNew, "app.notion.com"},
    {HostKind::notionSites, "notion.site"},
    {HostKind::oneDriveWeb, "onedrive.live.com"},
    {HostKind::oneDriveShort, "1drv.ms"},
    {HostKind::sharePointSites, "sharepoint.com"},
    {HostKind::wikipediaSites, "wikipedia.org"},
    {HostKind::appleMapsWeb, "maps.apple.com"},
    {HostKind::naverMapWeb, "map.naver.com"},
    {HostKind::kakaoMapWeb, "map.kakao.com"},
}};

// Proves at build time that each entry sits at its kind's index. An entry out of order or a
// missing one therefore stops the build instead of returning another service's host.
static_assert([] {
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (static_cast<std::size_t>(table[i].first) != i) return false;
    }
    return true;
}());

}  // namespace

// The kind's integer value is the index; for example, slack, the 25th kind (value 24), reads
// "slack.com".
std::string_view host(HostKind kind) { return table[static_cast<std::size_t>(kind)].second; }

std::string url(HostKind kind, std::string_view path) {
    return "https://" + std::string(host(kind)) + std::string(path);
}

// A "*." wildcard before the domain; sharePointSites gives "*.sharepoint.com".
std::string sites(HostKind kind) { return "*." + std::string(host(kind)); }

}  // namespace velmoran::ServiceHosts
