#pragma once
// One outside service's OAuth 2.0 setup, read by every sign-in, token and
// network operation. A plain value: built once from configuration, copied
// with a registered client's endpoints where the sign-in needs that.
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "VelmoranKit/Apps/Secret.hpp"

namespace velmoran {

class ConnectionNet;
class MCPClient;
struct Patience;

struct OAuthProvider {
    struct Who {
        std::string subject;
        std::string email;
        std::string place;
        friend bool operator==(const Who&, const Who&) = default;
    };
    struct IdToken {
        std::vector<std::string> issuers;
    };
    struct LookUp {
        std::function<Who(const Secret& token, const ConnectionNet& net, const Patience& patience, std::stop_token stop)>
            look;
        // A service reached over MCP: the same look-up over a client of its
        // server, which keeps the session and the listed tools for the account.
        std::function<Who(const Secret& token, MCPClient& client, const Patience& patience, std::stop_token stop)> at{};
    };
    using Identity = std::variant<IdToken, LookUp>;

    struct Brand {
        std::string host;
        std::map<std::string, std::string> fields() const;
        friend bool operator==(const Brand&, const Brand&) = default;
    };

    std::string id;
    std::string name;
    std::string clientID;
    std::string authorize;
    std::string token;
    std::optional<std::string> revoke;
    std::string redirect;
    std::vector<std::string> always;
    std::string scopeSeparator = " ";
    std::map<std::string, std::string> extras;
    Identity identity = IdToken{};
    std::set<std::string> hosts;
    bool tellsScopes = false;
    std::optional<std::string> manage;
    std::optional<std::string> caughtURL;  // the provider's `caught` field
    std::optional<std::string> registration;  // the provider's `register` field (a C++ keyword)
    std::string loopbackHost = "127.0.0.1";
    std::optional<std::string> resource;
    std::optional<std::string> issuer;
    std::optional<std::string> metadata;
    std::set<std::string> pageHosts;
    std::map<std::string, std::set<std::string>> holds;
    std::string scopePrefix;
    std::optional<std::string> device;
    std::string scopeName = "scope";
    // Rewrites a token endpoint's decoded answer before it is read.
    std::function<nlohmann::json(const nlohmann::json&)> plain;
    std::optional<Brand> brand;
    std::optional<std::string> ownBack;
    std::optional<std::string> document;

    bool isSetUp() const { return !clientID.empty() || registration.has_value(); }
    // The scopes an account holds from those the token endpoint reported.
    std::set<std::string> granted(const std::set<std::string>& reported) const;
    // The in-app return address for a name: "app.velmoran.signin:/" + name.
    static std::string caught(const std::string& name);

    // The services' setups (Providers.cpp). Each never fails: a client id of
    // the wrong form is stored empty.
    static OAuthProvider google(const std::string& clientID, bool meet);
    static OAuthProvider microsoft(const std::string& clientID, const std::string& bundle);
    static OAuthProvider linear(const std::string& host, const std::string& brand);
    static OAuthProvider notion(const std::string& host, const std::string& brand);
    static OAuthProvider atlassian(const std::string& brand);
    static OAuthProvider todoist(const std::string& host, const std::string& brand);
    static OAuthProvider github(const std::string& clientID);
    static OAuthProvider slack(const std::string& clientID);
    static OAuthProvider calendly(const std::string& clientID, const std::string& back, const std::string& host);
    // The ChatGPT plan's sign-in; without a redirect host it returns to the
    // app's own address.
    static OAuthProvider chatgpt(const std::string& clientID, const std::string& redirectHost);
};

namespace OpenAIScope {
// Direct use of the plan's tokens: asked for at sign-in and named by every
// token request for a question or the model list.
inline constexpr std::string_view use = "chatgpt.tokens.use.direct";
}  // namespace OpenAIScope

}  // namespace velmoran
