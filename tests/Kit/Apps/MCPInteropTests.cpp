// The MCP client against the official MCP TypeScript SDK's server (node,
// https with the test certificate): the fall-back from the stateless era to
// the handshake, two tools with JSON and event-stream answers, a session the
// server dropped, renewed, and a sign-in whose account calls its tools at once.
#include <openssl/pem.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "VelmoranKit/Apps/ConnectionError.hpp"
#include "VelmoranKit/Apps/Connections.hpp"
#include "VelmoranKit/Apps/MCPClient.hpp"
#include "VelmoranKit/Apps/MCPSource.hpp"
#include "tests/support/AccountsFixture.hpp"
#include "tests/support/FakeServices.hpp"

extern char** environ;

namespace velmoran {
namespace {

namespace fs = std::filesystem;

const fs::path peer = fs::path(VELMORAN_SOURCE_DIR) / "tests/peers/mcp";

bool hasNode() { return std::system("command -v node >/dev/null 2>&1") == 0; }

// The SDK's server as a child process, on a port of its choosing.
class PeerServer {
public:
    PeerServer() {
        directory_ = fs::temp_directory_path() / ("velmoran-peer-" + std::to_string(::getpid()));
        fs::create_directories(directory_);
        const auto& certificates = testing::serviceCertificates();
        writePEM(directory_ / "cert.pem", [&](BIO* out) { return PEM_write_bio_X509(out, certificates.leaf()); });
        writePEM(directory_ / "key.pem", [&](BIO* out) {
            return PEM_write_bio_PrivateKey(out, certificates.leafKey(), nullptr, nullptr, 0, nullptr, nullptr);
        });
        int pipe[2];
        if (::pipe(pipe) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipe[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, pipe[0]);
        std::string script = (peer / "server.mjs").string(), cert = (directory_ / "cert.pem").string(),
                    key = (directory_ / "key.pem").string();
        char node[] = "node";
        char* argv[] = {node, script.data(), cert.data(), key.data(), nullptr};
        if (posix_spawnp(&pid_, "node", &actions, nullptr, argv, environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipe[1]);
        std::string line;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (pid_ > 0 && line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
            pollfd p{pipe[0], POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) continue;
            char c[256];
            auto n = ::read(pipe[0], c, sizeof c);
            if (n <= 0) break;
            line.append(c, static_cast<std::size_t>(n));
        }
        out_ = pipe[0];
        if (line.starts_with("port ")) port_ = std::atoi(line.c_str() + 5);
    }
    ~PeerServer() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0) ::close(out_);
        std::error_code ignored;
        fs::remove_all(directory_, ignored);
    }
    int port() const { return port_; }

private:
    template <class Write>
    static void writePEM(const fs::path& path, Write write) {
        BIO* out = BIO_new_file(path.c_str(), "w");
        if (out) {
            write(out);
            BIO_free(out);
        }
    }
    fs::path directory_;
    pid_t pid_ = -1;
    int out_ = -1;
    int port_ = 0;
};

TEST(MCPInterop, theSDKServer) {
    if (!hasNode()) GTEST_SKIP() << "node is not installed: the MCP SDK peer cannot run (scripts/setup installs it)";
    ASSERT_TRUE(fs::exists(peer / "node_modules/@modelcontextprotocol/sdk"))
        << "the MCP SDK peer is not installed: run scripts/setup";
    PeerServer server;
    ASSERT_GT(server.port(), 0) << "the SDK's server did not start";

    auto provider = testing::acmeProvider();
    provider.hosts = {"mcp.test"};
    auto store = std::make_shared<MemoryStore>();
    auto keeper = std::make_shared<TokenKeeper>(provider, store, testing::netToServices(server.port()));
    auto now = platform::Date::now();
    auto record = testing::recordOf("u1", "good", now, now.adding(3600));
    testing::store(keeper->book(), record);
    auto account = record.account();

    for (std::string kind : {"json", "sse"}) {
        SCOPED_TRACE(kind);
        MCPServer description{"https://mcp.test/" + kind + "/mcp", {}, MCPServer::Era::modern};
        description.tools["echo"] = MCPServer::Use{{{"text", "string"}}, {}, false, {}};
        description.tools["add"] = MCPServer::Use{{{"a", "number"}, {"b", "number"}}, {}, false, {}};
        MCPClient client(description, keeper);
        ASSERT_EQ(testing::outcome([&] { client.check(account, Patience::app()); }), "ok");
        ASSERT_TRUE(client.line(account.id()));
        EXPECT_EQ(client.line(account.id())->era, MCPServer::Era::handshake);  // fell back
        EXPECT_TRUE(client.line(account.id())->session);
        EXPECT_TRUE(client.has("echo", {"text"}, account));
        EXPECT_TRUE(client.has("add", {"a", "b"}, account));

        MCPResult echoed, added;
        ASSERT_EQ(testing::outcome([&] {
                      echoed = client.call("echo", JSON::Object{{"text", JSON::string("hi")}}, account, Patience::app());
                  }),
                  "ok");
        EXPECT_EQ(echoed.text, "echo: hi");
        ASSERT_EQ(testing::outcome([&] {
                      added = client.call("add", JSON::Object{{"a", JSON::number(2)}, {"b", JSON::number(3)}}, account,
                                          Patience::app());
                  }),
                  "ok");
        EXPECT_EQ(added.json, JSON::read(R"({"sum":5})"));

        auto session = client.line(account.id())->session;
        platform::Http::Session browser(testing::browserSettings(server.port()));
        EXPECT_EQ(browser.send(platform::Http::Request{"https://mcp.test/drop", "GET", {}, "", std::nullopt}, {}).status,
                  200);
        ASSERT_EQ(testing::outcome([&] {
                      echoed = client.call("echo", JSON::Object{{"text", JSON::string("again")}}, account,
                                           Patience::app());
                  }),
                  "ok");
        EXPECT_EQ(echoed.text, "echo: again");
        EXPECT_NE(client.line(account.id())->session, session);  // renewed
    }
}

// A sign-in through the hub to an app served over MCP, then at once a tool
// call: the sign-in fitted the server's tools to the new account. The fake
// sign-in services stand for Linear's authorization server and hand its MCP
// endpoint on to the SDK's server.
TEST(MCPInterop, aSignedInAccountCallsItsToolsAtOnce) {
    if (!hasNode()) GTEST_SKIP() << "node is not installed: the MCP SDK peer cannot run (scripts/setup installs it)";
    ASSERT_TRUE(fs::exists(peer / "node_modules/@modelcontextprotocol/sdk"))
        << "the MCP SDK peer is not installed: run scripts/setup";
    PeerServer server;
    ASSERT_GT(server.port(), 0) << "the SDK's server did not start";

    const int port = server.port();
    testing::SignInServices services([port](httplib::Server& routes) {
        routes.Post("/mcp", [port](const httplib::Request& request, httplib::Response& response) {
            platform::Http::Session session(testing::browserSettings(port));
            platform::Http::Request forward{"https://mcp.test/json/mcp", "POST", {}, request.body, std::nullopt};
            for (const auto& [name, value] : request.headers) {
                std::string lower = name;
                for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                if (lower == "accept" || lower == "content-type" || lower == "authorization" || lower.starts_with("mcp-")) {
                    forward.headers.emplace_back(name, value);
                }
            }
            std::string body;
            platform::Http::Handlers handlers;
            handlers.data = [&body](std::string_view chunk) {
                body.append(chunk);
                return true;
            };
            const auto head = session.send(forward, handlers);
            response.status = head.status;
            for (const auto& [name, value] : head.headers) {
                if (name.starts_with("mcp-")) response.set_header(name, value);
            }
            response.set_content(body, head.mimeType.empty() ? "application/json" : head.mimeType);
        });
    });
    auto hub = std::make_shared<Connections>(
        Connections::Config(std::map<std::string, std::string>{{"VLConnectors", "linear"}, {"VLBrandHost", "brand.example"}}),
        std::make_shared<MemoryStore>(), testing::netToServices(services.server.port()));

    SignedIn signedIn;
    ASSERT_EQ(testing::outcome([&] { signedIn = services.finishLinear(*hub); }), "ok");
    EXPECT_EQ(signedIn.account.subject, "lin-user@org-1");
    EXPECT_FALSE(hub->trouble("linear").has_value());

    const auto linear = std::dynamic_pointer_cast<MCPSource>(hub->source("linear"));
    ASSERT_TRUE(linear);
    EXPECT_TRUE(linear->mcp()->has("whoami", {}, signedIn.account));
    MCPResult who;
    ASSERT_EQ(testing::outcome([&] { who = linear->mcp()->call("whoami", {}, signedIn.account, Patience::app()); }),
              "ok");
    EXPECT_EQ(who.json, JSON::read(R"({"viewer":{"id":"lin-user","email":"pat@linear.example"},)"
                                   R"("organization":{"id":"org-1","name":"Acme"}})"));
}

}  // namespace
}  // namespace velmoran
