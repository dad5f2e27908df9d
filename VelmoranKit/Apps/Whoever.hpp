#pragma once
// Who a fresh access token belongs to, for services without an ID token:
// one GET to a REST service, or an identity tool of an MCP server.
#include <map>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

#include "VelmoranKit/Apps/ConnectionNet.hpp"
#include "VelmoranKit/Apps/JSON.hpp"
#include "VelmoranKit/Apps/OAuthProvider.hpp"
#include "VelmoranKit/Apps/Secret.hpp"

namespace velmoran {
class MCPClient;
}

namespace velmoran::Whoever {

// One authenticated GET; the answer as JSON. Throws SignInError (blocked for
// 403, failed for any other status but 200 or a body that is no JSON), or
// what the HTTP layer throws.
JSON get(const std::string& url, const Secret& token, const ConnectionNet& net, const std::set<std::string>& hosts,
         const Patience& patience, const std::map<std::string, std::string>& headers = {}, std::stop_token stop = {});
// A member found by the first of the keys, at the top or one level down.
std::optional<JSON> find(const std::vector<std::string>& keys, const JSON& value);

// The look-ups the providers carry.
OAuthProvider::Who todoist(const Secret& token, const ConnectionNet& net, const Patience& patience,
                           std::stop_token stop);
OAuthProvider::Who github(const Secret& token, const ConnectionNet& net, const Patience& patience, std::stop_token stop);
OAuthProvider::Who slack(const Secret& token, const ConnectionNet& net, const Patience& patience, std::stop_token stop);
OAuthProvider::Who calendly(const Secret& token, const ConnectionNet& net, const Patience& patience,
                            std::stop_token stop);
OAuthProvider::Who linear(const Secret& token, const ConnectionNet& net, const Patience& patience, std::stop_token stop);
OAuthProvider::Who notion(const Secret& token, const ConnectionNet& net, const Patience& patience, std::stop_token stop);
OAuthProvider::Who atlassian(const Secret& token, const ConnectionNet& net, const Patience& patience,
                             std::stop_token stop);

// The same look-ups over a client of the service's MCP server: one session
// serves all their calls, and it (with the tools the look-up listed) stays
// with the client, kept by the token, for the account the token turns out to
// be (MCPClient::adopt); a failed look-up leaves nothing behind.
OAuthProvider::Who linearAt(const Secret& token, MCPClient& client, const Patience& patience, std::stop_token stop);
OAuthProvider::Who notionAt(const Secret& token, MCPClient& client, const Patience& patience, std::stop_token stop);
OAuthProvider::Who atlassianAt(const Secret& token, MCPClient& client, const Patience& patience,
                               std::stop_token stop);

// The readings of the MCP identity tools' results, for the look-ups above.
std::optional<OAuthProvider::Who> linearWho(const std::optional<JSON>& json, const std::string& text);
std::optional<OAuthProvider::Who> notionWho(const std::optional<JSON>& json);

}  // namespace velmoran::Whoever
