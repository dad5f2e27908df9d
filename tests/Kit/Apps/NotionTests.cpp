// The Notion connector against an MCP server standing for Notion's, on local
// TLS under its own host name, and the page and append actions over it.
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include "Platform/Foundation/Json.hpp"

#include "VelmoranKit/Apps/AppService.hpp"
#include "VelmoranKit/Apps/Connections.hpp"
#include "VelmoranKit/Apps/ConnectionsFind.hpp"
#include "VelmoranKit/Apps/NotionActions.hpp"
#include "VelmoranKit/Apps/NotionApp.hpp"
#include "VelmoranKit/Apps/OrderToken.hpp"
#include "VelmoranKit/Engine/EngineError.hpp"
#include "VelmoranKit/Find/Choosing.hpp"
#include "tests/Kit/Apps/HubFixture.hpp"
#include "tests/Kit/Apps/RunFixture.hpp"
#include "tests/Kit/Engine/PlannerFixture.hpp"
#include "tests/support/FakeServices.hpp"
#include "tests/support/TempHome.hpp"

namespace velmoran {
namespace {

using nlohmann::json;
using testing::FakeMCP;
using testing::outcome;

json page(const std::string& id, const std::string& title, json more = json::object()) {
    json out{{"id", id}, {"type", "page"}, {"title", title}, {"url", "https://www.notion.so/" + id}};
    out.update(more);
    return out;
}

// Notion's server as it lists its tools: those this connector calls, under
// their published names, and the search with its published parameters; an
// earlier published list, without the tool listing recent pages.
json published() {
    const std::set<std::string> names{"notion-get-self",     "notion-fetch",         "notion-create-pages",
                                      "notion-update-page",  "notion-create-comment", "notion-get-users",
                                      "notion-get-comments", "notion-move-pages",     "notion-duplicate-page"};
    json out = json::array();
    for (const auto& tool : FakeMCP::toolsOf(NotionApp::server()))
        if (names.contains(tool["name"].get<std::string>())) out.push_back(tool);
    const json user = {{"type", "array"}, {"items", {{"type", "string"}}}};
    const json range = {{"type", "object"},
                        {"properties", {{"start_date", {{"type", "string"}}}, {"end_date", {{"type", "string"}}}}},
                        {"additionalProperties", false}};
    out.push_back(
        {{"name", "notion-search"},
         {"inputSchema",
          {{"type", "object"},
           {"properties",
            {{"query", {{"type", "string"}}},
             {"query_type", {{"type", "string"}, {"enum", {"internal", "user"}}}},
             {"page_url", {{"type", "string"}}},
             {"filters",
              {{"type", "object"},
               {"properties",
                {{"created_by_user_ids", user},
                 {"edited_by_user_ids", user},
                 {"created_date_range", range},
                 {"last_edited_date_range", range}}},
               {"additionalProperties", false}}},
             {"sort", {{"type", "string"}, {"enum", {"relevance", "last_edited", "created"}}}},
             {"page_size", {{"type", "integer"}, {"minimum", 1}, {"maximum", 50}}},
             {"max_highlight_length", {{"type", "integer"}, {"minimum", 0}, {"maximum", 500}}}}},
           {"required", {"query"}},
           {"additionalProperties", false}}}});
    return out;
}

Account notionAccount() {
    Account account;
    account.provider = "notion";
    account.subject = "no-1";
    return account;
}

TEST(NotionText, itemsReadDefensively) {
    const std::string edited40 = "2026-03-04T10:00:00.000000000000000+09:00";
    ASSERT_EQ(edited40.size(), 41u);
    struct Case {
        std::string name;
        json element;
        std::optional<std::string> title;  // nothing: no item
    };
    const std::vector<Case> cases{
        {"a page", page("p1", "Roadmap"), "Roadmap"},
        {"a user", page("u1", "Kim", {{"type", "user"}}), std::nullopt},
        {"a null type", page("p2", "Plain", {{"type", nullptr}}), "Plain"},
        {"a numeric type", page("p3", "Odd", {{"type", 3}}), "Odd"},
        {"a type object", page("p3", "Odd", {{"type", {{"name", "page"}}}}), std::nullopt},
        {"a numeric title", page("p4", "x", {{"title", 2026}}), "2026"},
        {"a title object", page("p5", "x", {{"title", {{"name", "Named"}}}}), "Named"},
        {"an empty title", page("p6", ""), "Untitled"},
        {"another host", page("p7", "Evil", {{"url", "https://evil.example/p7"}}), std::nullopt},
        {"not an object", json::array(), std::nullopt},
    };
    for (const auto& c : cases) {
        const auto items = NotionApp::items(*JSON::read(json::array({c.element}).dump()), notionAccount());
        EXPECT_EQ(items.empty() ? std::nullopt : std::optional(items[0].title), c.title) << c.name;
    }
    const auto read = [](json element) {
        return NotionApp::items(*JSON::read(json::array({element}).dump()), notionAccount()).at(0);
    };
    EXPECT_EQ(read(page("p", "x", {{"id", "has space"}, {"url", "https://www.notion.so/abc"}})).id,
              "https://www.notion.so/abc");
    EXPECT_EQ(read(page("d", "Tasks", {{"type", "data_source"}})).state, "Database");
    EXPECT_EQ(read(page("p", "x", {{"path", json::array({{{"name", "Team"}}, "Roadmaps"})}})).place, "Roadmaps");
    EXPECT_EQ(read(page("p", "x", {{"last_edited_time", edited40}})).updated, std::nullopt);
    EXPECT_TRUE(read(page("p", "x", {{"last_edited_time", edited40.substr(0, 29) + "+09:00"}})).updated.has_value());
    // Lists under each named member, and only the first 50 elements.
    json many = json::array();
    for (int i = 0; i < 60; ++i) many.push_back(page("p" + std::to_string(i), "P"));
    for (const char* member : {"results", "pages", "items"})
        EXPECT_EQ(NotionApp::items(*JSON::read(json{{member, many}}.dump()), notionAccount()).size(), 50u) << member;
}

TEST(NotionText, plainAndEscaped) {
    EXPECT_EQ(NotionApp::plain("# Plan\n\n**Ship** the [login fix](https://x.example/a) <b>today</b>  "),
              "Plan Ship the login fix today");
    EXPECT_EQ(NotionApp::plain("## ** __ \n > |"), std::nullopt);
    const std::string long20k(25000, 'a');
    EXPECT_EQ(NotionApp::plain(long20k)->size(), 1500u);
    EXPECT_EQ(NotionApp::escaped("a\\b<c>[d]{e}\r\nf"), "a\\\\b\\<c\\>\\[d\\]\\{e\\}\nf");
}

// Notion's server with one account whose tools were checked.
class NotionTest : public ::testing::Test {
protected:
    NotionTest() : server(&testing::serviceCertificates()), fake(server, "/mcp") {
        server.start();
        fake.handshake = false;
        fake.tools = published();
        fake.tokens = {"token-no-1", "token-no-2"};
        hub = std::make_shared<Connections>(Connections::Config(testing::everyService()), store,
                                            testing::netToServices(server.port()));
        account = testing::signedIn(*hub, "notion", "no-1");
        ConnectionsFind(hub).prepare("notion", account);
        fake.clearSeen();
        context.now = platform::Date::now();
        context.calendar = platform::Calendar::current();
        context.title = [](const std::string&, const std::string&, std::stop_token) { return std::string("Short"); };
    }
    NotionApp& notion() { return *std::dynamic_pointer_cast<NotionApp>(hub->source("notion")); }
    std::vector<json> calls(const std::string& tool = "") {
        std::vector<json> out;
        for (const auto& seen : fake.seen())
            if (seen.method == "tools/call" && (tool.empty() || seen.body["params"]["name"] == tool))
                out.push_back(seen.body["params"]["arguments"]);
        return out;
    }
    std::optional<ActionAsk> reads(const ActionPerformer& performer, const std::string& text,
                                   std::optional<std::string> copied = std::nullopt) {
        AskedDraft draft;
        draft.text = text;
        draft.language = "en";
        draft.copied = std::move(copied);
        return performer.reads(draft);
    }
    template <class Call>
    static std::string refusal(Call&& call) {
        try {
            call();
        } catch (const EngineError& error) {
            return error.text();
        } catch (const ActionError& error) {
            return error.message;
        }
        return "no error";
    }

    testing::LocalServer server;
    FakeMCP fake;
    std::shared_ptr<MemoryStore> store = std::make_shared<MemoryStore>();
    std::shared_ptr<Connections> hub;
    Account account;
    ActionContext context;
};

TEST_F(NotionTest, findAndRead) {
    fake.results["notion-search"] = FakeMCP::structured({{"results", json::array({page("p1", "Roadmap 2025")})}});
    AppQuery query;
    query.what = AppQuery::Words{"roadmap"};
    query.most = 5;
    EXPECT_EQ(notion().find(query, account, context.calendar, Patience::app(), {}).size(), 1u);
    // The recent pages come from the search too, newest edit first even
    // where Notion's plan leaves them in another order.
    fake.results["notion-search"] = FakeMCP::structured(
        {{"results", json::array({page("p2", "Recent", {{"timestamp", "2026-03-01T10:00:00.000Z"}}),
                                  page("d1", "Tasks", {{"type", "database"}, {"timestamp", "2026-03-04T10:00:00.000Z"}})})}});
    query.what = AppQuery::Mine{};
    const auto recent = notion().find(query, account, context.calendar, Patience::app(), {});
    ASSERT_EQ(recent.size(), 2u);
    EXPECT_EQ(recent[0].id, "d1");
    query.what = AppQuery::Reviews{};
    EXPECT_TRUE(notion().find(query, account, context.calendar, Patience::app(), {}).empty());
    const auto sent = calls();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0], json({{"query", "roadmap"}, {"page_size", 5}, {"max_highlight_length", 120}}));
    EXPECT_EQ(sent[1], json({{"query", ""},
                             {"sort", "last_edited"},
                             {"filters", {{"edited_by_user_ids", {"me"}}}},
                             {"page_size", 5}}));

    const auto choices = notion().choices(account, Patience::app(), {}).at("page");
    ASSERT_EQ(choices.size(), 2u);
    EXPECT_EQ(choices[0].kind, "database");
    EXPECT_EQ(calls().back()["page_size"], 25);

    // No structured content: the read is broken.
    fake.results["notion-search"] = {{"content", json::array({{{"type", "text"}, {"text", "no json"}}})}};
    query.what = AppQuery::Words{"x"};
    EXPECT_EQ(outcome([&] { notion().find(query, account, context.calendar, Patience::app(), {}); }),
              "ConnectionError.broken");

    fake.results["notion-fetch"] = FakeMCP::structured({{"text", "# Notes\n[a link](https://x.example) <i>kept</i>"}});
    EXPECT_EQ(notion().body("p1", account, Patience::app()), "Notes a link kept");
    FoundItem found;
    found.app = "notion";
    found.id = account.id() + "/p1";
    EXPECT_EQ(ConnectionsFind(hub).body(found), "Notes a link kept");
    fake.results["notion-fetch"] = FakeMCP::structured({{"text", "rows"}, {"metadata", {{"type", "database"}}}});
    EXPECT_EQ(notion().body("d1", account, Patience::app()), std::nullopt);
}

TEST_F(NotionTest, recentPagesFromTheirToolElseTheWorkspacesFromTheSearch) {
    AppQuery mine;
    mine.what = AppQuery::Mine{};
    mine.most = 5;
    fake.results["notion-list-recent-pages"] = FakeMCP::structured({{"pages", json::array({page("p2", "Mine")})}});
    fake.results["notion-search"] = FakeMCP::structured({{"results", json::array({page("p1", "Anyone's")})}});
    json listing = published();
    listing.push_back({{"name", "notion-list-recent-pages"},
                       {"inputSchema",
                        {{"type", "object"},
                         {"properties", {{"limit", {{"type", "integer"}}}, {"cursor", {{"type", "string"}}}}}}}});
    json older = json::array();
    for (const auto& tool : published())
        older.push_back(tool["name"] != "notion-search"
                            ? tool
                            : json{{"name", "notion-search"},
                                   {"inputSchema",
                                    {{"type", "object"},
                                     {"properties", {{"query", {{"type", "string"}}}, {"page_size", {{"type", "integer"}}}}},
                                     {"required", {"query"}}}}});
    const json filters = {{"edited_by_user_ids", {"me"}}};
    struct Case {
        std::string name;
        json tools;
        std::string tool;
        json sent;
        std::string title, person;
    };
    // Without the tool the search's order and filter are asked for where it
    // takes them; Notion applies them on business plans only, so the pages
    // say they are the workspace's.
    for (const Case& c : std::vector<Case>{
             {"listed", listing, "notion-list-recent-pages", {{"limit", 5}}, "Mine", ""},
             {"not listed", published(), "notion-search",
              {{"query", ""}, {"sort", "last_edited"}, {"filters", filters}, {"page_size", 5}}, "Anyone's",
              "Recent in the workspace"},
             {"older search", older, "notion-search", {{"query", ""}, {"page_size", 5}}, "Anyone's",
              "Recent in the workspace"},
         }) {
        fake.tools = c.tools;
        ConnectionsFind(hub).prepare("notion", account);
        fake.clearSeen();
        const auto found = notion().find(mine, account, context.calendar, Patience::app(), {});
        ASSERT_EQ(found.size(), 1u) << c.name;
        EXPECT_EQ(found[0].title, c.title) << c.name;
        EXPECT_EQ(found[0].person, c.person) << c.name;
        EXPECT_EQ(calls(), std::vector<json>{c.sent}) << c.name;
        EXPECT_EQ(calls(c.tool).size(), 1u) << c.name;
    }
}

TEST_F(NotionTest, makingPages) {
    const json created = FakeMCP::structured({{"pages", json::array({page("n1", "Plan")})}});
    fake.results["notion-create-pages"] = created;
    const auto draft = notion().make("Plan", "", std::nullopt, false, account, Patience::app());
    ASSERT_TRUE(draft.has_value());
    EXPECT_EQ(draft->id, "n1");
    notion().make("Plan", "a <b>", AccountChoice{"p1", "Home", std::nullopt}, false, account, Patience::app());
    fake.results["notion-fetch"] = FakeMCP::structured(
        {{"text", "<data-source url=\"collection://0123456789abcdef0123456789abcdef\"> {\"Name\": {\"type\":\"title\"}}"}});
    notion().make("Row", "", AccountChoice{"d1", "Tasks", std::string("database")}, true, account, Patience::app());
    auto sent = calls("notion-create-pages");
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0], json({{"creation_mode", "draft"}, {"pages", {{{"properties", {{"title", "Plan"}}}}}}}));
    EXPECT_EQ(sent[1]["parent"], json({{"type", "page_id"}, {"page_id", "p1"}}));
    EXPECT_EQ(sent[1]["pages"][0]["content"], "a \\<b\\>");
    EXPECT_EQ(sent[2]["parent"], json({{"type", "data_source_id"}, {"data_source_id", "0123456789abcdef0123456789abcdef"}}));
    EXPECT_EQ(sent[2]["pages"][0]["properties"], json({{"Name", "Row"}}));

    // A database without a collection reference: nothing is created.
    fake.clearSeen();
    fake.results["notion-fetch"] = FakeMCP::structured({{"text", "no reference"}});
    EXPECT_EQ(outcome([&] {
                  notion().make("Row", "", AccountChoice{"d1", "Tasks", std::nullopt}, true, account, Patience::app());
              }),
              "MCPProblem.invalid");
    EXPECT_TRUE(calls("notion-create-pages").empty());
    fake.results["notion-create-pages"] = FakeMCP::structured({{"ok", true}});
    EXPECT_EQ(notion().make("Plan", "", std::nullopt, false, account, Patience::app()), std::nullopt);
}

TEST_F(NotionTest, pageAction) {
    NotionPageAction action(Orders{hub, "notion"}, notion());
    EXPECT_EQ(action.kind().id, "notion.page");
    EXPECT_EQ(action.kind().undo, std::nullopt);
    EXPECT_FALSE(reads(action, "add call the bank to the errands page in notion").has_value());
    EXPECT_FALSE(reads(action, "add this to notion").has_value());
    const auto copied = action.propose(*reads(action, "add this to notion", "Vendor call\nAsk about prices"), context, {});
    EXPECT_TRUE(copied.fromCopied);
    EXPECT_EQ(copied.text("title"), "Vendor call");
    EXPECT_FALSE(copied.text("notes").empty());

    const auto ten = action.propose(*reads(action, "add one two three four five six seven eight nine ten to notion"),
                                    context, {});
    EXPECT_EQ(ten.text("title"), "one two three four five six seven eight nine ten");
    EXPECT_FALSE(ten.value("notes").has_value());
    const auto eleven = action.propose(
        *reads(action, "add one two three four five six seven eight nine ten eleven to notion"), context, {});
    EXPECT_EQ(eleven.text("title"), "Short");
    EXPECT_EQ(eleven.text("notes"), "one two three four five six seven eight nine ten eleven");

    // Two accounts: each one's remembered page, then its private draft.
    hub->keepers().at("notion")->book().change("no-1", [](AccountRecord& record) {
        record.choices = std::map<std::string, AccountChoice>{{"page", AccountChoice{"p1", "Home", std::nullopt}}};
        record.place = "Acme";
    });
    testing::signedIn(*hub, "notion", "no-2");
    const auto two = action.propose(*reads(action, "add plan the offsite to notion"), context, {});
    const auto options = two.choice("container")->options;
    ASSERT_EQ(options.size(), 3u);
    EXPECT_EQ(options[0].title, "Home");
    EXPECT_EQ(options[0].subtitle, "Acme");
    EXPECT_EQ(options[1].title, "Private draft");
    EXPECT_EQ(options[2].subtitle, "");

    fake.results["notion-create-pages"] = FakeMCP::structured({{"pages", json::array({page("n1", "Plan the offsite")})}});
    auto proposal = two;
    auto choice = *proposal.choice("container");
    choice.selected = options[1].id;
    proposal.setValue("container", choice);
    const auto receipt = action.perform(proposal, {});
    EXPECT_EQ(OrderToken::read(receipt.token)->id, "n1");
    EXPECT_EQ(calls("notion-create-pages").back()["creation_mode"], "draft");
    EXPECT_EQ(refusal([&] { action.undo(receipt, {}); }), ActionError::notTakenBack);

    // The earlier attempt: a page of that title edited 60 s before the note.
    const auto since = platform::Date::now();
    const auto stamp = [](platform::Date date) { return platform::iso8601::format(date, false); };
    fake.results["notion-search"] = FakeMCP::structured(
        {{"results", json::array({page("n1", "plan the offsite", {{"last_edited_time", stamp(since.adding(-60))}})})}});
    EXPECT_TRUE(action.alreadyDone(proposal, since, {}).has_value());
    fake.results["notion-search"] = FakeMCP::structured(
        {{"results", json::array({page("n1", "plan the offsite", {{"last_edited_time", stamp(since.adding(-120))}})})}});
    EXPECT_EQ(refusal([&] { action.alreadyDone(proposal, since, {}); }), NotionPageAction::unknownLine);
    proposal.setValue("title", Proposal::Text{" "});
    EXPECT_EQ(refusal([&] { action.perform(proposal, {}); }), "Give it a title.");
}

TEST_F(NotionTest, appendAction) {
    NotionAppendAction action(Orders{hub, "notion"}, notion());
    const std::string order = "add 'call the vendor' to my Roadmap page in Notion";
    const auto ask = reads(action, order);
    ASSERT_TRUE(ask.has_value());
    EXPECT_EQ(ask->parts.at("page"), "Roadmap");
    EXPECT_EQ(ask->about, "call the vendor");
    fake.results["notion-search"] = FakeMCP::structured(
        {{"results", json::array({page("r5", "Roadmap 2025"), page("r6", "Roadmap 2026"),
                                  page("db", "Roadmap", {{"type", "database"}})})}});
    Choosing asked;
    try {
        action.propose(*ask, context, {});
        FAIL() << "no choice";
    } catch (const Choosing& choosing) {
        asked = choosing;
    }
    EXPECT_EQ(asked.title, "Which one?");
    EXPECT_EQ(asked.question, "notion.append");
    ASSERT_EQ(asked.items.size(), 2u);
    context.picked["notion.append"] = asked.items[1];
    const auto proposal = action.propose(*ask, context, {});
    EXPECT_EQ(proposal.choice("page")->selected, account.id() + "\x1F" + "r6");
    EXPECT_TRUE(std::holds_alternative<Proposal::Text>(*proposal.value("notes")));

    // A name differing only in case and spaces settles the page.
    context.picked.clear();
    fake.results["notion-search"] = FakeMCP::structured({{"results", json::array({page("r5", "road-map")})}});
    EXPECT_NO_THROW(action.propose(*ask, context, {}));
    fake.results["notion-search"] = FakeMCP::structured({{"results", json::array({page("db", "Roadmap", {{"type", "database"}})})}});
    EXPECT_EQ(refusal([&] { action.propose(*ask, context, {}); }), NotionAppendAction::noPageLine);

    fake.results["notion-update-page"] = FakeMCP::structured({{"ok", true}});
    action.perform(proposal, {});
    EXPECT_EQ(calls("notion-update-page").back(),
              json({{"page_id", "r6"}, {"command", "insert_content"}, {"content", "call the vendor"}}));

    // Short texts cannot be told from the page's tail; long ones are found
    // after the page reformatted them, unless they sit too far back.
    auto check = [&](const std::string& text, const std::string& pageText) {
        auto form = proposal;
        form.setValue("notes", Proposal::Text{text});
        fake.results["notion-fetch"] = FakeMCP::structured({{"text", pageText}});
        return action.alreadyDone(form, form.madeAt, {});
    };
    EXPECT_EQ(refusal([&] { check("ok", "a book"); }), NotionAppendAction::unknownLine);
    EXPECT_EQ(refusal([&] { check("🎉🎉", "anything"); }), NotionAppendAction::unknownLine);
    // Case is kept when comparing.
    EXPECT_FALSE(check("Call the vendor, about prices!", "# Roadmap\n- call the vendor about prices").has_value());
    EXPECT_TRUE(check("Call the vendor, about prices!", "# Roadmap\n- Call the vendor — about *prices*").has_value());
    EXPECT_FALSE(check("Call the vendor about prices", "Call the vendor about prices" + std::string(600, 'x')).has_value());
    EXPECT_EQ(refusal([&] { action.undo(ActionReceipt{}, {}); }), ActionError::notTakenBack);
}

TEST_F(NotionTest, theSameOrderTwiceMakesOnePageAndAddsOnce) {
    // Each order proposed anew and confirmed as a later keyboard host would.
    const testing::TempHome ledger;
    NotionPageAction pages(Orders{hub, "notion"}, notion());
    fake.results["notion-create-pages"] = FakeMCP::structured({{"pages", json::array({page("n1", "plan the offsite")})}});
    const auto order = *reads(pages, "add plan the offsite to notion");
    testing::confirmedByANewDesk(pages, pages.propose(order, context, {}), ledger.path());
    fake.results["notion-search"] = FakeMCP::structured({{"results", json::array({page(
        "n1", "plan the offsite", {{"last_edited_time", platform::iso8601::format(platform::Date::now(), false)}})})}});
    const auto again = testing::confirmedByANewDesk(pages, pages.propose(order, context, {}), ledger.path());
    EXPECT_EQ(OrderToken::read(again.token)->id, "n1");
    EXPECT_EQ(calls("notion-create-pages").size(), 1u);

    // What was added cannot be told from the page: added once all the same.
    NotionAppendAction append(Orders{hub, "notion"}, notion());
    fake.results["notion-search"] = FakeMCP::structured({{"results", json::array({page("r6", "Roadmap")})}});
    fake.results["notion-update-page"] = FakeMCP::structured({{"ok", true}});
    fake.results["notion-fetch"] = FakeMCP::structured({{"text", "# Roadmap\n- ok"}});
    const auto add = *reads(append, "add 'ok' to my Roadmap page in Notion");
    testing::confirmedByANewDesk(append, append.propose(add, context, {}), ledger.path());
    testing::confirmedByANewDesk(append, append.propose(add, context, {}), ledger.path());
    EXPECT_EQ(calls("notion-update-page").size(), 1u);
}

TEST_F(NotionTest, aRunChoosesThePageThenProposes) {
    fake.results["notion-search"] = FakeMCP::structured(
        {{"results", json::array({page("r5", "Roadmap 2025"), page("r6", "Roadmap 2026")})}});
    Runner runner;
    runner.tools = ToolBox().withAccounts(hub);
    runner.request = planner::request(planner::builtIn("auto"), "add 'call the vendor' to my Roadmap page in Notion",
                                      std::nullopt, {"en"});
    std::optional<Choosing> choice;
    try {
        runner.run([](const RunEvent&) {}, {});
    } catch (const Choosing& choosing) {
        choice = choosing;
    }
    ASSERT_TRUE(choice.has_value());
    EXPECT_EQ(choice->title, "Which one?");
    runner.request.picked[choice->question] = choice->items.at(0);
    const auto proposed = testing::proposalOf(runner);
    ASSERT_TRUE(proposed.has_value());
    EXPECT_EQ(proposed->kind, "notion.append");
    EXPECT_EQ(proposed->text("notes"), "call the vendor");
}

}  // namespace
}  // namespace velmoran
