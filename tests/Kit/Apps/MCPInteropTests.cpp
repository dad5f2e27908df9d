// The MCP client against the official MCP TypeScript SDK's server (node,
// https with the test certificate): the fall-back from the stateless era to
// the handshake, two tools with JSON and event-stream answers, a session the
// server dropped, renewed, and a sign-in whose account calls its tools at once.

#include <cctype>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "VelmoranKit/Apps/ConnectionError.hpp"
#include "VelmoranKit/Apps/Connections.hpp"
#include "VelmoranKit/Apps/MCPClient.hpp"
#include "VelmoranKit/Apps/MCPSource.hpp"
#include "tests/support/AccountsFixture.hpp"
#include "tests/support/FakeServices.hpp"
#include "tests/support/NodePeer.hpp"

namespace velmoran {
namespace {

TEST(MCPInterop, theSDKServer) {
    if (auto why = testing::NodePeer::missing("mcp", "@modelcontextprotocol/sdk")) GTEST_SKIP() << *why;
    testing::LeafFiles leaf(testing::serviceCertificates());
    testing::NodePeer server("mcp", "server.mjs", {leaf.certificate(), leaf.key()});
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
    if (auto why = testing::NodePeer::missing("mcp", "@modelcontextprotocol/sdk")) GTEST_SKIP() << *why;
    testing::LeafFiles leaf(testing::serviceCertificates());
    testing::NodePeer server("mcp", "server.mjs", {leaf.certificate(), leaf.key()});
    ASSERT_GT(server.port(), 0) << "the SDK's server did not start";

    const int port = server.port();
    // The messages the SDK's server is sent, by method.
    auto sent = std::make_shared<std::vector<std::string>>();
    auto sentLock = std::make_shared<std::mutex>();
    testing::SignInServices services([port, sent, sentLock](httplib::Server& routes) {
        routes.Post("/mcp", [port, sent, sentLock](const httplib::Request& request, httplib::Response& response) {
            if (const auto message = JSON::read(request.body); message && (*message)["method"]) {
                std::lock_guard guard(*sentLock);
                sent->push_back((*message)["method"]->text().value_or(""));
            }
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
    // One session served the sign-in's look-up and the account's call, and
    // the tools were listed once.
    std::lock_guard guard(*sentLock);
    EXPECT_EQ(*sent, (std::vector<std::string>{"initialize", "notifications/initialized", "tools/list", "tools/call",
                                               "tools/call"}));
}

}  // namespace
}  // namespace velmoran
