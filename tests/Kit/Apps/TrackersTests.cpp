// The Jira and Confluence readers and Jira's issue writes against an MCP
// server standing for Atlassian's, on local TLS under its own host name.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "VelmoranKit/Apps/AppText.hpp"
#include "VelmoranKit/Apps/ConfluenceApp.hpp"
#include "VelmoranKit/Apps/ConnectionError.hpp"
#include "VelmoranKit/Apps/AppService.hpp"
#include "VelmoranKit/Apps/Connections.hpp"
#include "VelmoranKit/Apps/ConnectionsFind.hpp"
#include "VelmoranKit/Engine/RunEvent.hpp"
#include "VelmoranKit/Engine/Runner.hpp"
#include "tests/Kit/Apps/HubFixture.hpp"
#include "tests/Kit/Apps/RunFixture.hpp"
#include "tests/Kit/Engine/PlannerFixture.hpp"
#include "VelmoranKit/Apps/IssueHome.hpp"
#include "VelmoranKit/Apps/JiraApp.hpp"
#include "VelmoranKit/Apps/LinearApp.hpp"
#include "VelmoranKit/Apps/MailText.hpp"
#include "VelmoranKit/Apps/NotionApp.hpp"
#include "VelmoranKit/Apps/ServiceHosts.hpp"
#include "tests/support/AccountsFixture.hpp"
#include "tests/support/FakeServices.hpp"

namespace velmoran {
namespace {

using nlohmann::json;
using testing::FakeMCP;
using testing::outcome;

json listed(const MCPServer& server) { return FakeMCP::toolsOf(server); }
json structured(json content) { return FakeMCP::structured(content); }

// An MCP server standing for a tracker's, with one account whose tools the
// client may or may not have checked.
class TrackerTest : public ::testing::Test {
protected:
    TrackerTest(const MCPServer& expected, const std::string& path, HostKind host, const std::string& subject)
        : server(&testing::serviceCertificates()), fake(server, path) {
        server.start();
        auto provider = testing::acmeProvider();
        provider.hosts = {std::string(ServiceHosts::host(host))};
        keeper = std::make_shared<TokenKeeper>(provider, store, testing::netToServices(server.port()));
        auto now = platform::Date::now();
        auto record = testing::recordOf(subject, "good", now, now.adding(3600));
        testing::store(keeper->book(), record);
        account = record.account();
        fake.modern = false;
        fake.tools = listed(expected);
        client = std::make_shared<MCPClient>(expected, keeper);
    }

    void prepare() {
        client->check(account, Patience::app(), {});
        fake.clearSeen();
    }
    // The arguments of every tool call so far.
    std::vector<json> calls() {
        std::vector<json> out;
        for (const auto& seen : fake.seen())
            if (seen.method == "tools/call") out.push_back(seen.body["params"]["arguments"]);
        return out;
    }

    testing::LocalServer server;
    FakeMCP fake;
    std::shared_ptr<MemoryStore> store = std::make_shared<MemoryStore>();
    std::shared_ptr<TokenKeeper> keeper;
    std::shared_ptr<MCPClient> client;
    Account account;
    platform::Calendar calendar{"gregorian", "UTC", "en_US_POSIX"};
};

class AtlassianTest : public TrackerTest {
protected:
    AtlassianTest() : TrackerTest(JiraApp::server(), "/v1/mcp", HostKind::atlassianMCP, "user-7@@cloud-1") {
        account.place = "acme.atlassian.net";
        jira = std::make_unique<JiraApp>("jira", client);
        confluence = std::make_unique<ConfluenceApp>("confluence", client);
    }
    std::vector<AppItem> find(AppQuery query) { return jira->find(query, account, calendar, Patience::app(), {}); }

    std::unique_ptr<JiraApp> jira;
    std::unique_ptr<ConfluenceApp> confluence;
};

class LinearTest : public TrackerTest {
protected:
    LinearTest() : TrackerTest(LinearApp::server(), "/mcp", HostKind::linearMCP, "lin-user") {
        linear = std::make_unique<LinearApp>("linear", client);
    }
    std::vector<AppItem> find(AppQuery query) { return linear->find(query, account, calendar, Patience::app(), {}); }

    std::unique_ptr<LinearApp> linear;
};

TEST(JiraText, quotesKeysAndSites) {
    const std::vector<std::pair<std::string, std::string>> phrases{
        {R"(login: "fails"  on   SSO)", R"("login fails on SSO")"},
        {"a+b-c&d|e!f(g)h{i}j[k]l^m~n*o?p\\q/r'", R"("a b c d e f g h i j k l m n o p q r")"},
        {"line\none\ttab", "\"line one\ttab\""},
        {":::", R"("")"},
        {"", R"("")"},
    };
    for (const auto& [text, want] : phrases) EXPECT_EQ(JiraApp::quoted(text), want) << text;

    const std::vector<std::pair<std::string, bool>> keys{
        {"ENG-12", true}, {"A_1-123456789", true}, {"eng-12", false}, {"ABCDEFGHIJKLMNOPQRSTU-1", false},
        {"ABCDEFGHIJKLMNOPQRST-1", true}, {"ENG-1234567890", false}, {"ENG-", false}, {"ENG-12\n", false},
    };
    for (const auto& [key, want] : keys) EXPECT_EQ(JiraApp::isKey(key), want) << key;

    const std::vector<std::pair<std::string, std::string>> sites{
        {"acc@cloud-1", "cloud-1"}, {"acc@cloud-1@@", "cloud-1"}, {"whole", "whole"}, {"", ""}, {"a@@b", "b"}};
    for (const auto& [subject, want] : sites) {
        Account each;
        each.subject = subject;
        EXPECT_EQ(JiraApp::site(each), want) << subject;
    }
}

TEST(JiraText, readsEveryShapeOfAnswer) {
    Account account;
    account.provider = "atlassian";
    account.subject = "u@c";
    account.place = "acme.atlassian.net";
    const platform::Calendar calendar{"gregorian", "UTC", "en_US_POSIX"};
    const json issue = {{"key", "ENG-1"}, {"fields", {{"summary", "Fix login"}}}};
    const std::vector<std::pair<json, std::size_t>> shapes{
        {json::array({issue, issue}), 2},
        {{{"issues", json::array({issue})}}, 1},
        {{{"issues", nullptr}, {"results", json::array({issue})}}, 1},
        {{{"values", json::array({issue, 3, "x"})}}, 1},
        {{{"issues", {{"nodes", json::array({issue, issue})}}}}, 2},
        {issue, 1},
        {{{"total", 0}}, 0},
        {json::array({{{"key", 12}, {"summary", "numbered"}}, {{"key", "ENG-2"}, {"fields", nullptr}, {"title", "t"}}}),
         1},
    };
    for (const auto& [answer, count] : shapes)
        EXPECT_EQ(JiraApp::items(*JSON::read(answer.dump()), account, calendar).size(), count) << answer.dump();

    const json full = json::array({
        {{"key", "ENG-3"},
         {"webUrl", "https://acme.atlassian.net/browse/ENG-3"},
         {"fields",
          {{"summary", std::string(250, 'x')},
           {"status", {{"name", "In Progress"}, {"statusCategory", {{"key", "indeterminate"}}}}},
           {"assignee", {{"displayName", "Mina"}}},
           {"duedate", "2026-03-09"},
           {"updated", "2026-03-01T10:00:00.000+09:00"},
           {"project", {{"name", "Engine"}}}}}},
        {{"key", "ENG-4"}, {"self", "https://other.jira.com/rest/api/3/issue/4"},
         {"fields", {{"summary", "b"}, {"status", {{"name", "Odd"}, {"statusCategory", {{"key", "weird"}}}}}}}},
        {{"key", "ENG-5"}, {"self", "https://evil.example/rest"}, {"fields", {{"summary", "c"}, {"status", "Done"}}}},
    });
    const auto items = JiraApp::items(*JSON::read(full.dump()), account, calendar);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_LT(items[0].title.size(), 250u);
    EXPECT_EQ(items[0].state, "In Progress");
    EXPECT_EQ(items[0].stage, AppItem::Stage::going);
    EXPECT_EQ(items[0].person, "Mina");
    EXPECT_EQ(items[0].place, "Engine");
    EXPECT_EQ(items[0].due, AppText::day("2026-03-09", calendar));
    EXPECT_TRUE(items[0].updated.has_value());
    EXPECT_EQ(items[0].account, "atlassian:u@c");
    EXPECT_EQ(items[1].stage, std::nullopt);
    EXPECT_EQ(items[1].link, "https://other.jira.com/browse/ENG-4");
    EXPECT_EQ(items[2].state, "Done");
    EXPECT_EQ(items[2].link, "https://acme.atlassian.net/browse/ENG-5");
}

TEST_F(AtlassianTest, findsByWordsMineAndKey) {
    prepare();
    fake.results["searchJiraIssuesUsingJql"] = structured(
        {{"issues", json::array({{{"key", "ENG-1"}, {"fields", {{"summary", "a"}}}},
                                 {{"key", "ENG-2"}, {"fields", {{"summary", "b"}}}}})}});
    AppQuery words;
    words.what = AppQuery::Words{R"(login "sso": broken)"};
    words.most = 1;
    EXPECT_EQ(find(words).size(), 1u);

    AppQuery mine;
    mine.what = AppQuery::Mine{};
    mine.days = {*AppText::day("2026-03-09", calendar), *AppText::day("2026-03-03", calendar)};
    find(mine);
    AppQuery plain;
    plain.what = AppQuery::Mine{};
    find(plain);
    auto seen = calls();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0]["jql"], R"(text ~ "login sso broken" ORDER BY updated DESC)");
    EXPECT_EQ(seen[0]["maxResults"], 1);
    EXPECT_EQ(seen[0]["cloudId"], "cloud-1");
    EXPECT_EQ(seen[0]["fields"], json::array({"summary", "status", "assignee", "duedate", "updated", "project"}));
    EXPECT_EQ(seen[1]["jql"], "assignee = currentUser() AND statusCategory != Done AND duedate >= \"2026-03-03\" AND "
                              "duedate <= \"2026-03-09\" ORDER BY updated DESC");
    EXPECT_EQ(seen[2]["jql"], "assignee = currentUser() AND statusCategory != Done ORDER BY updated DESC");

    fake.clearSeen();
    AppQuery reviews;
    reviews.what = AppQuery::Reviews{};
    EXPECT_TRUE(find(reviews).empty());
    EXPECT_TRUE(calls().empty());

    // A key that is gone or invalid finds nothing; a refusal is thrown.
    AppQuery key;
    key.what = AppQuery::Key{"ENG-9"};
    const std::vector<std::pair<int, std::string>> problems{
        {-32000, "nothing"}, {-32001, "nothing"}, {-32003, "MCPProblem.refused"}};
    for (const auto& [code, want] : problems) {
        json message = code == -32000 ? "Bad issue key" : code == -32001 ? "Issue not found" : "Forbidden";
        fake.results["getJiraIssue"] = {{"error", {{"code", code}, {"message", message}}}};
        std::vector<AppItem> found{AppItem{}};
        const auto result = outcome([&] { found = find(key); });
        EXPECT_EQ(result == "ok" && found.empty() ? "nothing" : result, want) << code;
    }
    // An answer without structured content is no items for a key, broken for a search.
    fake.results["getJiraIssue"] = {{"content", {{{"type", "text"}, {"text", "ENG-9 Fix"}}}}};
    EXPECT_TRUE(find(key).empty());
    fake.results["searchJiraIssuesUsingJql"] = {{"content", {{{"type", "text"}, {"text", "none"}}}}};
    EXPECT_EQ(outcome([&] { find(words); }), "ConnectionError.broken");
}

TEST_F(AtlassianTest, writesIssuesAndReadsTransitionsAndProjects) {
    prepare();
    fake.results["createJiraIssue"] = structured({{"key", "ENG-40"}, {"id", "10040"}});
    auto made = jira->make("Fix login", "", "ENG", account, calendar, Patience::app());
    ASSERT_TRUE(made.has_value());
    EXPECT_EQ(made->key, "ENG-40");
    EXPECT_EQ(made->link, "https://acme.atlassian.net/browse/ENG-40");
    fake.results["createJiraIssue"] = structured({{"key", "eng-40"}});
    EXPECT_FALSE(jira->make("Fix login", "Steps", "ENG", account, calendar, Patience::app()).has_value());

    fake.results["getTransitionsForJiraIssue"] = structured(json::array(
        {{{"id", "11"}, {"name", "Start"}, {"to", {{"name", "In Progress"}}}},
         {{"id", 21}, {"name", "Finish"}},
         {{"id", "has space"}, {"name", "Bad"}},
         {{"id", "31"}},
         "junk"}));
    EXPECT_EQ(jira->steps("ENG-40", account, Patience::app()),
              (std::vector<AccountChoice>{{"11", "In Progress", std::nullopt}, {"21", "Finish", std::nullopt}}));
    fake.results["getTransitionsForJiraIssue"] = structured({{"transitions", json::array({{{"id", "5"}, {"name", "Done"}}})}});
    EXPECT_EQ(jira->steps("ENG-40", account, Patience::app()).size(), 1u);
    fake.results["getTransitionsForJiraIssue"] = structured({{"nothing", 1}});
    EXPECT_EQ(outcome([&] { jira->steps("ENG-40", account, Patience::app()); }), "ConnectionError.broken");

    fake.results["transitionJiraIssue"] = structured({});
    fake.results["editJiraIssue"] = structured({});
    fake.results["addCommentToJiraIssue"] = structured({});
    jira->move("ENG-40", "11", account, Patience::app());
    jira->due("ENG-40", "2026-03-09", account, Patience::app());
    jira->comment("Looks good", "ENG-40", account, Patience::app());

    fake.results["getVisibleJiraProjects"] = structured(
        {{"values", json::array({{{"key", "ENG"}, {"name", "Engine"}}, {{"key", "bad"}, {"name", "x"}}, {{"key", "OPS"}}})}});
    const auto choices = jira->choices(account, Patience::app(), {});
    EXPECT_EQ(choices.at("project"), (std::vector<AccountChoice>{{"ENG", "Engine", std::nullopt}}));

    const auto seen = calls();
    ASSERT_EQ(seen.size(), 9u);
    EXPECT_FALSE(seen[0].contains("description"));
    EXPECT_EQ(seen[0]["issueTypeName"], "Task");
    EXPECT_EQ(seen[1]["description"], "Steps");
    EXPECT_EQ(seen[5]["transition"], json({{"id", "11"}}));
    EXPECT_EQ(seen[6]["fields"], json({{"duedate", "2026-03-09"}}));
    EXPECT_EQ(seen[7]["commentBody"], "Looks good");
    EXPECT_EQ(seen[8]["maxResults"], 50);
    for (const auto& each : seen) EXPECT_EQ(each["cloudId"], "cloud-1");
}

TEST_F(AtlassianTest, aNeverCheckedAccountCallsNothing) {
    AppQuery words;
    words.what = AppQuery::Words{"login"};
    EXPECT_EQ(outcome([&] { find(words); }), "MCPProblem.changed");
    EXPECT_TRUE(calls().empty());
}

TEST_F(AtlassianTest, confluenceFindsPages) {
    prepare();
    fake.results["searchConfluence"] = structured({{"results",
        json::array({{{"content", {{"id", "101"}, {"type", "page"}, {"title", "Runbook"}, {"_links", {{"webui", "/spaces/OPS/pages/101"}}}}},
                      {"excerpt", "How to restart"},
                      {"lastModified", "2026-03-01T10:00:00.000Z"}},
                     {{"content", {{"id", "102"}, {"type", "attachment"}, {"title", "log.txt"}}}},
                     {{"id", "103"}, {"title", "Plain"}, {"url", "https://evil.example/x"}}})}});
    AppQuery words;
    words.what = AppQuery::Words{"restart: db"};
    const auto pages = confluence->find(words, account, calendar, Patience::app(), {});
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].kind, AppItem::Kind::page);
    EXPECT_EQ(pages[0].link, "https://acme.atlassian.net/wiki/spaces/OPS/pages/101");
    EXPECT_EQ(pages[0].excerpt, "How to restart");
    EXPECT_EQ(pages[1].link, std::nullopt);
    AppQuery mine;
    mine.what = AppQuery::Mine{};
    confluence->find(mine, account, calendar, Patience::app(), {});
    AppQuery reviews;
    reviews.what = AppQuery::Reviews{};
    EXPECT_TRUE(confluence->find(reviews, account, calendar, Patience::app(), {}).empty());
    const auto seen = calls();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0]["cql"], R"(text ~ "restart db" AND type in (page, blogpost) ORDER BY lastmodified DESC)");
    EXPECT_EQ(seen[0]["limit"], 8);
    EXPECT_EQ(seen[0]["cloudId"], "cloud-1");
    EXPECT_EQ(seen[1]["cql"], "contributor = currentUser() AND type in (page, blogpost) ORDER BY lastmodified DESC");
}

json linearIssue(const std::string& identifier, const std::string& title, json more = json::object()) {
    json issue = {{"id", "uuid-" + identifier}, {"identifier", identifier}, {"title", title}};
    issue.update(more);
    return issue;
}

// A sign-in fails only for a tool an app reads with: a writing tool the
// server lacks, or lists with other parameters, leaves its own action out.
TEST(MCPConnectors, needOnlyToolsTheyReadWith) {
    const std::vector<std::pair<std::shared_ptr<MCPSource>, const MCPServer*>> connectors{
        {std::make_shared<NotionApp>("notion", nullptr), &NotionApp::server()},
        {std::make_shared<LinearApp>("linear", nullptr), &LinearApp::server()},
        {std::make_shared<JiraApp>("jira", nullptr), &JiraApp::server()},
    };
    for (const auto& [connector, server] : connectors) {
        EXPECT_FALSE(connector->needs().empty()) << connector->app();
        for (const auto& names : connector->needs())
            for (const auto& name : names) {
                const auto use = server->tools.find(name);
                ASSERT_NE(use, server->tools.end()) << name;
                EXPECT_FALSE(use->second.writes) << connector->app() << " needs " << name;
            }
    }
}

TEST(LinearText, readsEveryShapeOfAnswer) {
    Account account;
    account.provider = "linear";
    account.subject = "u";
    const platform::Calendar calendar{"gregorian", "UTC", "en_US_POSIX"};
    const json one = linearIssue("ENG-1", "a");
    const std::vector<std::pair<json, std::size_t>> shapes{
        {json::array({one, one}), 2},
        {{{"issues", nullptr}, {"nodes", json::array({one})}}, 1},
        {{{"data", json::array({one, 5})}}, 1},
        {one, 1},
        {{{"identifier", "ENG-2"}}, 0},  // no title
        {{{"count", 3}}, 0},
    };
    for (const auto& [answer, count] : shapes)
        EXPECT_EQ(LinearApp::items(*JSON::read(answer.dump()), account, calendar).size(), count) << answer.dump();

    const json full = json::array({
        linearIssue("ENG-3", "Fix", {{"status", "In Review"}, {"statusType", "duplicate"},
                                     {"assignee", {{"displayName", "Mina"}}}, {"dueDate", "2026-03-09"},
                                     {"url", "https://linear.app/acme/issue/ENG-3"}, {"team", {{"name", "Engine"}}}}),
        {{"id", "0f3a9c6e-aaaa-bbbb-cccc-1234567890ab"}, {"title", "opaque"},
         {"state", {{"name", "Doing"}, {"type", "started"}}}, {"url", "https://evil.example/x"},
         {"project", "Launch"}, {"team", "Ops"}},
    });
    const auto items = LinearApp::items(*JSON::read(full.dump()), account, calendar);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].key, "ENG-3");
    EXPECT_EQ(items[0].state, "In Review");
    EXPECT_EQ(items[0].stage, AppItem::Stage::dropped);
    EXPECT_EQ(items[0].person, "Mina");
    EXPECT_EQ(items[0].place, "Engine");
    EXPECT_EQ(items[0].due, AppText::day("2026-03-09", calendar));
    EXPECT_EQ(items[0].link, "https://linear.app/acme/issue/ENG-3");
    EXPECT_EQ(items[1].id, "0f3a9c6e-aaaa-bbbb-cccc-1234567890ab");
    EXPECT_EQ(items[1].key, "");
    EXPECT_EQ(items[1].stage, AppItem::Stage::going);
    EXPECT_EQ(items[1].link, std::nullopt);
    EXPECT_EQ(items[1].place, "Launch");
    EXPECT_EQ(items[1].team, "Ops");
}

TEST_F(LinearTest, findsByKeyWordsAndMine) {
    prepare();
    fake.results["get_issue"] = structured({{"issue", linearIssue("ENG-7", "Seven")}});
    AppQuery key;
    key.what = AppQuery::Key{"eng-7"};
    EXPECT_EQ(find(key).size(), 1u);
    key.what = AppQuery::Key{"ENG-8"};
    EXPECT_TRUE(find(key).empty());

    fake.results["list_issues"] = structured({{"issues", json::array({
        linearIssue("ENG-1", "done", {{"statusType", "completed"}, {"dueDate", "2026-03-03"}}),
        linearIssue("ENG-2", "dropped", {{"statusType", "canceled"}}),
        linearIssue("ENG-3", "odd state", {{"statusType", "paused"}, {"dueDate", "2026-03-03"}}),
        linearIssue("ENG-4", "other day", {{"statusType", "started"}, {"dueDate", "2026-03-05"}}),
        linearIssue("ENG-5", "no due", {{"statusType", "unstarted"}}),
        linearIssue("ENG-6", "second day", {{"statusType", "backlog"}, {"dueDate", "2026-03-09"}}),
    })}});
    AppQuery mine;
    mine.what = AppQuery::Mine{};
    mine.most = 5;
    std::vector<std::string> keys;
    for (const auto& item : find(mine)) keys.push_back(item.key);
    EXPECT_EQ(keys, (std::vector<std::string>{"ENG-3", "ENG-4", "ENG-5", "ENG-6"}));
    mine.days = {*AppText::day("2026-03-03", calendar), *AppText::day("2026-03-09", calendar)};
    keys.clear();
    for (const auto& item : find(mine)) keys.push_back(item.key);
    EXPECT_EQ(keys, (std::vector<std::string>{"ENG-3", "ENG-6"}));

    AppQuery words;
    words.what = AppQuery::Words{"login bug"};
    words.most = 2;
    EXPECT_EQ(find(words).size(), 2u);
    AppQuery reviews;
    reviews.what = AppQuery::Reviews{};
    EXPECT_TRUE(find(reviews).empty());

    const auto seen = calls();
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_EQ(seen[0]["id"], "eng-7");
    EXPECT_EQ(seen[2]["limit"], 40);
    EXPECT_EQ(seen[2]["assignee"], "me");
    EXPECT_FALSE(seen[2].contains("query"));
    EXPECT_EQ(seen[4]["query"], "login bug");
    EXPECT_EQ(seen[4]["limit"], 2);
    EXPECT_EQ(seen[4]["orderBy"], "updatedAt");

    fake.results["get_issue"] = {{"error", {{"code", -32001}, {"message", "Entity not found"}}}};
    EXPECT_TRUE(find(key).empty());
    fake.results["list_issues"] = {{"content", {{{"type", "text"}, {"text", "none"}}}}};
    EXPECT_EQ(outcome([&] { find(words); }), "ConnectionError.broken");
}

TEST_F(LinearTest, makesFindsEarlierCreationsAndListsStatesAndTeams) {
    prepare();
    fake.results["save_issue"] = structured({{"issue", linearIssue("ENG-9", "Fix login")}});
    auto made = linear->make({"Fix login", "team-1", "", std::nullopt, false}, account, calendar, Patience::app());
    ASSERT_TRUE(made.has_value());
    EXPECT_EQ(made->key, "ENG-9");
    linear->make({"Fix login", "team-1", "Steps", "2026-03-09", true}, account, calendar, Patience::app());
    fake.results["save_issue"] = structured({{"success", true}});
    EXPECT_FALSE(linear->make({"Fix login", "team-1", "", std::nullopt, false}, account, calendar, Patience::app()));

    const std::string longTitle(300, 'y');
    fake.results["list_issues"] = structured(json::array(
        {linearIssue("ENG-10", "Fix login page"), linearIssue("ENG-11", MailText::oneLine(longTitle, 200))}));
    const auto since = *platform::iso8601::parse("2026-03-09T10:00:00Z", false);
    const auto earlier = linear->made(longTitle, since, account, calendar, Patience::app());
    ASSERT_TRUE(earlier.has_value());
    EXPECT_EQ(earlier->key, "ENG-11");
    EXPECT_FALSE(linear->made("Fix", since, account, calendar, Patience::app()));

    fake.results["list_issue_statuses"] = structured(
        {{"states", json::array({{{"id", "s1"}, {"name", "Todo"}}, {{"id", "s2"}}, {{"id", 7}, {"name", "Done"}}})}});
    EXPECT_EQ(linear->states("team-1", account, Patience::app()),
              (std::vector<AccountChoice>{{"s1", "Todo", std::nullopt}, {"7", "Done", std::nullopt}}));
    fake.results["list_teams"] = structured(json::array({{{"id", "team-1"}, {"name", "Engine"}}, {{"name", "no id"}}}));
    EXPECT_EQ(linear->choices(account, Patience::app(), {}).at("team"),
              (std::vector<AccountChoice>{{"team-1", "Engine", std::nullopt}}));

    const auto seen = calls();
    ASSERT_EQ(seen.size(), 7u);
    EXPECT_EQ(seen[0], json({{"title", "Fix login"}, {"team", "team-1"}}));
    EXPECT_EQ(seen[1], json({{"title", "Fix login"}, {"team", "team-1"}, {"description", "Steps"},
                             {"dueDate", "2026-03-09"}, {"assignee", "me"}}));
    EXPECT_EQ(seen[3]["creator"], "me");
    EXPECT_EQ(seen[3]["createdAt"], "2026-03-09T09:59:00Z");
    EXPECT_EQ(seen[3]["limit"], 20);
    EXPECT_EQ(seen[5]["team"], "team-1");
    EXPECT_EQ(seen[6]["limit"], 50);
}

TEST_F(LinearTest, madeIsUnsureWithoutTheFittedParameters) {
    json tools = listed(LinearApp::server());
    for (auto& tool : tools)
        if (tool["name"] == "list_issues") tool["inputSchema"]["properties"].erase("creator");
    fake.tools = tools;
    prepare();
    EXPECT_EQ(outcome([&] { linear->made("Fix", platform::Date::now(), account, calendar, Patience::app()); }),
              "MCPProblem.unsure");
    EXPECT_TRUE(calls().empty());
}

TEST_F(AtlassianTest, jiraIssueHome) {
    prepare();
    const JiraIssues home(*jira);
    EXPECT_EQ(home.container(), "project");
    EXPECT_FALSE(home.hasDue());
    EXPECT_FALSE(home.hasMine());
    const auto day = *AppText::day("2026-03-09", calendar);
    EXPECT_EQ(outcome([&] { home.takeBack("ENG-1", account); }), "MCPProblem.invalid");
    EXPECT_EQ(outcome([&] { home.due("ENG-1", std::nullopt, account, calendar); }), "MCPProblem.invalid");
    EXPECT_EQ(outcome([&] { home.mine("ENG-1", account, calendar); }), "MCPProblem.invalid");
    // A project that is no key never reaches the query.
    EXPECT_EQ(outcome([&] { home.made("Fix", "ENG\" OR project = \"X", day, account, calendar); }), "MCPProblem.invalid");
    EXPECT_TRUE(calls().empty());

    fake.results["createJiraIssue"] = structured({{"key", "ENG-40"}});
    fake.results["editJiraIssue"] = structured({});
    fake.results["transitionJiraIssue"] = structured({});
    fake.results["addCommentToJiraIssue"] = structured({});
    fake.results["getTransitionsForJiraIssue"] = structured(json::array({{{"id", "11"}, {"name", "Done"}}}));
    fake.results["searchJiraIssuesUsingJql"] = structured(json::array(
        {{{"key", "ENG-38"}, {"fields", {{"summary", "Fix login page"}}}}, {{"key", "ENG-40"}, {"fields", {{"summary", "Fix login"}}}}}));
    EXPECT_EQ(home.make("Fix login", "", "ENG", day, true, account, calendar)->key, "ENG-40");
    AppItem item;
    item.key = "ENG-40";
    EXPECT_EQ(home.states(item, account).size(), 1u);
    home.put("ENG-40", {"11", "Done", std::nullopt}, account, calendar);
    home.due("ENG-40", day, account, calendar);
    home.comment("Shipped", "ENG-40", account);
    const auto since = platform::Date::now().adding(-90);
    EXPECT_EQ(home.made("Fix login", "ENG", since, account, calendar)->key, "ENG-40");
    const auto seen = calls();
    ASSERT_EQ(seen.size(), 6u);
    EXPECT_EQ(seen[0], json({{"cloudId", "cloud-1"}, {"projectKey", "ENG"}, {"issueTypeName", "Task"}, {"summary", "Fix login"}}));
    EXPECT_EQ(seen[1]["issueIdOrKey"], "ENG-40");
    EXPECT_EQ(seen[2]["transition"], json({{"id", "11"}}));
    EXPECT_EQ(seen[3]["fields"], json({{"duedate", "2026-03-09"}}));
    EXPECT_EQ(seen[4]["commentBody"], "Shipped");
    EXPECT_EQ(seen[5]["jql"], "project = \"ENG\" AND summary ~ \"Fix login\" AND reporter = currentUser() AND "
                              "created >= -3m ORDER BY created DESC");
}

TEST_F(LinearTest, linearIssueHome) {
    prepare();
    const LinearIssues home(*linear);
    EXPECT_EQ(home.container(), "team");
    EXPECT_TRUE(home.hasDue());
    EXPECT_TRUE(home.hasMine());
    fake.results["save_issue"] = structured({{"issue", linearIssue("ENG-9", "Fix login", {{"team", "Engine"}})}});
    fake.results["save_comment"] = structured({{"success", true}});
    fake.results["list_issue_statuses"] = structured(json::array({{{"id", "s1"}, {"name", "Todo"}}}));
    const auto day = *AppText::day("2026-03-09", calendar);
    const auto made = home.make("Fix login", "", "team-1", day, true, account, calendar);
    ASSERT_TRUE(made.has_value());
    EXPECT_EQ(home.states(*made, account).size(), 1u);
    home.put("ENG-9", {"s1", "Todo", std::nullopt}, account, calendar);
    home.due("ENG-9", day, account, calendar);
    home.mine("ENG-9", account, calendar);
    home.takeBack("ENG-9", account);
    home.comment("Shipped", "ENG-9", account);
    EXPECT_EQ(outcome([&] { home.states(AppItem{}, account); }), "MCPProblem.invalid");
    const auto seen = calls();
    ASSERT_EQ(seen.size(), 7u);
    EXPECT_EQ(seen[0], json({{"title", "Fix login"}, {"team", "team-1"}, {"dueDate", "2026-03-09"}, {"assignee", "me"}}));
    EXPECT_EQ(seen[1], json({{"team", "Engine"}}));
    EXPECT_EQ(seen[2], json({{"id", "ENG-9"}, {"state", "s1"}}));
    EXPECT_EQ(seen[3], json({{"id", "ENG-9"}, {"dueDate", "2026-03-09"}}));
    EXPECT_EQ(seen[4], json({{"id", "ENG-9"}, {"assignee", "me"}}));
    EXPECT_EQ(seen[5], json({{"id", "ENG-9"}, {"state", "Canceled"}}));
    EXPECT_EQ(seen[6], json({{"issueId", "ENG-9"}, {"body", "Shipped"}}));
}

// The hub's Linear connector over the same server, reached by a run.
TEST(TrackerRuns, aRunProposesALinearIssueFromTheHubsPerformers) {
    testing::LocalServer server(&testing::serviceCertificates());
    FakeMCP fake(server, "/mcp");
    server.start();
    fake.modern = false;
    fake.tools = listed(LinearApp::server());
    fake.results["list_teams"] =
        structured({{"teams", json::array({{{"id", "team-1"}, {"name", "Engine"}}, {{"id", "team-2"}, {"name", "Design"}}})}});
    auto store = std::make_shared<MemoryStore>();
    const auto hub = std::make_shared<Connections>(Connections::Config(testing::everyService()), store,
                                                   testing::netToServices(server.port()));
    const auto row = AppService::of("linear");
    const auto now = platform::Date::now();
    auto record = testing::recordOf("lin-user", "good", now, now.adding(3600));
    record.provider = row->provider;
    record.scopes = row->needs;
    if (row->writes) record.scopes.insert(row->writes->begin(), row->writes->end());
    testing::store(hub->keepers().at(row->provider)->book(), record);
    ConnectionsFind(hub).prepare("linear", record.account());

    Runner runner;
    runner.tools = ToolBox().withAccounts(hub);
    runner.request = planner::request(planner::builtIn("auto"), "add fix login bug to linear", std::nullopt, {"en"});
    const auto proposed = testing::proposalOf(runner);
    ASSERT_TRUE(proposed.has_value());
    EXPECT_EQ(proposed->kind, "linear.issue");
    EXPECT_NE(proposed->text("title").find("fix login bug"), std::string::npos) << proposed->text("title");
    const auto teams = proposed->choice("container");
    ASSERT_TRUE(teams.has_value());
    std::vector<std::string> names;
    for (const auto& option : teams->options) names.push_back(option.title);
    EXPECT_EQ(names, (std::vector<std::string>{"Engine", "Design"}));
}

}  // namespace
}  // namespace velmoran
