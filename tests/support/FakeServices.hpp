#pragma once
// Stand-ins for the outside services of sign-in and MCP, on local TLS and
// reached under the services' own host names: one test server answers for
// every host (the HTTP layer's loopback map sends them all to its port).
#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string_view>
#include <string>
#include <vector>

#include "Platform/Foundation/Json.hpp"

#include "Platform/Network/Http.hpp"
#include "VelmoranKit/Apps/ConnectionNet.hpp"
#include "VelmoranKit/Apps/Connections.hpp"
#include "VelmoranKit/Apps/MCPRecords.hpp"
#include "tests/support/TlsServer.hpp"

namespace velmoran::testing {

// A leaf for every host of the services' table (and mcp.test), made once.
const TlsCertificates& serviceCertificates();
std::vector<std::string> serviceHostNames();
ConnectionNet netToServices(int port);
// A session as a browser would have it: every service host on the port.
platform::Http::Configuration browserSettings(int port);
// Follows `url` as a browser would, up to three redirects, stopping at the
// first address that is not the web's (the app's own redirect): that address,
// or "no redirect from <url>".
std::string browse(int port, const std::string& url);

// What a call ended in: "ok", or the failure's type and case
// ("ConnectionError.broken", "MCPProblem.gone", "SignInError.notOurs", ...).
std::string outcome(const std::function<void()>& call);

// An MCP server written for the tests, at POST /mcp (or another path).
class FakeMCP {
public:
    struct Seen {
        std::string method;  // the JSON-RPC method
        std::map<std::string, std::string> headers;  // lower-cased names
        nlohmann::json body;
    };
    struct Forced {
        int status = 200;
        std::string body;
        std::string type = "application/json";
        std::string method;  // only for requests of this method; any when empty
    };

    FakeMCP(LocalServer& server, const std::string& path = "/mcp");
    ~FakeMCP();

    // The tools a server lists, built from what the client expects of them.
    static nlohmann::json toolsOf(const MCPServer& server);
    // A tool result carrying the content as text and as structured content.
    static nlohmann::json structured(const nlohmann::json& content);

    // Which requests are taken: stateless ones with "_meta", sessions, or both.
    bool modern = true;
    bool handshake = true;
    // Answers as event streams (with a server notification first).
    bool streams = false;
    // Event streams stay open after their answer.
    bool keepOpen = false;
    // tools/call and tools/list never answer on their stream.
    bool silent = false;
    std::string version = "2025-11-25";
    std::string sessionId;  // empty: "s-N"; "-" for none
    std::set<std::string> tokens{"good"};
    std::size_t pageSize = 100;
    nlohmann::json tools = nlohmann::json::array();
    // tools/call by name: a "result" or an "error" object.
    std::map<std::string, nlohmann::json> results;
    // Whose each token is. When set, the server keys its sessions by user, as
    // a server that guards against session hijacking does: a session opened
    // with one user's token is not found (404) when another user's token
    // comes with it. A token not named is a user of its own.
    std::map<std::string, std::string> users;
    // One user's own tool list and tool results, in place of the ones above.
    std::map<std::string, nlohmann::json> toolsFor;
    std::map<std::string, std::map<std::string, nlohmann::json>> resultsFor;
    // Told of each request as it comes, before it is answered (and with the
    // server's lock free): a test may hold a request here.
    std::function<void(const Seen&)> arriving;

    // The next request (of `method`, when given) is answered so.
    void force(int status, std::string body = "", std::string method = "", std::string type = "application/json");
    void dropSessions();
    std::vector<Seen> seen() const;
    void clearSeen();
    std::mutex& lock() { return lock_; }

private:
    void handle(const httplib::Request& request, httplib::Response& response);

    mutable std::mutex lock_;
    std::deque<Forced> forced_;
    // Each session and the user who opened it.
    std::map<std::string, std::string> sessions_;
    std::vector<Seen> seen_;
    int sessionCount_ = 0;
    std::shared_ptr<std::atomic<bool>> closing_ = std::make_shared<std::atomic<bool>>(false);
};

// Authorization, token, revocation and registration for every service host
// (Google's, Linear's registering MCP server's, GitHub's device codes), on
// one local TLS server.
class SignInServices {
public:
    static constexpr std::string_view googleClient = "1234-abc9.apps.googleusercontent.com";
    using Routes = std::function<void(httplib::Server&)>;

    // `mcp` serves "/mcp" in place of the fake MCP server (which answers
    // Linear's identity look-up).
    explicit SignInServices(Routes mcp = {});

    // Follows the authorize URL, and the loopback when the redirect goes there.
    std::string browse(const std::string& url) { return testing::browse(server.port(), url); }
    // Signs in to Linear through the hub, the browser and the loopback.
    SignedIn finishLinear(Connections& hub, Connections::Another another = {});

    LocalServer server;
    std::unique_ptr<FakeMCP> mcp;
    std::mutex lock;
    int codes = 0;
    std::map<std::string, std::string> nonces;
    std::string subject = "g-user";
    std::string scope;
    std::atomic<int> revokes{0};
    int registrations = 0;
    int registerStatus = 201;
};

}  // namespace velmoran::testing
