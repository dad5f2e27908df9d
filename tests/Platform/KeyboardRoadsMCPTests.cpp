// The connected apps reached over their vendors' remote MCP servers (Notion,
// Linear, Jira), end to end from the phone keyboard: the real keyboard-preview
// binary signs an account in to an MCP server on 127.0.0.1 that lists the
// tools the vendor publishes, looks items up there and makes one.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Platform/Foundation/Json.hpp"

#include "Platform/Foundation/AppGroup.hpp"
#include "Platform/Foundation/Date.hpp"
#include "VelmoranKit/Find/OpenHandoff.hpp"

#include "tests/support/FakeServices.hpp"
#include "tests/support/KeyboardScript.hpp"
#include "tests/support/TlsServer.hpp"

namespace velmoran {
namespace {

using nlohmann::json;
using testing::FakeMCP;
using testing::KeyboardRoads;
using testing::Played;

json tool(const std::string& name, json properties, json required = json::array()) {
    return {{"name", name},
            {"inputSchema", {{"type", "object"}, {"properties", std::move(properties)}, {"required", std::move(required)}}}};
}
const json text = {{"type", "string"}};
const json count = {{"type", "integer"}};

// Notion's hosted server as it lists its tools now: the recent pages have a
// tool of their own, and the search's order and filters sit among its
// published parameters.
json notionTools(bool recent) {
    const json users = {{"type", "array"}, {"items", text}};
    json tools = json::array({
        tool("notion-get-self", json::object()),
        tool("notion-search",
             {{"query", text},
              {"query_type", {{"type", "string"}, {"enum", {"internal", "user"}}}},
              {"filters", {{"type", "object"}, {"properties", {{"edited_by_user_ids", users}, {"created_by_user_ids", users}}}}},
              {"sort", {{"type", "string"}, {"enum", {"relevance", "last_edited", "created"}}}},
              {"page_size", count},
              {"max_highlight_length", count}},
             {"query"}),
        tool("notion-fetch", {{"id", text}}, {"id"}),
        tool("notion-create-pages",
             {{"pages", {{"type", "array"}}}, {"parent", {{"type", "object"}}}, {"creation_mode", text}}, {"pages"}),
        tool("notion-update-page", {{"page_id", text}, {"command", text}, {"content", text}}, {"page_id", "command"}),
        tool("notion-create-comment", {{"page_id", text}, {"markdown", text}}, {"page_id"}),
        tool("notion-get-users", {{"query", text}}),
    });
    if (recent) tools.push_back(tool("notion-list-recent-pages", {{"limit", count}, {"cursor", text}}));
    return tools;
}

// Linear's hosted server as it has listed its tools: "get_user" for "me"
// where the connector's own list has "whoami", and creating and changing
// issues and comments either in tools of their own (the earlier list) or in
// one "save_" tool each (the list published now).
json linearTools(bool saves) {
    json tools = json::array({
        tool("get_user", {{"query", text}}, {"query"}),
        tool("list_users", {{"query", text}, {"limit", count}}),
        tool("list_issues",
             {{"query", text}, {"assignee", text}, {"team", text}, {"state", text}, {"limit", count},
              {"orderBy", text}, {"createdAt", text}, {"updatedAt", text}}),
        tool("get_issue", {{"id", text}}, {"id"}),
        tool("list_teams", {{"query", text}, {"limit", count}}),
        tool("list_issue_statuses", {{"team", text}}, {"team"}),
    });
    if (saves) {
        tools.push_back(tool("save_issue",
                             {{"id", text}, {"title", text}, {"team", text}, {"description", text}, {"assignee", text},
                              {"state", text}, {"dueDate", text}, {"priority", count}, {"labels", {{"type", "array"}}}}));
        tools.push_back(tool("save_comment", {{"id", text}, {"issueId", text}, {"body", text}}, {"body"}));
    } else {
        tools.push_back(tool("create_issue",
                             {{"title", text}, {"team", text}, {"description", text}, {"assignee", text},
                              {"state", text}, {"dueDate", text}, {"priority", count}},
                             {"title", "team"}));
        tools.push_back(tool("update_issue",
                             {{"id", text}, {"title", text}, {"description", text}, {"assignee", text},
                              {"state", text}, {"dueDate", text}},
                             {"id"}));
        tools.push_back(tool("create_comment", {{"issueId", text}, {"body", text}}, {"issueId", "body"}));
    }
    return tools;
}

// Atlassian's server: the identity tools, Jira's and Confluence's search.
json atlassianTools() {
    const json cloud = text;
    return json::array({
        tool("atlassianUserInfo", json::object()),
        tool("getAccessibleAtlassianResources", json::object()),
        tool("searchJiraIssuesUsingJql",
             {{"cloudId", cloud}, {"jql", text}, {"maxResults", count}, {"fields", {{"type", "array"}}},
              {"nextPageToken", text}},
             {"cloudId", "jql"}),
        tool("getJiraIssue", {{"cloudId", cloud}, {"issueIdOrKey", text}, {"fields", {{"type", "array"}}}},
             {"cloudId", "issueIdOrKey"}),
        tool("getVisibleJiraProjects", {{"cloudId", cloud}, {"maxResults", count}, {"searchString", text}},
             {"cloudId"}),
        tool("getTransitionsForJiraIssue", {{"cloudId", cloud}, {"issueIdOrKey", text}}, {"cloudId", "issueIdOrKey"}),
        tool("createJiraIssue",
             {{"cloudId", cloud}, {"projectKey", text}, {"issueTypeName", text}, {"summary", text},
              {"description", text}},
             {"cloudId", "projectKey", "issueTypeName", "summary"}),
        tool("editJiraIssue", {{"cloudId", cloud}, {"issueIdOrKey", text}, {"fields", {{"type", "object"}}}},
             {"cloudId", "issueIdOrKey", "fields"}),
        tool("transitionJiraIssue", {{"cloudId", cloud}, {"issueIdOrKey", text}, {"transition", {{"type", "object"}}}},
             {"cloudId", "issueIdOrKey", "transition"}),
        tool("addCommentToJiraIssue", {{"cloudId", cloud}, {"issueIdOrKey", text}, {"commentBody", text}},
             {"cloudId", "issueIdOrKey", "commentBody"}),
        tool("searchConfluenceUsingCql", {{"cloudId", cloud}, {"cql", text}, {"limit", count}}, {"cloudId", "cql"}),
    });
}

json without(json tools, const std::string& name) {
    json kept = json::array();
    for (auto& each : tools)
        if (each["name"] != name) kept.push_back(std::move(each));
    return kept;
}

// The three vendors' servers on one local TLS server under their own host
// names: Notion's and Linear's at "/mcp", Atlassian's at "/v1/mcp".
class MCPAppRoads : public KeyboardRoads {
protected:
    MCPAppRoads() {
        server.start();
        // Who signs in, as each server says.
        mcp.results["notion-get-self"] = FakeMCP::structured(
            {{"user", {{"id", "u-pat"}, {"name", "Pat"}, {"email", "pat@example.com"}}},
             {"workspace", {{"id", "w-acme"}, {"name", "Acme"}}}});
        mcp.results["get_user"] = FakeMCP::structured(
            {{"id", "lin-pat"}, {"name", "Pat"}, {"email", "pat@example.com"}, {"organization", {{"id", "org-acme"}}}});
        atlassian.results["atlassianUserInfo"] =
            FakeMCP::structured({{"account_id", "712020:pat"}, {"email", "pat@example.com"}, {"name", "Pat"}});
        atlassian.results["getAccessibleAtlassianResources"] = FakeMCP::structured(json::array(
            {{{"id", "c0ffee00-1111-2222-3333-444455556666"}, {"url", "https://acme.atlassian.net"}, {"name", "acme"}}}));
    }
    // The fakes go before the server they serve on: it stops first.
    ~MCPAppRoads() override { server.stop(); }

    std::map<std::string, std::string> fill(const std::string& ask) const {
        return {{"PORT", std::to_string(server.port())},
                {"AUTHORITY", testing::serviceCertificates().authorityFile().string()},
                {"ASK", ask}};
    }
    // The tools called on a server, in order, by name.
    static std::vector<std::string> called(const FakeMCP& fake, std::vector<json>* arguments = nullptr) {
        std::vector<std::string> out;
        for (const auto& seen : fake.seen()) {
            if (seen.method != "tools/call") continue;
            out.push_back(seen.body["params"]["name"]);
            if (arguments) arguments->push_back(seen.body["params"]["arguments"]);
        }
        return out;
    }
    static int times(const std::vector<std::string>& calls, const std::string& name) {
        return static_cast<int>(std::count(calls.begin(), calls.end(), name));
    }

    testing::LocalServer server{&testing::serviceCertificates()};
    FakeMCP mcp{server, "/mcp"};
    FakeMCP atlassian{server, "/v1/mcp"};
};

json notionPage(const std::string& id, const std::string& title, const std::string& edited) {
    return {{"id", id},
            {"title", title},
            {"url", "https://www.notion.so/" + id},
            {"type", "page"},
            {"timestamp", edited}};
}

// Each app's roads are a test process of their own: together they near the
// time limit on a small machine.
class NotionRoads : public MCPAppRoads {};
class LinearRoads : public MCPAppRoads {};
class JiraRoads : public MCPAppRoads {};
// Four sign-ins and their orders: a test process of its own keeps it well
// inside the time limit on a small machine.
class MCPWritingRoads : public MCPAppRoads {};

TEST_F(NotionRoads, MyNotionPagesAndANewPageMadeOnce) {
    mcp.tools = notionTools(true);
    mcp.results["notion-list-recent-pages"] = FakeMCP::structured(
        {{"pages", json::array({notionPage("p1", "Trip plan", "2026-12-14T10:00:00.000Z")})}});
    const Played pages = play("mcp-notion.jsonl", fill("my notion pages"));
    ASSERT_EQ(pages.status, 0) << pages.err;
    EXPECT_EQ(pages.said["phase"], "result") << pages.said.dump();
    const std::string result = pages.said["result"].get<std::string>();
    EXPECT_NE(result.find("https://www.notion.so/p1"), std::string::npos) << result;
    EXPECT_EQ(times(called(mcp), "notion-list-recent-pages"), 1);
    EXPECT_EQ(times(called(mcp), "notion-search"), 0);

    mcp.clearSeen();
    mcp.results["notion-create-pages"] =
        FakeMCP::structured({{"pages", json::array({{{"id", "n1"}, {"url", "https://www.notion.so/n1"}}})}});
    const Played made = play("mcp-notion.jsonl", fill("new notion page: packing list"),
                             {R"({"op":"confirm"})", R"({"op":"confirm"})"});
    ASSERT_EQ(made.status, 0) << made.err;
    EXPECT_EQ(made.said["phase"], "done") << made.said.dump();
    std::vector<json> arguments;
    const auto calls = called(mcp, &arguments);
    ASSERT_EQ(times(calls, "notion-create-pages"), 1) << made.said.dump();
    for (std::size_t i = 0; i < calls.size(); ++i) {
        if (calls[i] == "notion-create-pages") {
            EXPECT_EQ(arguments[i]["pages"][0]["properties"]["title"], "packing list") << arguments[i].dump();
        }
    }
}

TEST_F(NotionRoads, NotionsWorkspacePagesSaySoWithoutItsRecentPagesTool) {
    // A server without the tool: its search, newest edits first (each page
    // then says it is the workspace's, which the connector's tests show).
    mcp.tools = notionTools(false);
    mcp.results["notion-search"] = FakeMCP::structured(
        {{"results", json::array({notionPage("p1", "Trip plan", "2026-12-14T10:00:00.000Z")})},
         {"type", "workspace_search"}});
    const Played pages = play("mcp-notion.jsonl", fill("my notion pages"));
    ASSERT_EQ(pages.status, 0) << pages.err;
    EXPECT_EQ(pages.said["phase"], "result") << pages.said.dump();
    const std::string result = pages.said["result"].get<std::string>();
    EXPECT_NE(result.find("https://www.notion.so/p1"), std::string::npos) << result;
    std::vector<json> arguments;
    const auto calls = called(mcp, &arguments);
    // After the sign-in's "notion-get-self".
    ASSERT_EQ(calls, (std::vector<std::string>{"notion-get-self", "notion-search"}));
    EXPECT_EQ(arguments[1]["sort"], "last_edited");
}

json linearIssue(const std::string& key, const std::string& title) {
    return {{"id", "uuid-" + key},
            {"identifier", key},
            {"title", title},
            {"status", "Todo"},
            {"statusType", "unstarted"},
            {"assignee", {{"name", "Pat"}}},
            {"url", "https://linear.app/acme/issue/" + key},
            {"team", {{"id", "team-1"}, {"name", "Engineering"}}},
            {"updatedAt", "2026-12-14T10:00:00.000Z"}};
}

TEST_F(LinearRoads, MyLinearIssuesAndANewIssueMadeOnceOverEitherPublishedList) {
    for (const bool saves : {false, true}) {
        const std::string creating = saves ? "save_issue" : "create_issue";
        mcp.tools = linearTools(saves);
        mcp.clearSeen();
        mcp.results["list_issues"] =
            FakeMCP::structured({{"issues", json::array({linearIssue("ENG-12", "Login fails on Safari")})}});
        const Played issues = play("mcp-linear.jsonl", fill("my linear issues"));
        ASSERT_EQ(issues.status, 0) << issues.err;
        EXPECT_EQ(issues.said["phase"], "result") << issues.said.dump();
        EXPECT_NE(issues.said["result"].get<std::string>().find("Login fails on Safari"), std::string::npos)
            << issues.said.dump();
        // Asked who signed in with the tool the server lists, never "whoami".
        EXPECT_EQ(times(called(mcp), "whoami"), 0);
        EXPECT_EQ(times(called(mcp), "get_user"), 1);

        mcp.clearSeen();
        mcp.results["list_teams"] =
            FakeMCP::structured({{"teams", json::array({{{"id", "team-1"}, {"name", "Engineering"}}})}});
        // Another title each time: the home's ledger knows what it made.
        const std::string title = saves ? "import breaks" : "export breaks";
        mcp.results[creating] = FakeMCP::structured(linearIssue("ENG-13", title));
        const Played made = play("mcp-linear.jsonl", fill("create a linear issue called " + title),
                                 {R"({"op":"confirm"})", R"({"op":"confirm"})"});
        ASSERT_EQ(made.status, 0) << made.err;
        EXPECT_EQ(made.said["phase"], "done") << creating << made.said.dump();
        std::vector<json> arguments;
        const auto calls = called(mcp, &arguments);
        ASSERT_EQ(times(calls, creating), 1) << made.said.dump();
        for (std::size_t i = 0; i < calls.size(); ++i)
            if (calls[i] == creating) {
                EXPECT_EQ(arguments[i]["title"], title);
                EXPECT_EQ(arguments[i]["team"], "team-1");
            }
    }
}

TEST_F(LinearRoads, AFoundIssueOpensInItsAppThroughTheHandOff) {
    // The keyboard leaves the request for its app and opens the page that
    // names it; the app takes it back by that id.
    mcp.tools = linearTools(true);
    mcp.results["list_issues"] =
        FakeMCP::structured({{"issues", json::array({linearIssue("ENG-12", "Login fails on Safari")})}});
    const Played r = play("mcp-linear.jsonl", fill("my linear issues"), {R"({"op":"tap","id":"run-open"})"});
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(r.said["opened"].size(), 1u) << r.said.dump();
    const std::string page = r.said["opened"][0];
    ASSERT_TRUE(page.starts_with("open/")) << page;
    const auto handoff = OpenHandoff::shared();
    ASSERT_TRUE(handoff);
    // Taken within the window of the host's clock, which the script set.
    const json kept = json::parse(testing::roads::slurp(*platform::AppGroup::container() / "open.json"));
    const auto taken = handoff->take(page.substr(5), platform::Date(kept["at"].get<double>() + 5));
    ASSERT_TRUE(taken) << page;
    EXPECT_EQ(taken->app, "linear");
    EXPECT_EQ(taken->url, "https://linear.app/acme/issue/ENG-12");
}

TEST_F(JiraRoads, JiraIssuesAssignedToMeAndANewIssueMadeOnce) {
    atlassian.tools = atlassianTools();
    atlassian.results["searchJiraIssuesUsingJql"] = FakeMCP::structured(
        {{"issues", json::array({{{"key", "OPS-7"},
                                  {"fields",
                                   {{"summary", "Rotate the keys"},
                                    {"status", {{"name", "In Progress"}, {"statusCategory", {{"key", "indeterminate"}}}}},
                                    {"assignee", {{"displayName", "Pat"}}},
                                    {"project", {{"name", "Operations"}}}}}}})}});
    const Played issues = play("mcp-jira.jsonl", fill("jira issues assigned to me"));
    ASSERT_EQ(issues.status, 0) << issues.err;
    EXPECT_EQ(issues.said["phase"], "result") << issues.said.dump();
    EXPECT_NE(issues.said["result"].get<std::string>().find("Rotate the keys"), std::string::npos) << issues.said.dump();
    std::vector<json> arguments;
    const auto calls = called(atlassian, &arguments);
    ASSERT_EQ(times(calls, "searchJiraIssuesUsingJql"), 1);
    // The site the sign-in found is the one asked.
    for (std::size_t i = 0; i < calls.size(); ++i) {
        if (calls[i] == "searchJiraIssuesUsingJql") {
            EXPECT_EQ(arguments[i]["cloudId"], "c0ffee00-1111-2222-3333-444455556666");
        }
    }

    atlassian.clearSeen();
    atlassian.results["getVisibleJiraProjects"] =
        FakeMCP::structured({{"values", json::array({{{"key", "OPS"}, {"name", "Operations"}}})}});
    atlassian.results["createJiraIssue"] = FakeMCP::structured(
        {{"id", "10042"}, {"key", "OPS-8"}, {"self", "https://acme.atlassian.net/rest/api/3/issue/10042"}});
    const Played made = play("mcp-jira.jsonl", fill("create a jira issue called renew the certificate"),
                             {R"({"op":"confirm"})", R"({"op":"confirm"})"});
    ASSERT_EQ(made.status, 0) << made.err;
    EXPECT_EQ(made.said["phase"], "done") << made.said.dump();
    arguments.clear();
    const auto writes = called(atlassian, &arguments);
    ASSERT_EQ(times(writes, "createJiraIssue"), 1) << made.said.dump();
    for (std::size_t i = 0; i < writes.size(); ++i)
        if (writes[i] == "createJiraIssue") {
            EXPECT_EQ(arguments[i]["summary"], "renew the certificate");
            EXPECT_EQ(arguments[i]["projectKey"], "OPS");
        }
}

TEST_F(MCPAppRoads, ASignInWhoseServerLacksAToolItsAppReadsWithNamesIt) {
    struct Case {
        std::string service, tool;
        FakeMCP& fake;
        json tools;
    };
    for (const Case& c : std::vector<Case>{
             {"notion", "notion-fetch", mcp, without(notionTools(true), "notion-fetch")},
             {"linear", "list_issue_statuses", mcp, without(linearTools(true), "list_issue_statuses")},
             {"jira", "getJiraIssue", atlassian, without(atlassianTools(), "getJiraIssue")},
         }) {
        c.fake.tools = c.tools;
        const Played r = play("mcp-" + c.service + ".jsonl", fill("hello"));
        EXPECT_EQ(r.status, 2) << c.service << r.said.dump();
        EXPECT_NE(r.err.find("\"" + c.tool + "\""), std::string::npos) << c.service << ": " << r.err;
    }
}

// A writing tool the server lacks, or lists with parameters of its own,
// fails no sign-in: the app is found in as ever, and only the order that
// writes with that tool says the app has changed.
TEST_F(MCPWritingRoads, AWritingToolTheServerLacksLeavesOnlyItsOwnOrderOut) {
    json notionOther = without(notionTools(true), "notion-update-page");
    // Third parties' "notion-update-page": the text goes as "new_str".
    notionOther.push_back(tool("notion-update-page", {{"page_id", text}, {"command", text}, {"new_str", text}},
                               {"page_id", "command", "new_str"}));
    struct Case {
        std::string name, service;
        FakeMCP& fake;
        json tools;
        std::string find, write;
    };
    const std::vector<Case> cases{
        {"notionUpdateTakesOtherParameters", "notion", mcp, notionOther, "my notion pages",
         "add 'call the vendor' to my Roadmap page in Notion"},
        {"notionWithoutCreatePages", "notion", mcp, without(notionTools(true), "notion-create-pages"),
         "my notion pages", "new notion page: packing list"},
        {"linearWithoutCreateIssue", "linear", mcp, without(linearTools(false), "create_issue"), "my linear issues",
         "create a linear issue called export breaks"},
        {"jiraWithoutCreateJiraIssue", "jira", atlassian, without(atlassianTools(), "createJiraIssue"),
         "jira issues assigned to me", "create a jira issue called renew the certificate"},
    };
    mcp.results["notion-list-recent-pages"] = FakeMCP::structured(
        {{"pages", json::array({notionPage("r6", "Roadmap", "2026-12-14T10:00:00.000Z")})}});
    mcp.results["notion-search"] = FakeMCP::structured({{"results", json::array({notionPage("r6", "Roadmap", "")})}});
    mcp.results["list_issues"] =
        FakeMCP::structured({{"issues", json::array({linearIssue("ENG-12", "Login fails on Safari")})}});
    mcp.results["list_teams"] = FakeMCP::structured({{"teams", json::array({{{"id", "team-1"}, {"name", "Engineering"}}})}});
    atlassian.results["searchJiraIssuesUsingJql"] = FakeMCP::structured(
        {{"issues", json::array({{{"key", "OPS-7"}, {"fields", {{"summary", "Rotate the keys"}}}}})}});
    atlassian.results["getVisibleJiraProjects"] =
        FakeMCP::structured({{"values", json::array({{{"key", "OPS"}, {"name", "Operations"}}})}});
    for (const Case& c : cases) {
        c.fake.tools = c.tools;
        const Played found = play("mcp-" + c.service + ".jsonl", fill(c.find));
        ASSERT_EQ(found.status, 0) << c.name << ": " << found.err;
        EXPECT_EQ(found.said["phase"], "result") << c.name << found.said.dump();

        c.fake.clearSeen();
        const Played wrote = play("mcp-" + c.service + ".jsonl", fill(c.write), {R"({"op":"confirm"})"});
        ASSERT_EQ(wrote.status, 0) << c.name << ": " << wrote.err;
        const std::string panel = wrote.said["panel"].is_string() ? wrote.said["panel"].get<std::string>() : "";
        EXPECT_NE(panel.find("has changed"), std::string::npos) << c.name << wrote.said.dump();
        // Nothing was sent to a tool that does not fit.
        for (const auto& call : called(c.fake))
            EXPECT_TRUE(call != "notion-update-page" && call != "notion-create-pages" && call != "create_issue" &&
                        call != "save_issue" && call != "createJiraIssue")
                << c.name << " called " << call;
    }
}

// What a sign-in and then a look-up in the same host ask of each server,
// request by request: the look-up costs its own call alone.
TEST_F(MCPAppRoads, ASignInAndALookUpAskEachThingOnce) {
    // Several pages of tools, as the vendors' long lists come.
    mcp.pageSize = 5;
    atlassian.pageSize = 5;
    mcp.results["notion-list-recent-pages"] = FakeMCP::structured(
        {{"pages", json::array({notionPage("p1", "Trip plan", "2026-12-14T10:00:00.000Z")})}});
    mcp.results["list_issues"] =
        FakeMCP::structured({{"issues", json::array({linearIssue("ENG-12", "Login fails on Safari")})}});
    atlassian.results["searchJiraIssuesUsingJql"] = FakeMCP::structured(
        {{"issues", json::array({{{"key", "OPS-7"}, {"fields", {{"summary", "Rotate the keys"}}}}})}});
    const std::vector<std::string> handshake{"initialize", "notifications/initialized"};
    auto pages = [](int n) { return std::vector<std::string>(static_cast<std::size_t>(n), "tools/list"); };
    auto join = [](std::vector<std::vector<std::string>> parts) {
        std::vector<std::string> all;
        for (auto& part : parts) all.insert(all.end(), part.begin(), part.end());
        return all;
    };
    struct Case {
        std::string service;
        FakeMCP& fake;
        json tools;
        std::string ask;
        std::vector<std::string> signIn;
        std::string lookUp;
    };
    // Notion's server takes stateless requests: no handshake.
    for (const Case& c : std::vector<Case>{
             {"notion", mcp, notionTools(true), "my notion pages", join({{"notion-get-self"}, pages(2)}),
              "notion-list-recent-pages"},
             {"linear", mcp, linearTools(true), "my linear issues", join({handshake, pages(2), {"get_user"}}),
              "list_issues"},
             {"jira", atlassian, atlassianTools(), "jira issues assigned to me",
              join({handshake, {"atlassianUserInfo", "getAccessibleAtlassianResources"}, pages(3)}),
              "searchJiraIssuesUsingJql"},
         }) {
        c.fake.tools = c.tools;
        c.fake.clearSeen();
        const Played r = play("mcp-" + c.service + ".jsonl", fill(c.ask));
        ASSERT_EQ(r.status, 0) << c.service << ": " << r.err;
        EXPECT_EQ(r.said["phase"], "result") << c.service << r.said.dump();
        std::vector<std::string> asked;
        for (const auto& seen : c.fake.seen())
            asked.push_back(seen.method == "tools/call" ? seen.body["params"]["name"].get<std::string>() : seen.method);
        EXPECT_EQ(asked, join({c.signIn, {c.lookUp}})) << c.service;
    }
}

}  // namespace
}  // namespace velmoran
