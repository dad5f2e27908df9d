// The services' OAuth setups. Every endpoint is a host kind of ServiceHosts
// and a path; nothing else in the kit names a service's host.
#include <vector>

#include "Platform/Foundation/Json.hpp"

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Apps/GoogleScope.hpp"
#include "VelmoranKit/Apps/OAuthProvider.hpp"
#include "VelmoranKit/Apps/ServiceHosts.hpp"
#include "VelmoranKit/Apps/Whoever.hpp"
#include "VelmoranKit/Text/Find.hpp"

namespace velmoran {

namespace {

using H = HostKind;

const Find::Pattern googleClientForm(R"(\A[0-9]+-[a-z0-9]+\.apps\.googleusercontent\.com\z)", true);
const Find::Pattern microsoftClientForm(
    R"(\A[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}\z)", true);
const Find::Pattern githubClientForm(R"(\AIv[0-9][A-Za-z0-9.]{10,40}\z)", true);
const Find::Pattern slackClientForm(R"(\A[0-9]{6,20}\.[0-9]{6,20}\z)", true);
const Find::Pattern calendlyClientForm(R"(\A[A-Za-z0-9_-]{16,128}\z)", true);
const Find::Pattern chatgptClientForm(R"(\A[A-Za-z0-9_.-]{6,160}\z)", true);

std::string checked(const std::string& id, const Find::Pattern& form) {
    return Find::has(form, id) ? id : std::string();
}

std::string host(H kind) { return std::string(ServiceHosts::host(kind)); }
std::string url(H kind, std::string_view path) { return ServiceHosts::url(kind, path); }

// Brand, own redirect page and client document of the registering services.
void brandAndBack(OAuthProvider& provider, const std::string& host, const std::string& brand, bool withBack) {
    if (!brand.empty()) provider.brand = OAuthProvider::Brand{brand};
    if (withBack && !host.empty()) {
        provider.ownBack = "https://" + host + "/oauth/" + provider.id;
        provider.document = "https://" + host + "/oauth/client.json";
    }
}

OAuthProvider registering(std::string id, std::string name, H mcp, std::string authorize, std::string token,
                          std::string registerPath) {
    OAuthProvider provider;
    provider.id = std::move(id);
    provider.name = std::move(name);
    provider.authorize = url(mcp, authorize);
    provider.token = url(mcp, token);
    provider.revoke = provider.token;
    provider.registration = url(mcp, registerPath);
    provider.redirect = "http://127.0.0.1/signed-in";
    provider.caughtURL = OAuthProvider::caught(provider.id);
    provider.hosts = {host(mcp)};
    provider.tellsScopes = true;
    provider.metadata = "https://" + host(mcp);
    return provider;
}

}  // namespace

OAuthProvider OAuthProvider::google(const std::string& clientID, bool meet) {
    OAuthProvider provider;
    provider.id = "google";
    provider.name = "Google";
    provider.clientID = checked(clientID, googleClientForm);
    provider.authorize = url(H::googleAuthorization, "/o/oauth2/v2/auth");
    provider.token = url(H::googleToken, "/token");
    provider.revoke = url(H::googleToken, "/revoke");
    // The reverse-DNS form of the client id: the suffix's labels reversed, then the id without it.
    std::string suffix(ServiceHosts::googleClientSuffix);
    std::vector<std::string> labels;
    for (std::size_t from = 0;;) {
        auto dot = suffix.find('.', from);
        labels.push_back(suffix.substr(from, dot - from));
        if (dot == std::string::npos) break;
        from = dot + 1;
    }
    std::string reversed;
    for (auto label = labels.rbegin(); label != labels.rend(); ++label) reversed += (reversed.empty() ? "" : ".") + *label;
    std::string bare = platform::replacedAll(provider.clientID, "." + suffix);
    bare = platform::replacedAll(bare, suffix);
    provider.redirect = reversed + "." + bare + ":/oauth2redirect";
    provider.always = {"openid", "email"};
    provider.identity = IdToken{{"https://" + host(H::googleAuthorization), host(H::googleAuthorization)}};
    provider.hosts = {host(H::googleToken), host(H::googleAPI), host(H::gmailAPI), host(H::googleTasksAPI)};
    if (meet) provider.hosts.insert(host(H::googleMeetAPI));
    provider.tellsScopes = true;
    provider.manage = url(H::googleAccount, "/connections");
    provider.holds = {{GoogleScope::eventsWrite, {GoogleScope::events}}};
    return provider;
}

OAuthProvider OAuthProvider::microsoft(const std::string& clientID, const std::string& bundle) {
    OAuthProvider provider;
    provider.id = "microsoft";
    provider.name = "Microsoft";
    provider.clientID = checked(clientID, microsoftClientForm);
    provider.authorize = url(H::microsoftIdentity, "/common/oauth2/v2.0/authorize");
    provider.token = url(H::microsoftIdentity, "/common/oauth2/v2.0/token");
    provider.redirect = "msauth." + bundle + "://auth";
    provider.always = {"openid", "email", "profile", "offline_access"};
    provider.identity = IdToken{{"https://" + host(H::microsoftIdentity) + "/{tid}/v2.0"}};
    provider.hosts = {host(H::microsoftIdentity), host(H::microsoftGraph)};
    provider.tellsScopes = true;
    provider.manage = url(H::microsoftConsent, "/consent/Manage");
    provider.scopePrefix = "https://" + host(H::microsoftGraph) + "/";
    provider.holds = {{"Calendars.ReadWrite", {"Calendars.Read"}}, {"Mail.ReadWrite", {"Mail.Read"}}};
    return provider;
}

OAuthProvider OAuthProvider::linear(const std::string& host, const std::string& brand) {
    auto provider = registering("linear", "Linear", H::linearMCP, "/authorize", "/token", "/register");
    provider.manage = url(H::linearWeb, "/settings/account/security");
    provider.identity = LookUp{Whoever::linear, Whoever::linearAt};
    provider.pageHosts = {velmoran::host(H::linearMCP), velmoran::host(H::linearWeb)};
    provider.resource = "https://" + velmoran::host(H::linearMCP) + "/mcp";
    provider.issuer = "https://" + velmoran::host(H::linearMCP);
    brandAndBack(provider, host, brand, true);
    return provider;
}

OAuthProvider OAuthProvider::notion(const std::string& host, const std::string& brand) {
    auto provider = registering("notion", "Notion", H::notionMCP, "/authorize", "/token", "/register");
    provider.manage = url(H::notionWeb, "/my-integrations");
    provider.identity = LookUp{Whoever::notion, Whoever::notionAt};
    provider.pageHosts = {velmoran::host(H::notionMCP), velmoran::host(H::notionWeb), velmoran::host(H::notionApp)};
    provider.resource = "https://" + velmoran::host(H::notionMCP) + "/mcp";
    provider.issuer = "https://" + velmoran::host(H::notionMCP);
    brandAndBack(provider, host, brand, true);
    return provider;
}

OAuthProvider OAuthProvider::atlassian(const std::string& brand) {
    auto provider = registering("atlassian", "Atlassian", H::atlassianMCP, "/v1/authorize", "/v1/token", "/v1/register");
    provider.manage = url(H::atlassianAccount, "/manage-profile/apps");
    provider.identity = LookUp{Whoever::atlassian, Whoever::atlassianAt};
    provider.pageHosts = {host(H::atlassianMCP), host(H::atlassianAuth), host(H::atlassianAccount)};
    brandAndBack(provider, "", brand, false);
    return provider;
}

OAuthProvider OAuthProvider::todoist(const std::string& host, const std::string& brand) {
    OAuthProvider provider;
    provider.id = "todoist";
    provider.name = "Todoist";
    provider.authorize = url(H::todoistWeb, "/oauth/authorize");
    provider.token = url(H::todoistWeb, "/oauth/access_token");
    // Todoist's revocation endpoint is on its API host, not the web host.
    provider.revoke = url(H::todoistAPI, "/api/v1/revoke");
    provider.registration = url(H::todoistWeb, "/oauth/register");
    provider.redirect = "http://localhost/signed-in";
    provider.caughtURL = caught("todoist");
    provider.loopbackHost = "localhost";
    provider.scopeSeparator = ",";
    provider.identity = LookUp{Whoever::todoist};
    provider.hosts = {velmoran::host(H::todoistWeb), velmoran::host(H::todoistAPI)};
    provider.pageHosts = {velmoran::host(H::todoistWeb), velmoran::host(H::todoistApp)};
    provider.tellsScopes = true;
    provider.manage = url(H::todoistApp, "/app/settings/integrations/installed");
    provider.metadata = "https://" + velmoran::host(H::todoistWeb);
    provider.holds = {{"data:read_write", {"data:read", "task:add"}}};
    brandAndBack(provider, host, brand, true);
    return provider;
}

OAuthProvider OAuthProvider::github(const std::string& clientID) {
    OAuthProvider provider;
    provider.id = "github";
    provider.name = "GitHub";
    provider.clientID = checked(clientID, githubClientForm);
    provider.authorize = url(H::githubWeb, "/login/device");
    provider.token = url(H::githubWeb, "/login/oauth/access_token");
    provider.device = url(H::githubWeb, "/login/device/code");
    provider.redirect = caught("github");
    provider.identity = LookUp{Whoever::github};
    provider.hosts = {host(H::githubWeb), host(H::githubAPI)};
    provider.pageHosts = {host(H::githubWeb)};
    provider.tellsScopes = false;
    provider.manage = url(H::githubWeb, "/settings/apps/authorizations");
    return provider;
}

OAuthProvider OAuthProvider::slack(const std::string& clientID) {
    OAuthProvider provider;
    provider.id = "slack";
    provider.name = "Slack";
    provider.clientID = checked(clientID, slackClientForm);
    provider.authorize = url(H::slack, "/oauth/v2/authorize");
    provider.token = url(H::slack, "/api/oauth.v2.access");
    provider.revoke = url(H::slack, "/api/auth.revoke");
    provider.redirect = "app.velmoran.signin://slack";
    provider.scopeSeparator = ",";
    provider.scopeName = "user_scope";
    provider.identity = LookUp{Whoever::slack};
    provider.hosts = {host(H::slack)};
    provider.pageHosts = {host(H::slack)};
    provider.tellsScopes = true;
    provider.manage = url(H::slack, "/apps/manage");
    // Only user-token scopes are asked for: lift the user's token to the top.
    provider.plain = [](const nlohmann::json& answer) {
        nlohmann::json out = answer;
        if (!out.is_object()) return out;
        if (auto user = out.find("authed_user"); user != out.end() && user->is_object()) {
            nlohmann::json lifted = *user;
            for (auto& [name, value] : lifted.items()) out[name] = value;
        }
        if (auto type = out.find("token_type"); type != out.end() && type->is_string()) {
            if (*type == "user" || *type == "bot") *type = "bearer";
        } else if (out.contains("access_token")) {
            out["token_type"] = "bearer";
        }
        if (auto ok = out.find("ok"); ok != out.end() && ok->is_boolean() && ok->get<bool>()) out.erase("error");
        return out;
    };
    return provider;
}

OAuthProvider OAuthProvider::calendly(const std::string& clientID, const std::string& back, const std::string& host) {
    OAuthProvider provider;
    provider.id = "calendly";
    provider.name = "Calendly";
    provider.clientID = checked(clientID, calendlyClientForm);
    provider.authorize = url(H::calendlyAuth, "/oauth/authorize");
    provider.token = url(H::calendlyAuth, "/oauth/token");
    provider.revoke = url(H::calendlyAuth, "/oauth/revoke");
    provider.redirect = back == "host" && !host.empty() ? "https://" + host + "/oauth/calendly"
                                                        : "app.velmoran.signin://calendly";
    provider.identity = LookUp{Whoever::calendly};
    provider.hosts = {velmoran::host(H::calendlyAuth), velmoran::host(H::calendlyAPI)};
    provider.pageHosts = {velmoran::host(H::calendlyAuth), velmoran::host(H::calendlyWeb)};
    provider.holds = {{"default", {"users:read", "event_types:read", "scheduled_events:read"}}};
    return provider;
}

OAuthProvider OAuthProvider::chatgpt(const std::string& clientID, const std::string& redirectHost) {
    OAuthProvider provider;
    provider.id = "openai";
    provider.name = "ChatGPT";
    provider.clientID = checked(clientID, chatgptClientForm);
    provider.authorize = url(H::openAIAccounts, "/api/accounts/authorize");
    provider.token = url(H::openAIAccounts, "/api/accounts/oauth/token");
    provider.revoke = url(H::openAIAccounts, "/api/accounts/oauth/revoke");
    provider.redirect = redirectHost.empty() ? caught("chatgpt") : "https://" + redirectHost + "/oauth/chatgpt";
    provider.always = {"openid", "profile", "email", "offline_access"};
    provider.scopeSeparator = " ";
    provider.identity = IdToken{{url(H::openAIAccounts, "")}};
    provider.hosts = {host(H::openAIAccounts), host(H::openAIAPI)};
    provider.tellsScopes = true;
    provider.manage = url(H::chatgptWeb, "/#settings/Security");
    provider.loopbackHost = "127.0.0.1";
    provider.resource = url(H::openAIAPI, "/v1");
    provider.scopeName = "scope";
    return provider;
}

}  // namespace velmoran
