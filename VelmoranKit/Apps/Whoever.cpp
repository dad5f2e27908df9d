#include "VelmoranKit/Apps/Whoever.hpp"

#include "VelmoranKit/Apps/AppServers.hpp"
#include "VelmoranKit/Apps/ConnectionError.hpp"
#include "VelmoranKit/Apps/MCPClient.hpp"
#include "VelmoranKit/Apps/ServiceHosts.hpp"
#include "VelmoranKit/Apps/URLText.hpp"
#include "VelmoranKit/Text/Find.hpp"

namespace velmoran::Whoever {

namespace {

const Find::Pattern emailInText(R"([A-Za-z0-9._%+-]{1,64}@[A-Za-z0-9.-]{1,100}\.[A-Za-z]{2,24})", true);

constexpr std::size_t answerCap = 262'144;

std::optional<std::string> textOf(const std::optional<JSON>& value, std::string_view key) {
    if (!value) return std::nullopt;
    auto member = (*value)[key];
    return member ? member->text() : std::nullopt;
}

std::set<std::string> only(HostKind kind) { return {std::string(ServiceHosts::host(kind))}; }

// A look-up over an MCP client, its failures as a sign-in's. It starts
// afresh, and what it kept goes when it fails; what other tokens' look-ups
// on the same client keep is theirs.
template <class Body>
OAuthProvider::Who looking(MCPClient& client, const Secret& token, Body&& body) {
    client.forgetBare(token);
    struct Kept {
        MCPClient& client;
        const Secret& token;
        bool found = false;
        ~Kept() {
            if (!found) client.forgetBare(token);
        }
    } kept{client, token};
    try {
        auto who = body();
        kept.found = true;
        return who;
    } catch (const ConnectionError& error) {
        if (error.value == ConnectionError::refused) throw SignInError(SignInError::blocked);
        if (error.value == ConnectionError::unreachable) throw SignInError(SignInError::offline);
        throw;
    } catch (const MCPProblem& problem) {
        if (problem.value == MCPProblem::refused) throw SignInError(SignInError::blocked);
        throw;
    }
}

// One identity tool, on the look-up's line.
MCPResult identityTool(MCPClient& client, const std::string& tool, const Secret& token, const Patience& patience,
                       std::stop_token stop, const JSON::Object& arguments = {}) {
    return client.call(tool, token, patience, stop, arguments, true);
}

// A look-up through a client and keeper of its own that nothing outlives.
OAuthProvider::Who ownClient(const OAuthProvider& provider, const MCPServer& server, const ConnectionNet& net,
                             const std::function<OAuthProvider::Who(MCPClient&)>& body) {
    auto keeper = std::make_shared<TokenKeeper>(provider, std::make_shared<MemoryStore>(), net);
    MCPClient client(server, keeper);
    return body(client);
}

}  // namespace

JSON get(const std::string& url, const Secret& token, const ConnectionNet& net, const std::set<std::string>& hosts,
         const Patience& patience, const std::map<std::string, std::string>& headers, std::stop_token stop) {
    platform::Http::Request request;
    request.url = url;
    request.timeout = std::chrono::seconds(60);
    request.headers.emplace_back("Authorization", "Bearer " + token.value);
    for (const auto& [name, value] : headers) request.headers.emplace_back(name, value);
    auto answer = net.read(request, hosts, patience, answerCap, {}, stop);
    if (answer.status == 403) throw SignInError(SignInError::blocked);
    if (answer.status != 200) throw SignInError(SignInError::failed);
    auto json = JSON::read(answer.body);
    if (!json) throw SignInError(SignInError::failed);
    return *json;
}

std::optional<JSON> find(const std::vector<std::string>& keys, const JSON& value) {
    const auto* object = value.asObject();
    if (!object) return std::nullopt;
    for (const auto& key : keys) {
        if (auto member = value[key]) return member;
    }
    for (const auto& [name, member] : *object) {
        if (!member.asObject()) continue;
        for (const auto& key : keys) {
            if (auto inner = member[key]) return inner;
        }
    }
    return std::nullopt;
}

OAuthProvider::Who todoist(const Secret& token, const ConnectionNet& net, const Patience& patience,
                           std::stop_token stop) {
    auto json = get(ServiceHosts::url(HostKind::todoistAPI, "/api/v1/user"), token, net, only(HostKind::todoistAPI),
                    patience, {}, stop);
    auto id = textOf(json, "id");
    if (!id) throw SignInError(SignInError::failed);
    auto shown = json.first({"email", "full_name"});
    return {*id, shown && shown->text() ? *shown->text() : "", ""};
}

OAuthProvider::Who github(const Secret& token, const ConnectionNet& net, const Patience& patience, std::stop_token stop) {
    auto json = get(ServiceHosts::url(HostKind::githubAPI, "/user"), token, net, only(HostKind::githubAPI), patience,
                    GitHubApp::headers(), stop);
    auto id = textOf(json, "id");
    if (!id) throw SignInError(SignInError::failed);
    return {*id, textOf(json, "login").value_or(""), ""};
}

OAuthProvider::Who slack(const Secret& token, const ConnectionNet& net, const Patience& patience, std::stop_token stop) {
    auto json = get(ServiceHosts::url(HostKind::slack, "/api/auth.test"), token, net, only(HostKind::slack), patience,
                    {}, stop);
    auto ok = json["ok"];
    auto user = textOf(json, "user_id");
    auto team = textOf(json, "team_id");
    if (!ok || !ok->isTrue() || !user || !team) throw SignInError(SignInError::failed);
    return {*user + "@" + *team, textOf(json, "user").value_or(""), textOf(json, "team").value_or("")};
}

OAuthProvider::Who calendly(const Secret& token, const ConnectionNet& net, const Patience& patience,
                            std::stop_token stop) {
    auto json = get(ServiceHosts::url(HostKind::calendlyAPI, "/users/me"), token, net, only(HostKind::calendlyAPI),
                    patience, {}, stop);
    auto resource = json["resource"];
    auto uri = textOf(resource, "uri");
    if (!uri) throw SignInError(SignInError::failed);
    return {*uri, textOf(resource, "email").value_or(textOf(resource, "name").value_or("")), ""};
}

std::optional<OAuthProvider::Who> linearWho(const std::optional<JSON>& json, const std::string& text) {
    std::optional<JSON> user, organisation;
    if (json) {
        user = find({"user", "viewer", "me"}, *json);
        if (!user) user = json;
        organisation = find({"workspace", "organization"}, *json);
    }
    auto email = textOf(user, "email");
    if (!email) {
        if (auto match = Find::first(emailInText, text); match && !match->empty() && (*match)[0]) email = *(*match)[0];
    }
    auto userPart = textOf(user, "id");
    if (!userPart) userPart = email;
    if (!userPart) return std::nullopt;
    return OAuthProvider::Who{*userPart + "@" + textOf(organisation, "id").value_or("linear"), email.value_or(""),
                              textOf(organisation, "name").value_or("")};
}

std::optional<OAuthProvider::Who> notionWho(const std::optional<JSON>& json) {
    if (!json || !json->asObject()) return std::nullopt;
    auto user = (*json)["user"];
    auto workspace = (*json)["workspace"];
    auto userId = textOf(user, "id");
    auto workspaceId = textOf(workspace, "id");
    if (!userId || !workspaceId) return std::nullopt;
    auto email = textOf(user, "email");
    if (!email) email = textOf(user, "name");
    return OAuthProvider::Who{*userId + "@" + *workspaceId, email.value_or(""),
                              textOf(workspace, "name").value_or("")};
}

OAuthProvider::Who linearAt(const Secret& token, MCPClient& client, const Patience& patience, std::stop_token stop) {
    return looking(client, token, [&] {
        // Which of its identity tools the server has, from its list: "whoami",
        // or "get_user", which tells who "me" is.
        const auto tools = client.look(token, patience, stop);
        MCPResult result;
        if (tools.contains("whoami")) {
            result = identityTool(client, "whoami", token, patience, stop);
        } else if (tools.contains("get_user")) {
            result = identityTool(client, "get_user", token, patience, stop, {{"query", JSON::string("me")}});
        } else {
            throw SignInError::lacking("whoami");
        }
        auto who = linearWho(result.json ? result.json : std::nullopt, result.text);
        if (!who) throw SignInError(SignInError::failed);
        return *who;
    });
}

OAuthProvider::Who notionAt(const Secret& token, MCPClient& client, const Patience& patience, std::stop_token stop) {
    return looking(client, token, [&] {
        auto who = notionWho(identityTool(client, "notion-get-self", token, patience, stop).json);
        if (!who) throw SignInError(SignInError::failed);
        return *who;
    });
}

OAuthProvider::Who atlassianAt(const Secret& token, MCPClient& client, const Patience& patience,
                               std::stop_token stop) {
    return looking(client, token, [&]() -> OAuthProvider::Who {
        auto info = identityTool(client, "atlassianUserInfo", token, patience, stop);
        if (!info.json) throw SignInError(SignInError::failed);
        auto accountId = info.json->first({"account_id", "accountId"});
        if (!accountId || !accountId->text()) throw SignInError(SignInError::failed);
        auto shown = info.json->first({"email", "emailAddress", "name", "displayName"});
        std::string email = shown && shown->text() ? *shown->text() : "";

        auto sites = identityTool(client, "getAccessibleAtlassianResources", token, patience, stop);
        if (!sites.json) throw SignInError(SignInError::failed);
        std::optional<JSON> list =
            sites.json->asList() ? sites.json : sites.json->first({"resources", "values", "results"});
        if (!list || !list->asList() || list->asList()->empty()) throw SignInError(SignInError::failed);
        const JSON& site = list->asList()->front();
        auto siteId = site["id"] ? site["id"]->text() : std::nullopt;
        if (!siteId) throw SignInError(SignInError::failed);
        std::string place;
        if (auto link = site["url"] ? site["url"]->asString() : nullptr) {
            if (auto parts = URLParts::parse(*link); parts && parts->host) place = *parts->host;
        }
        return {*accountId->text() + "@" + *siteId, email, place};
    });
}

OAuthProvider::Who linear(const Secret& token, const ConnectionNet& net, const Patience& patience, std::stop_token stop) {
    return ownClient(OAuthProvider::linear("", ""), LinearApp::server(), net,
                     [&](MCPClient& client) { return linearAt(token, client, patience, stop); });
}

OAuthProvider::Who notion(const Secret& token, const ConnectionNet& net, const Patience& patience, std::stop_token stop) {
    return ownClient(OAuthProvider::notion("", ""), NotionApp::server(), net,
                     [&](MCPClient& client) { return notionAt(token, client, patience, stop); });
}

OAuthProvider::Who atlassian(const Secret& token, const ConnectionNet& net, const Patience& patience,
                             std::stop_token stop) {
    return ownClient(OAuthProvider::atlassian(""), JiraApp::server(), net,
                     [&](MCPClient& client) { return atlassianAt(token, client, patience, stop); });
}

}  // namespace velmoran::Whoever
