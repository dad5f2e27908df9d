// The MCP client against the official MCP TypeScript SDK's server (node,
// https with the test certificate): the fall-back from the stateless era to
// the handshake, two tools with JSON and event-stream answers, and a
// session the server dropped, renewed.

#include <chrono>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "VelmoranKit/Apps/ConnectionError.hpp"
#include "VelmoranKit/Apps/MCPClient.hpp"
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

}  // namespace
}  // namespace velmoran
