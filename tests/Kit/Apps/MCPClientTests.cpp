// The MCP client against an MCP server written for the tests, on local TLS.
#include <chrono>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "VelmoranKit/Apps/ConnectionError.hpp"
#include "VelmoranKit/Apps/MCPClient.hpp"
#include "tests/support/AccountsFixture.hpp"
#include "tests/support/FakeServices.hpp"

namespace velmoran {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using testing::FakeMCP;
using testing::outcome;

class MCPClientTest : public ::testing::Test {
protected:
    MCPClientTest() : server(&testing::serviceCertificates()), fake(server) {
        server.routes().Post("/token", [this](const httplib::Request&, httplib::Response& response) {
            ++refreshes;
            response.set_content(R"({"access_token":"fresh","token_type":"Bearer","expires_in":3600})",
                                 "application/json");
        });
        server.start();
        provider = testing::acmeProvider();
        provider.token = "https://mcp.test/token";
        provider.hosts = {"mcp.test"};
        keeper = std::make_shared<TokenKeeper>(provider, store, testing::netToServices(server.port()));
        auto now = platform::Date::now();
        auto record = testing::recordOf("u1", "good", now, now.adding(3600));
        testing::store(keeper->book(), record);
        account = record.account();
        fake.tools = json::array({searchTool(), makeTool()});
        fake.results["search"] = {{"content", {{{"type", "text"}, {"text", "found it"}}}}};
        fake.results["make"] = {{"content", {{{"type", "text"}, {"text", "made"}}}}};
    }

    static json searchTool() {
        return {{"name", "search"},
                {"inputSchema",
                 {{"type", "object"},
                  {"properties", {{"query", {{"type", "string"}}}, {"team", {{"type", "string"}, {"x-mcp-header", "Team"}}}}},
                  {"required", {"query"}}}}};
    }

    static json makeTool() {
        return {{"name", "make"},
                {"inputSchema", {{"type", "object"}, {"properties", {{"title", {{"type", "string"}}}}}}}};
    }

    MCPClient client(MCPServer::Era era = MCPServer::Era::modern) {
        MCPServer server{"https://mcp.test/mcp", {}, era};
        server.tools["search"] = MCPServer::Use{{{"query", "string"}}, {{"team", "string"}}, false, {"find"}};
        server.tools["make"] = MCPServer::Use{{{"title", "string"}}, {}, true, {}};
        return MCPClient(server, keeper);
    }
    std::string call(MCPClient& c, const std::string& tool = "search", Patience patience = Patience::app()) {
        std::string text;
        auto result = outcome([&] {
            text = c.call(tool, JSON::Object{{"query", JSON::string("bug")}}, account, patience).text;
        });
        return result == "ok" ? text : result;
    }
    std::vector<std::string> methods() {
        std::vector<std::string> out;
        for (const auto& seen : fake.seen()) out.push_back(seen.method);
        return out;
    }

    testing::LocalServer server;
    FakeMCP fake;
    std::shared_ptr<MemoryStore> store = std::make_shared<MemoryStore>();
    OAuthProvider provider;
    std::shared_ptr<TokenKeeper> keeper;
    Account account;
    std::atomic<int> refreshes{0};
};

TEST_F(MCPClientTest, modernCallsStandAloneWithTheirHeaders) {
    auto c = client();
    c.check(account, Patience::app());
    EXPECT_TRUE(c.has("search", {"team"}, account));
    EXPECT_TRUE(c.has("search", {}, account));
    EXPECT_FALSE(c.has("make", {"title", "extra"}, account));
    EXPECT_FALSE(c.has("absent", {}, account));
    fake.clearSeen();
    std::string text;
    EXPECT_EQ(outcome([&] {
                  text = c.call("search", JSON::Object{{"query", JSON::string("bug")}, {"team", JSON::string("Ünits")}},
                                account, Patience::app())
                             .text;
              }),
              "ok");
    EXPECT_EQ(text, "found it");
    auto seen = fake.seen().at(0);
    EXPECT_EQ(seen.headers["mcp-method"], "tools/call");
    EXPECT_EQ(seen.headers["mcp-name"], "search");
    EXPECT_EQ(seen.headers["mcp-protocol-version"], "2026-07-28");
    EXPECT_EQ(seen.headers["mcp-param-team"], "=?base64?w5xuaXRz?=");
    EXPECT_FALSE(seen.headers.contains("mcp-session-id"));
    EXPECT_EQ(seen.body["params"]["_meta"]["io.modelcontextprotocol/clientInfo"]["name"], "Velmoran");
    EXPECT_EQ(seen.body["id"], c.lastId());
}

TEST_F(MCPClientTest, fallsBackToTheHandshakeAndKeepsTheSession) {
    fake.modern = false;
    auto c = client();
    c.check(account, Patience::app());
    EXPECT_EQ(methods(), (std::vector<std::string>{"tools/list", "initialize", "notifications/initialized", "tools/list"}));
    auto seen = fake.seen();
    EXPECT_FALSE(seen[1].headers.contains("mcp-protocol-version"));
    EXPECT_FALSE(seen[2].body.contains("id"));
    EXPECT_FALSE(seen[2].body.contains("params"));
    EXPECT_FALSE(seen[3].body.contains("params"));  // the first page asks with no params
    EXPECT_EQ(seen[3].headers["mcp-session-id"], "s-1");
    EXPECT_EQ(seen[3].headers["mcp-protocol-version"], "2025-11-25");
    EXPECT_FALSE(seen[3].headers.contains("mcp-method"));
    fake.clearSeen();
    EXPECT_EQ(call(c), "found it");
    EXPECT_EQ(methods(), std::vector<std::string>{"tools/call"});
    // Ids never repeat, notifications included.
    EXPECT_EQ(c.lastId(), 5);
}

TEST_F(MCPClientTest, aServerOfThisEraThatRefusesIsBroken) {
    fake.force(400, R"({"jsonrpc":"2.0","error":{"code":-32022,"message":"no","data":{"supported":["2026-07-28"]}}})");
    auto c = client();
    EXPECT_EQ(outcome([&] { c.look(account, Patience::app()); }), "ConnectionError.broken");
    EXPECT_EQ(methods(), std::vector<std::string>{"tools/list"});
}

TEST_F(MCPClientTest, renewsADroppedSessionOnce) {
    auto c = client(MCPServer::Era::handshake);
    c.check(account, Patience::app());
    fake.dropSessions();
    fake.clearSeen();
    EXPECT_EQ(call(c), "found it");
    EXPECT_EQ(methods(), (std::vector<std::string>{"tools/call", "initialize", "notifications/initialized", "tools/call"}));
    fake.force(404, "", "tools/call");
    fake.force(404, "", "tools/call");
    EXPECT_EQ(call(c), "MCPProblem.gone");
    fake.force(404, R"({"jsonrpc":"2.0","error":{"code":-32002,"message":"x"}})", "tools/call");
    fake.force(404, R"({"jsonrpc":"2.0","error":{"code":-32601,"message":"x"}})", "tools/call");
    EXPECT_EQ(call(c), "MCPProblem.changed");  // the error object's failure
}

TEST_F(MCPClientTest, handshakeAnswers) {
    {
        fake.handshake = false;  // 405: spoken to statelessly
        auto c = client(MCPServer::Era::handshake);
        EXPECT_EQ(call(c), "MCPProblem.changed");  // never checked
        c.check(account, Patience::app());
        EXPECT_EQ(call(c), "found it");
        EXPECT_EQ(c.line(account.id())->era, MCPServer::Era::modern);
    }
    fake.handshake = true;
    for (auto [version, expected] : {std::pair<std::string, std::string>{"2024-11-05", "ConnectionError.broken"},
                                     {"2025-03-26", "ok"}}) {
        fake.version = version;
        auto c = client(MCPServer::Era::handshake);
        EXPECT_EQ(outcome([&] { c.look(account, Patience::app()); }), expected) << version;
    }
    fake.version = "2025-11-25";
    for (std::string session : {std::string(513, 'a'), std::string("a b")}) {
        fake.sessionId = session;
        fake.modern = true;  // the sessionless line still works
        auto c = client(MCPServer::Era::handshake);
        fake.clearSeen();
        EXPECT_EQ(outcome([&] { c.look(account, Patience::app()); }), "ConnectionError.broken");
        EXPECT_FALSE(c.line(account.id())->session);
        EXPECT_FALSE(fake.seen().back().headers.contains("mcp-session-id"));
    }
}

TEST_F(MCPClientTest, aRefusedTokenIsRefreshedOnceThenTheAccountMustConnectAgain) {
    auto c = client();
    c.check(account, Patience::app());
    fake.tokens = {"fresh"};
    EXPECT_EQ(call(c), "found it");
    EXPECT_EQ(refreshes.load(), 1);
    fake.tokens = {};
    EXPECT_EQ(call(c), "ConnectionError.signInAgain");
    EXPECT_TRUE(keeper->book().record("u1")->first.ended);
}

TEST_F(MCPClientTest, statusesAndStreams) {
    auto c = client();
    c.check(account, Patience::app());
    struct Case {
        int status;
        std::string body;
        std::string tool;
        std::string expected;
    };
    for (const auto& [status, body, tool, expected] : std::vector<Case>{
             {503, "", "make", "MCPProblem.unsure"},
             {403, "", "search", "ConnectionError.refused"},
             {429, "", "make", "ConnectionError.busy"},
             {418, "", "search", "MCPProblem.invalid"},
             {200, R"({"jsonrpc":"2.0","id":99999,"result":{}})", "search", "ConnectionError.broken"},
             {200, R"({"jsonrpc":"2.0","id":99999,"result":{}})", "make", "MCPProblem.unsure"},
             {200, std::string(41, '[') + std::string(41, ']'), "search", "ConnectionError.broken"},
         }) {
        fake.force(status, body);
        auto result = tool == "make" ? outcome([&] {
            c.call("make", JSON::Object{{"title", JSON::string("t")}}, account, Patience::app());
        })
                                     : call(c);
        EXPECT_EQ(result, expected) << status << " " << tool;
    }
    // 503 on a read: retried by the HTTP layer, then unreachable.
    for (int i = 0; i < 3; ++i) fake.force(503);
    EXPECT_EQ(call(c), "ConnectionError.unreachable");

    fake.streams = true;
    EXPECT_EQ(call(c), "found it");
    fake.keepOpen = true;
    auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(call(c), "found it");
    EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);  // the open stream was cut at its answer
    fake.silent = true;
    EXPECT_EQ(call(c, "search", Patience(1500ms)), "ConnectionError.unreachable");
}

TEST_F(MCPClientTest, toolListsComeInPagesAndArgumentsAreChecked) {
    json tools = json::array();
    auto filler = [&](int n) {
        for (int i = 0; i < n; ++i) tools.push_back({{"name", "other"}, {"inputSchema", {{"type", "object"}}}});
    };
    filler(20);
    json alias = searchTool();
    alias["name"] = "find";
    tools.push_back(alias);  // on page 7
    tools.push_back(searchTool());  // on page 8: its own name wins
    filler(2);
    tools.push_back(makeTool());  // on page 9: never seen
    fake.tools = tools;
    fake.pageSize = 3;
    auto c = client();
    auto fit = c.look(account, Patience::app());
    EXPECT_EQ(fake.seen().size(), 8u);
    ASSERT_TRUE(fit.contains("search"));
    EXPECT_FALSE(fit["search"].name);
    EXPECT_FALSE(fit.contains("make"));  // beyond the eighth page

    fake.pageSize = 100;
    fake.tools = json::array({alias});
    c.check(account, Patience::app());
    fake.results["find"] = fake.results["search"];
    fake.clearSeen();
    EXPECT_EQ(call(c), "found it");
    EXPECT_EQ(fake.seen().at(0).body["params"]["name"], "find");
    fake.results["find"] = {{"isError", true}, {"content", {{{"type", "text"}, {"text", "Rate limit hit"}}}}};
    EXPECT_EQ(call(c), "ConnectionError.busy");

    std::size_t before = fake.seen().size();
    auto checked = [&](JSON::Object arguments, const std::string& tool = "search") {
        return outcome([&] { c.call(tool, arguments, account, Patience::app()); });
    };
    EXPECT_EQ(checked({{"query", JSON::number(3)}}), "MCPProblem.invalid");
    EXPECT_EQ(checked({{"nope", JSON::string("x")}, {"query", JSON::string("q")}}), "MCPProblem.invalid");
    EXPECT_EQ(checked({{"team", JSON::string("x")}}), "MCPProblem.invalid");
    EXPECT_EQ(checked({{"query", JSON::string("q")}}, "unknown"), "MCPProblem.changed");
    EXPECT_EQ(fake.seen().size(), before);  // nothing sent
    fake.results["find"] = {{"content", json::array()}};
    EXPECT_EQ(checked({{"query", JSON::string("q")}, {"nope", JSON()}}), "ok");  // a null is ignored
}

TEST_F(MCPClientTest, aListOverItsCapIsBroken) {
    json tools = json::array();
    std::string padding(1000, 'x');
    for (int i = 0; i < 3100; ++i) tools.push_back({{"name", "t" + std::to_string(i)}, {"description", padding}});
    fake.tools = tools;
    fake.pageSize = tools.size();
    auto c = client();
    EXPECT_EQ(outcome([&] { c.look(account, Patience::app()); }), "ConnectionError.broken");
}

TEST_F(MCPClientTest, theBareTokenCallTriesAliasesAndLeavesNoLine) {
    auto c = client();
    fake.results.erase("search");
    fake.results["find"] = {{"structuredContent", {{"id", "me"}}}, {"content", json::array()}};
    MCPResult result;
    EXPECT_EQ(outcome([&] { result = c.call("search", Secret("good"), Patience::app()); }), "ok");
    EXPECT_EQ(result.json, JSON::read(R"({"id":"me"})"));
    EXPECT_EQ(methods(), (std::vector<std::string>{"tools/call", "tools/call"}));
    EXPECT_FALSE(c.line(Secret("good")));
    EXPECT_EQ(outcome([&] { c.call("search", Secret("bad"), Patience::app()); }), "ConnectionError.signInAgain");
    EXPECT_EQ(refreshes.load(), 0);
}

// A sign-in's look-up lists and calls with the fresh token on one session;
// the account it turns out to be takes on that session and that fit, so its
// first call costs one request. What another token's look-up kept stays its.
TEST_F(MCPClientTest, aBareTokensSessionAndFitGoToTheAccountItTurnsOutToBe) {
    auto c = client(MCPServer::Era::handshake);
    fake.tokens.insert("another");
    ASSERT_EQ(outcome([&] { c.look(Secret("another"), Patience::app()); }), "ok");
    const auto another = c.line(Secret("another"));
    ASSERT_TRUE(another && another->session);
    fake.clearSeen();
    const auto fit = c.look(Secret("good"), Patience::app());
    EXPECT_TRUE(fit.contains("search"));
    EXPECT_EQ(outcome([&] { c.call("search", Secret("good"), Patience::app(), {}, {{"query", JSON::string("me")}}, true); }),
              "ok");
    EXPECT_EQ(outcome([&] { c.call("make", Secret("good"), Patience::app(), {}, {}, true); }), "ok");
    EXPECT_EQ(methods(), (std::vector<std::string>{"initialize", "notifications/initialized", "tools/list", "tools/call",
                                                   "tools/call"}));
    const auto kept = c.line(Secret("good"));
    ASSERT_TRUE(kept && kept->session);
    EXPECT_NE(kept->session, another->session);
    EXPECT_FALSE(c.has("search", {}, account));

    EXPECT_TRUE(c.adopt(account));
    EXPECT_FALSE(c.line(Secret("good")));
    EXPECT_EQ(c.line(account.id()), kept);
    EXPECT_EQ(c.line(Secret("another")), another);
    EXPECT_TRUE(c.has("search", {"query", "team"}, account));
    fake.clearSeen();
    EXPECT_EQ(call(c), "found it");
    EXPECT_EQ(methods(), (std::vector<std::string>{"tools/call"}));
    EXPECT_EQ(fake.seen().at(0).headers["mcp-session-id"], *kept->session);
    EXPECT_FALSE(c.adopt(account));  // given once

    // A look-up that went no further leaves nothing behind once forgotten,
    // and forgetting it leaves another token's.
    c.call("make", Secret("good"), Patience::app(), {}, {}, true);
    EXPECT_TRUE(c.line(Secret("good")));
    c.forgetBare(Secret("good"));
    EXPECT_FALSE(c.line(Secret("good")));
    EXPECT_EQ(c.line(Secret("another")), another);

    // Look-ups whose sign-ins went no further are let go, oldest first,
    // beyond the few that may run at once.
    for (int i = 0; i < 8; ++i) {
        const Secret token("t" + std::to_string(i));
        fake.tokens.insert(token.value);
        EXPECT_EQ(outcome([&] { c.call("make", token, Patience::app(), {}, {}, true); }), "ok");
    }
    EXPECT_FALSE(c.line(Secret("another")));
    EXPECT_TRUE(c.line(Secret("t0")));
    EXPECT_TRUE(c.line(Secret("t7")));
}

}  // namespace
}  // namespace velmoran
