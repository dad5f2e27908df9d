// The GitHub, Google Drive and OneDrive readers against fakes of GitHub's
// REST interface, the Drive interface and Graph's drive on local TLS under
// their own host names, in their documented JSON, recording what they get.
#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include "Platform/Foundation/Json.hpp"

#include "Platform/Runtime/Clock.hpp"
#include "VelmoranKit/Apps/AppFinder.hpp"
#include "VelmoranKit/Apps/AppService.hpp"
#include "VelmoranKit/Apps/AppText.hpp"
#include "VelmoranKit/Apps/Connections.hpp"
#include "VelmoranKit/Apps/ConnectionsFind.hpp"
#include "VelmoranKit/Apps/GitHubApp.hpp"
#include "VelmoranKit/Apps/IssueHome.hpp"
#include "VelmoranKit/Apps/GoogleDriveApp.hpp"
#include "VelmoranKit/Apps/MCPRecords.hpp"
#include "VelmoranKit/Apps/OneDriveApp.hpp"
#include "VelmoranKit/Apps/SecretStore.hpp"
#include "VelmoranKit/Engine/EngineError.hpp"
#include "VelmoranKit/Engine/Runner.hpp"
#include "VelmoranKit/Find/Choosing.hpp"
#include "VelmoranKit/Text/Say.hpp"
#include "tests/Kit/Apps/HubFixture.hpp"
#include "tests/Kit/Engine/PlannerFixture.hpp"
#include "tests/support/FakeServices.hpp"
#include "tests/support/RestFake.hpp"

namespace velmoran {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

using Seen = testing::RestFake::Seen;

// GitHub, Drive and Graph on one server; each answer is set by the test.
// GitHub's issue search answers a GitHub App's user token 422 unless the
// query asks for issues or for pull requests, not both and not neither, and
// gives only items of the kind asked for.
struct Services : testing::RestFake {
    Services() : RestFake({R"(/search/.*)", R"(/repos/.*)", R"(/user/.*)", R"(/drive/.*)", R"(/v1\.0/.*)"}) {
        hook([this](const Seen& seen) { return searched(seen); });
    }

    void answer(const std::string& route, json body, int status = 200) {
        if (route == "GET /search/issues") {
            std::lock_guard held(searchLock);
            search = {status, body};
        }
        RestFake::answer(route, std::move(body), status);
    }

    std::optional<std::pair<int, json>> searched(const Seen& seen) {
        if (seen.method != "GET" || seen.path != "/search/issues") return std::nullopt;
        std::set<std::string> kinds;
        std::istringstream words(seen.params.count("q") ? seen.params.at("q") : "");
        for (std::string word; words >> word;) {
            if (word == "is:issue" || word == "type:issue") kinds.insert("issue");
            if (word == "is:pr" || word == "is:pull-request" || word == "type:pr") kinds.insert("pr");
        }
        if (kinds.size() != 1)
            return std::pair<int, json>{
                422, {{"message", "Validation Failed"},
                      {"errors", json::array({{{"resource", "Search"}, {"field", "q"}, {"code", "invalid"},
                                               {"message", "Query must include 'is:issue' or 'is:pull-request'"}}})}}};
        std::lock_guard held(searchLock);
        if (!search || search->first != 200 || !search->second.is_object() || !search->second.contains("items") ||
            !search->second["items"].is_array())
            return std::nullopt;
        json out = search->second;
        out["items"] = json::array();
        for (const auto& item : search->second["items"])
            if ((item.is_object() && item.contains("pull_request")) == kinds.contains("pr")) out["items"].push_back(item);
        return std::pair<int, json>{200, out};
    }

    std::mutex searchLock;
    std::optional<std::pair<int, json>> search;
};

json issue(const std::string& repository, int number, const std::string& title, const std::string& state = "open",
           json extra = json::object()) {
    json out{{"repository_url", "https://api.github.com/repos/" + repository},
             {"number", number},
             {"title", title},
             {"state", state},
             {"html_url", "https://github.com/" + repository + "/issues/" + std::to_string(number)},
             {"user", {{"login", "kim"}}},
             {"created_at", "2026-12-14T09:00:00Z"},
             {"updated_at", "2026-12-14T10:00:00Z"},
             {"body", "See https://github.com/acme/app/pull/1 and (https://example.com/x)."}};
    out.update(extra);
    return out;
}

class AppReaders : public ::testing::Test {
protected:
    AppReaders()
        : hub(std::make_shared<Connections>(Connections::Config(info()), store, testing::netToServices(services.server.port()),
                                            TokenKeeper::Now{}, clock)) {}

    static std::map<std::string, std::string> info() {
        auto all = testing::everyService();
        all["VLGoogleDrive"] = "YES";
        return all;
    }

    Account add(const std::string& app, const std::string& subject, const std::string& email) {
        return testing::signedIn(*hub, app, subject, email);
    }

    GitHubApp github() const {
        return GitHubApp("github", ServiceAPI{hub->keepers().at("github"), GitHubApp::headers(), {}});
    }

    Services services;
    std::shared_ptr<MemoryStore> store = std::make_shared<MemoryStore>();
    std::shared_ptr<platform::ManualClock> clock = std::make_shared<platform::ManualClock>();
    std::shared_ptr<Connections> hub;
    const platform::Calendar seoul{"gregorian", "Asia/Seoul", "en_US_POSIX"};
    const platform::Date monday = *platform::iso8601::parse("2026-12-13T15:00:00Z", false);  // Dec 14 in Seoul
};

TEST_F(AppReaders, gitHubQueriesAsTheSearchReadsThem) {
    struct Case {
        std::string name;
        AppQuery query;
        std::vector<std::string> q;  // one search per kind of item
    };
    auto query = [](AppQuery::What what, std::optional<AppQuery::Kinds> kinds = std::nullopt,
                    AppQuery::State state = AppQuery::State::any, AppQuery::Role role = AppQuery::Role::mine) {
        AppQuery out;
        out.what = std::move(what);
        out.kinds = kinds;
        out.state = state;
        out.role = role;
        return out;
    };
    AppQuery dated = query(AppQuery::Words{"login"});
    dated.days = {monday, monday.adding(86400)};
    dated.person = "ana-k";
    AppQuery named = query(AppQuery::Words{"login"});
    named.person = "Ana Kim";
    const std::vector<Case> cases{
        {"words", query(AppQuery::Words{"fix login"}), {"fix login is:issue involves:@me", "fix login is:pr involves:@me"}},
        {"myOpenPulls", query(AppQuery::Mine{}, AppQuery::Kinds::pulls, AppQuery::State::open),
         {"is:pr is:open author:@me"}},
        {"myIssues", query(AppQuery::Mine{}, AppQuery::Kinds::issues), {"is:issue involves:@me"}},
        {"assigned", query(AppQuery::Mine{}, std::nullopt, AppQuery::State::closed, AppQuery::Role::assigned),
         {"is:issue is:closed assignee:@me", "is:pr is:closed assignee:@me"}},
        {"merged", query(AppQuery::Words{""}, std::nullopt, AppQuery::State::merged, AppQuery::Role::authored),
         {"is:pr is:merged author:@me"}},
        {"mergedIssues", query(AppQuery::Mine{}, AppQuery::Kinds::issues, AppQuery::State::merged), {}},
        {"reviews", query(AppQuery::Reviews{}), {"is:pr is:open review-requested:@me"}},
        {"daysAndLogin", dated,
         {"login is:issue involves:@me involves:ana-k updated:2026-12-14..2026-12-15",
          "login is:pr involves:@me involves:ana-k updated:2026-12-14..2026-12-15"}},
        {"nameIsNoLogin", named, {"login is:issue involves:@me", "login is:pr involves:@me"}},
    };
    for (const auto& c : cases) EXPECT_EQ(GitHubApp::searches(c.query, seoul), c.q) << c.name;

    // Issues and pull requests asked for together: two searches, whose items
    // come back together most recently updated first, at most `most`.
    const auto me = add("github", "1", "kim");
    auto one = [](int number, const std::string& updated, bool pull) {
        json extra{{"updated_at", updated}};
        if (pull) extra["pull_request"] = json::object();
        return issue("acme/app", number, "Item " + std::to_string(number), "open", extra);
    };
    services.answer("GET /search/issues",
                    {{"items", json::array({one(1, "2026-12-14T12:00:00Z", false), one(3, "2026-12-13T11:00:00Z", false),
                                            one(2, "2026-12-14T11:00:00Z", true), one(4, "2026-12-12T11:00:00Z", true)})}});
    AppQuery both = query(AppQuery::Words{"sync"});
    both.most = 3;
    const auto merged = github().find(both, me, seoul, Patience(10s), {});
    std::vector<std::string> keys;
    for (const auto& each : merged) keys.push_back(each.key);
    EXPECT_EQ(keys, (std::vector<std::string>{"acme/app#1", "acme/app#2", "acme/app#3"}));
    EXPECT_EQ(services.take().size(), 2u);

    services.answer("GET /search/issues", {{"total_count", 2}, {"items", json::array({issue("acme/app", 7, "Fix login", "open",
                                                                                             {{"pull_request", json::object()}}),
                                                                                       json::array(), nullptr})}});
    AppQuery pulls = query(AppQuery::Mine{}, AppQuery::Kinds::pulls, AppQuery::State::open);
    pulls.most = 3;
    const auto items = github().find(pulls, me, seoul, Patience(10s), {});
    ASSERT_EQ(items.size(), 1u);
    const auto seen = services.take();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].params, (std::map<std::string, std::string>{
                                  {"q", "is:pr is:open author:@me"}, {"sort", "updated"}, {"order", "desc"}, {"per_page", "3"}}));
    EXPECT_EQ(seen[0].token, "Bearer token-1");
}

TEST_F(AppReaders, gitHubItemsFromIssuesAndPulls) {
    const std::string account = "github:1";
    const auto open = GitHubApp::item(*JSON::read(issue("acme/app", 7, "  Fix\nlogin ").dump()), account);
    ASSERT_TRUE(open);
    EXPECT_EQ(open->id, "acme/app#7");
    EXPECT_EQ(open->key, "acme/app#7");
    EXPECT_EQ(open->title, "Fix login");
    EXPECT_EQ(open->kind, AppItem::Kind::issue);
    EXPECT_EQ(open->state, "Open");
    EXPECT_EQ(open->stage, AppItem::Stage::waiting);
    EXPECT_EQ(open->person, "kim");
    EXPECT_EQ(open->team, "acme/app");
    EXPECT_EQ(open->link, "https://github.com/acme/app/issues/7");
    EXPECT_EQ(open->updated, platform::iso8601::parse("2026-12-14T10:00:00Z", false));
    EXPECT_EQ(open->links, (std::vector<std::string>{"https://github.com/acme/app/pull/1", "https://example.com/x"}));

    struct Case {
        std::string name;
        json extra;
        std::optional<AppItem::Kind> kind;  // nothing: no item
        std::string state;
        AppItem::Stage stage;
    };
    const std::vector<Case> cases{
        {"closed", {{"state", "closed"}, {"state_reason", "completed"}}, AppItem::Kind::issue, "Closed",
         AppItem::Stage::done},
        {"notPlanned", {{"state", "closed"}, {"state_reason", "not_planned"}}, AppItem::Kind::issue, "Closed",
         AppItem::Stage::dropped},
        {"mergedPull", {{"state", "closed"}, {"pull_request", {{"merged_at", "2026-12-14T11:00:00Z"}}}},
         AppItem::Kind::pullRequest, "Closed", AppItem::Stage::done},
        {"openPull", {{"pull_request", {{"merged_at", nullptr}}}}, AppItem::Kind::pullRequest, "Open",
         AppItem::Stage::waiting},
        {"assignee", {{"assignee", {{"login", "ana"}}}}, AppItem::Kind::issue, "Open", AppItem::Stage::waiting},
        {"otherHost", {{"html_url", "https://gitlab.com/acme/app/issues/7"}}, AppItem::Kind::issue, "Open",
         AppItem::Stage::waiting},
        {"noTitle", {{"title", nullptr}}, std::nullopt, "", AppItem::Stage::waiting},
        {"numberAsText", {{"number", "x"}}, std::nullopt, "", AppItem::Stage::waiting},
        {"foreignRepository", {{"repository_url", "https://example.com/repos/acme/app"}}, std::nullopt, "",
         AppItem::Stage::waiting},
        {"dotRepository", {{"repository_url", "https://api.github.com/repos/../app"}}, std::nullopt, "",
         AppItem::Stage::waiting},
        {"longUpdated", {{"updated_at", "2026-12-14T10:00:00.000000000000000000000Z"}}, AppItem::Kind::issue, "Open",
         AppItem::Stage::waiting},
    };
    for (const auto& c : cases) {
        const auto read = GitHubApp::item(*JSON::read(issue("acme/app", 7, "Fix", "open", c.extra).dump()), account);
        if (!c.kind) {
            EXPECT_FALSE(read) << c.name;
            continue;
        }
        ASSERT_TRUE(read) << c.name;
        EXPECT_EQ(read->kind, *c.kind) << c.name;
        EXPECT_EQ(read->state, c.state) << c.name;
        EXPECT_EQ(read->stage, c.stage) << c.name;
        if (c.name == "assignee") {
            EXPECT_EQ(read->person, "ana");
        }
        if (c.name == "otherHost") {
            EXPECT_EQ(read->link, std::nullopt);
        }
        if (c.name == "longUpdated") {
            EXPECT_EQ(read->updated, std::nullopt);
        }
    }
}

TEST_F(AppReaders, gitHubKeysNumbersAndBadInput) {
    const auto me = add("github", "1", "kim");
    auto keyed = [](const std::string& key) {
        AppQuery query;
        query.what = AppQuery::Key{key};
        return query;
    };
    services.answer("GET /repos/acme/app/issues/482", issue("acme/app", 482, "Speed up sync"));
    auto found = github().find(keyed("acme/app#482"), me, seoul, Patience(10s), {});
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].key, "acme/app#482");
    EXPECT_EQ(services.take().size(), 1u);
    EXPECT_TRUE(github().find(keyed("acme/app#483"), me, seoul, Patience(10s), {}).empty());  // 404: not there
    services.take();

    services.answer("GET /search/issues", {{"items", json::array({issue("acme/app", 48, "Other"),
                                                                 issue("acme/web", 482, "Speed up web")})}});
    found = github().find(keyed("#482"), me, seoul, Patience(10s), {});
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].key, "acme/web#482");
    auto seen = services.take();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].params["q"], "is:issue involves:@me");
    EXPECT_EQ(seen[1].params["q"], "is:pr involves:@me");

    for (const std::string key : {"#", "#abc", "acme/app#0", "a/b/c#1", "../x#1", "acme app#1"})
        EXPECT_TRUE(github().find(keyed(key), me, seoul, Patience(10s), {}).empty()) << key;
    EXPECT_TRUE(services.take().empty());

    services.answer("GET /search/issues", json::array());
    EXPECT_EQ(testing::outcome([&] { github().find(AppQuery{}, me, seoul, Patience(10s), {}); }),
              "ConnectionError.broken");
    services.answer("GET /search/issues", {{"message", "API rate limit exceeded"}}, 403);
    EXPECT_EQ(testing::outcome([&] { github().find(AppQuery{}, me, seoul, Patience(10s), {}); }),
              "ConnectionError.busy");

    json many = json::array();
    for (int i = 1; i <= 1000; ++i) many.push_back(issue("acme/app", i, "Issue " + std::to_string(i)));
    services.answer("GET /search/issues", {{"items", many}});
    EXPECT_EQ(github().find(AppQuery{}, me, seoul, Patience(10s), {}).size(), 8u);
}

TEST_F(AppReaders, gitHubRepositoriesAndWrites) {
    const auto me = add("github", "1", "kim");
    services.answer("GET /user/repos", json::array({{{"full_name", "acme/app"}}, {{"full_name", "bad name/x"}},
                                                    {{"name", "no-full-name"}}, {{"full_name", "kim/notes"}}}));
    const auto choices = github().choices(me, Patience(10s), {});
    ASSERT_EQ(choices.count("repository"), 1u);
    EXPECT_EQ(choices.at("repository"),
              (std::vector<AccountChoice>{{"acme/app", "acme/app", std::nullopt}, {"kim/notes", "kim/notes", std::nullopt}}));
    services.take();

    services.answer("POST /repos/acme/app/issues", issue("acme/app", 9, "New one"), 201);
    const auto made = github().make("New one", "Details", "acme/app", me, Patience(10s));
    ASSERT_TRUE(made);
    EXPECT_EQ(made->key, "acme/app#9");
    services.answer("POST /repos/acme/app/issues/9/comments", {{"id", 1}}, 201);
    github().comment("Looks good", "acme/app#9", me, Patience(10s));
    services.answer("PATCH /repos/acme/app/issues/9", issue("acme/app", 9, "New one", "closed"));
    github().set("acme/app#9", false, me, Patience(10s));
    github().make("Bare", "", "acme/app", me, Patience(10s));
    auto seen = services.take();
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(json::parse(seen[0].body), (json{{"title", "New one"}, {"body", "Details"}}));
    EXPECT_EQ(json::parse(seen[1].body), (json{{"body", "Looks good"}}));
    EXPECT_EQ(seen[2].method, "PATCH");
    EXPECT_EQ(json::parse(seen[2].body), (json{{"state", "closed"}}));
    EXPECT_EQ(json::parse(seen[3].body), (json{{"title", "Bare"}}));

    // Made within the window: created since 60 s before the moment, by the login.
    const auto moment = *platform::iso8601::parse("2026-12-14T09:00:30Z", false);
    services.answer("GET /repos/acme/app/issues",
                    json::array({issue("acme/app", 3, "New one", "open", {{"created_at", "2026-12-14T08:59:00Z"}}),
                                 issue("acme/app", 4, "Another", "open", {{"created_at", "2026-12-14T09:00:10Z"}}),
                                 issue("acme/app", 5, "New one", "open", {{"created_at", "2026-12-14T09:00:10Z"}})}));
    const auto again = github().made("New one", "acme/app", moment, me, Patience(10s));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->key, "acme/app#5");
    seen = services.take();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].params, (std::map<std::string, std::string>{
                                  {"creator", "kim"}, {"state", "all"}, {"since", "2026-12-14T08:59:30Z"}, {"per_page", "20"}}));

    for (const std::string& repository :
         std::vector<std::string>{"a/b/c", "../x", "acme/app name", "acme", "./x", std::string(61, 'a') + "/x"})
        EXPECT_EQ(testing::outcome([&] { github().make("T", "", repository, me, Patience(10s)); }), "MCPProblem.invalid")
            << repository;
    for (const std::string key : {"#", "#abc", "acme/app#0", "acme/app"}) {
        EXPECT_EQ(testing::outcome([&] { github().set(key, true, me, Patience(10s)); }), "MCPProblem.invalid") << key;
        EXPECT_EQ(testing::outcome([&] { github().comment("x", key, me, Patience(10s)); }), "MCPProblem.invalid") << key;
    }
    EXPECT_TRUE(services.take().empty());
}

TEST_F(AppReaders, gitHubIssueHome) {
    const auto me = add("github", "1", "kim");
    const GitHubIssues home(github());
    EXPECT_EQ(home.container(), "repository");
    EXPECT_FALSE(home.hasDue());
    EXPECT_FALSE(home.hasMine());
    EXPECT_EQ(home.states(AppItem{}, me),
              (std::vector<AccountChoice>{{"open", "Open", std::nullopt}, {"closed", "Closed", std::nullopt}}));
    EXPECT_EQ(testing::outcome([&] { home.due("acme/app#9", monday, me, seoul); }), "MCPProblem.invalid");
    EXPECT_EQ(testing::outcome([&] { home.mine("acme/app#9", me, seoul); }), "MCPProblem.invalid");
    EXPECT_TRUE(services.take().empty());

    services.answer("POST /repos/acme/app/issues", issue("acme/app", 9, "New one"), 201);
    services.answer("PATCH /repos/acme/app/issues/9", issue("acme/app", 9, "New one", "closed"));
    const auto made = home.make("New one", "Notes", "acme/app", monday, true, me, seoul);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->key, "acme/app#9");
    home.takeBack("acme/app#9", me);
    home.put("acme/app#9", {"open", "Open", std::nullopt}, me, seoul);
    home.put("acme/app#9", {"anything", "x", std::nullopt}, me, seoul);
    const auto seen = services.take();
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(json::parse(seen[0].body), (json{{"title", "New one"}, {"body", "Notes"}}));  // no due, no assignee
    EXPECT_EQ(json::parse(seen[1].body), (json{{"state", "closed"}}));
    EXPECT_EQ(json::parse(seen[2].body), (json{{"state", "open"}}));
    EXPECT_EQ(json::parse(seen[3].body), (json{{"state", "closed"}}));
}

TEST_F(AppReaders, driveAndOneDriveQueriesAndItems) {
    const auto google = add("google-drive", "g", "g@example.test");
    const auto microsoft = add("onedrive", "m", "m@example.test");
    ConnectionsFind find(hub);

    services.answer("GET /drive/v3/files",
                    {{"files", json::array({{{"id", "f1"},
                                             {"name", "Roadmap 2027"},
                                             {"webViewLink", "https://docs.google.com/document/d/f1/edit"},
                                             {"modifiedTime", "2026-12-14T10:00:00.000Z"},
                                             {"owners", json::array({{{"displayName", "Kim"}}})}},
                                            {{"id", std::string(301, 'x')}, {"name", "too long an id"}},
                                            {{"id", "f3"}, {"name", "Elsewhere"}, {"webViewLink", "http://docs.google.com/x"}},
                                            {{"name", "no id"}}})}});
    AppQuery words;
    words.what = AppQuery::Words{"road's map"};
    auto items = find.find(words, "google-drive", seoul, Patience(10s));
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].kind, AppItem::Kind::page);
    EXPECT_EQ(items[0].id, "f1");
    EXPECT_EQ(items[0].account, google.id());
    EXPECT_EQ(items[0].link, "https://docs.google.com/document/d/f1/edit");
    EXPECT_EQ(items[0].person, "Kim");
    EXPECT_EQ(items[1].link, std::nullopt);
    auto seen = services.take();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].params["q"], "trashed = false and name contains 'road\\'s map'");
    EXPECT_EQ(seen[0].params["orderBy"], "modifiedTime desc");
    EXPECT_EQ(seen[0].token, "Bearer token-g");

    AppQuery mine;
    mine.what = AppQuery::Mine{};
    mine.days = {monday};
    EXPECT_EQ(GoogleDriveApp::search(mine),
              "trashed = false and 'me' in owners and modifiedTime >= '2026-12-13T15:00:00Z' and modifiedTime < "
              "'2026-12-14T15:00:00Z'");
    AppQuery key;
    key.what = AppQuery::Key{"ENG-12"};
    EXPECT_EQ(GoogleDriveApp::search(key), "trashed = false and name contains 'ENG-12'");
    AppQuery reviews;
    reviews.what = AppQuery::Reviews{};
    EXPECT_TRUE(find.find(reviews, "google-drive", seoul, Patience(10s)).empty());
    EXPECT_TRUE(find.find(reviews, "onedrive", seoul, Patience(10s)).empty());
    EXPECT_TRUE(services.take().empty());

    const json graphFiles{{"value", json::array({{{"id", "01A"},
                                                  {"name", "Budget.xlsx"},
                                                  {"webUrl", "https://acme-my.sharepoint.com/personal/m/Budget.xlsx"},
                                                  {"lastModifiedDateTime", "2026-12-14T01:00:00Z"},
                                                  {"lastModifiedBy", {{"user", {{"displayName", "Min"}}}}}},
                                                 {{"id", "01B"},
                                                  {"name", "Old.docx"},
                                                  {"webUrl", "https://onedrive.live.com/?id=01B"},
                                                  {"lastModifiedDateTime", "2026-11-01T01:00:00Z"}}})}};
    services.answer("GET /v1.0/me/drive/root/search(q='it''s budget')", graphFiles);
    words.what = AppQuery::Words{"it's budget"};
    items = find.find(words, "onedrive", seoul, Patience(10s));
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].link, "https://acme-my.sharepoint.com/personal/m/Budget.xlsx");
    EXPECT_EQ(items[0].person, "Min");
    EXPECT_EQ(items[0].account, microsoft.id());
    // The user's own files by their last change: Graph's list of recent files
    // answers nothing since November 2026.
    services.answer("GET /v1.0/me/drive/recent", {{"value", json::array()}});
    services.answer("GET /v1.0/me/drive/root/search(q='')", graphFiles);
    mine.days = {monday};
    items = find.find(mine, "onedrive", seoul, Patience(10s));
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].title, "Budget.xlsx");
    seen = services.take();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].params["$top"], "8");
    EXPECT_EQ(seen[0].params.count("$orderby"), 0u);
    EXPECT_EQ(seen[1].path, "/v1.0/me/drive/root/search(q='')");
    EXPECT_EQ(seen[1].params["$orderby"], "lastModifiedDateTime desc");
    EXPECT_EQ(seen[1].token, "Bearer token-m");

    services.answer("GET /v1.0/me/drive/root/search(q='')", nullptr);
    EXPECT_EQ(testing::outcome([&] { OneDriveApp("onedrive", ServiceAPI{hub->keepers().at("microsoft"), {}, {}})
                                         .find(mine, microsoft, seoul, Patience(10s), {}); }),
              "ConnectionError.broken");
}

TEST_F(AppReaders, gitHubSearchesListsAndNumbersAreFinds) {
    AppFinder finder("github", hub, std::make_shared<ConnectionsFind>(hub));
    struct Case {
        const char* text;
        std::string words;
        std::optional<std::string> number;
    };
    const Case cases[] = {
        {"search github for login", "login", std::nullopt},
        {"search github issues for login", "login", std::nullopt},
        {"github issues about login", "login", std::nullopt},
        {"#482 on github", "#482", "#482"},
        {"github #482", "#482", "#482"},
        {"find login issues on github", "login issues", std::nullopt},
    };
    for (const Case& c : cases) {
        AskedDraft draft;
        draft.text = c.text;
        draft.language = "en";
        draft.now = monday;
        draft.calendar = seoul;
        const auto ask = finder.reads(draft);
        ASSERT_TRUE(ask.has_value()) << c.text;
        EXPECT_EQ(ask->words, c.words) << c.text;
        EXPECT_EQ(ask->number, c.number) << c.text;
    }
}

TEST_F(AppReaders, appFindersReadFindAndShowItems) {
    const auto reads = std::make_shared<ConnectionsFind>(hub);
    AppFinder finder("github", hub, reads);
    EXPECT_EQ(finder.app(), "github");
    EXPECT_FALSE(finder.isReady());
    const FindGrammar grammar = finder.grammar();
    EXPECT_FALSE(grammar.owns);
    EXPECT_NE(std::find(grammar.names.begin(), grammar.names.end(), "github"), grammar.names.end());
    EXPECT_TRUE(grammar.number.has_value());
    EXPECT_TRUE(AppFinder("notion", hub, reads).grammar().nouns.size() > 0);
    EXPECT_EQ(AppFinder("nowhere", hub, reads).grammar(), FindGrammar{});

    const auto one = add("github", "1", "kim");
    const auto two = add("github", "2", "lee");
    EXPECT_TRUE(finder.isReady());
    EXPECT_EQ(ConnectionsFind::twin("linear"), "jira");
    EXPECT_EQ(ConnectionsFind::twin("github"), std::nullopt);

    AskedDraft draft;
    draft.text = "#482";
    draft.language = "en";
    draft.now = monday;
    draft.calendar = seoul;
    const auto keyed = finder.reads(draft);
    ASSERT_TRUE(keyed);
    EXPECT_EQ(keyed->number, "#482");
    EXPECT_EQ(keyed->words, "#482");

    // Both accounts are asked; the item with the number is certain.
    services.answer("GET /search/issues", {{"items", json::array({issue("acme/app", 482, "Speed up sync"),
                                                                 issue("acme/app", 7, "Fix login")})}});
    auto found = finder.find(*keyed, monday, {});
    ASSERT_EQ(found.size(), 2u);  // one per account
    std::set<std::string> ids;
    for (const auto& item : found) {
        ids.insert(item.id);
        EXPECT_TRUE(item.isCertain);
        EXPECT_EQ(item.title, "acme/app#482 Speed up sync");
    }
    EXPECT_EQ(ids, (std::set<std::string>{one.id() + "/acme/app#482", two.id() + "/acme/app#482"}));
    EXPECT_EQ(services.take().size(), 4u);  // issues and pull requests apart, per account

    // Words: only a title equal to them is certain.
    const FindAsk words{"github", "fix login", std::nullopt, FindAsk::Want::item, "find fix login in github", "en"};
    const AppQuery asked = finder.query(words, monday, seoul);
    EXPECT_EQ(asked.most, 8);
    AppItem item;
    item.title = "Fix Login";
    EXPECT_TRUE(AppFinder::isCertain(item, asked));
    item.title = "Fix login page";
    EXPECT_FALSE(AppFinder::isCertain(item, asked));
    AppQuery mine;
    mine.what = AppQuery::Mine{};
    EXPECT_TRUE(AppFinder::isCertain(item, mine));
}

TEST(AppFinderFound, formsAndFactsInEnglishAndKorean) {
    const platform::Calendar seoul{"gregorian", "Asia/Seoul", "en_US_POSIX"};
    const auto now = *platform::iso8601::parse("2026-12-14T00:00:00Z", false);
    AppItem issue;
    issue.app = "linear";
    issue.account = "linear:1";
    issue.kind = AppItem::Kind::issue;
    issue.id = "abc";
    issue.key = "ENG-12";
    issue.title = "Fix login";
    issue.state = "In Progress";
    issue.person = "Kim";
    issue.due = *platform::iso8601::parse("2026-12-15T15:00:00Z", false);
    issue.link = "https://linear.app/acme/issue/ENG-12";
    const FindAsk english{"linear", "ENG-12", "ENG-12", FindAsk::Want::item, "ENG-12", "en"};
    const auto shown = AppFinder::found(issue, english, seoul, now, true);
    using Kind = FoundItem::Form::Kind;
    EXPECT_EQ(shown.id, "linear:1/abc");
    EXPECT_EQ(shown.title, "ENG-12 Fix login");
    EXPECT_EQ(shown.link, issue.link);
    EXPECT_EQ(shown.date, issue.due);
    EXPECT_EQ(shown.state, "In Progress");
    EXPECT_TRUE(shown.isCertain);
    const std::string day = Say::date(*issue.due, false, now, seoul);
    EXPECT_EQ(shown.subtitle, "In Progress · Kim · " + day);
    EXPECT_EQ(shown.forms, (std::vector<FoundItem::Form>{{Kind::whole, "ENG-12 Fix login " + *issue.link},
                                                          {Kind::title, "Fix login"},
                                                          {Kind::link, *issue.link},
                                                          {Kind::state, "In Progress"},
                                                          {Kind::text, "Assignee: Kim"},
                                                          {Kind::date, day}}));
    FindAsk korean = english;
    korean.language = "ko";
    EXPECT_EQ(AppFinder::found(issue, korean, seoul, now, true).subtitle,
              "In Progress · Kim · " + Say::date(*issue.due, true, now, seoul));

    AppItem page;
    page.app = "notion";
    page.account = "notion:1";
    page.kind = AppItem::Kind::page;
    page.id = "p1";
    page.title = "Roadmap";
    page.excerpt = "Q1: ship sync";
    const auto paged = AppFinder::found(page, english, seoul, now, false);
    EXPECT_EQ(paged.title, "Roadmap");
    EXPECT_EQ(paged.subtitle, "");
    EXPECT_EQ(paged.date, std::nullopt);
    EXPECT_EQ(paged.forms, (std::vector<FoundItem::Form>{{Kind::whole, "Roadmap"}, {Kind::title, "Roadmap"},
                                                          {Kind::text, "Q1: ship sync"}}));
}

TEST_F(AppReaders, theRunnerFindsThroughAppFinders) {
    add("github", "1", "kim");
    const auto reads = std::make_shared<ConnectionsFind>(hub);
    Runner runner;
    runner.tools.finders = {std::make_shared<AppFinder>("github", hub, reads)};
    const auto run = [&](const std::string& text) -> std::string {
        runner.request = planner::request(planner::builtIn("auto"), text, std::nullopt, {"en"});
        try {
            return runner.run([](const RunEvent&) {}, {}).value_or("(none)");
        } catch (const EngineError& error) {
            return "refused: " + error.text();
        } catch (const Choosing& choosing) {
            return "choosing " + std::to_string(choosing.items.size());
        }
    };

    services.answer("GET /search/issues", {{"items", json::array({issue("acme/app", 482, "Speed up sync")})}});
    const std::string keyed = run("#482");
    auto seen = services.take();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].params["q"], "is:issue involves:@me");
    EXPECT_NE(keyed.find("acme/app#482"), std::string::npos) << keyed;

    services.answer("GET /search/issues",
                    {{"items", json::array({issue("acme/app", 9, "Add sync", "open", {{"pull_request", json::object()}}),
                                            issue("acme/web", 3, "Fix css", "open", {{"pull_request", json::object()}})})}});
    const std::string listed = run("my open PRs");
    seen = services.take();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_NE(seen[0].params["q"].find("author:@me"), std::string::npos) << seen[0].params["q"];
    EXPECT_NE(listed.find("Add sync"), std::string::npos) << listed;
    EXPECT_NE(listed.find("Fix css"), std::string::npos) << listed;
}

TEST(AppTextDays, dayIsoAndLinks) {
    const platform::Calendar seoul{"gregorian", "Asia/Seoul", "en_US_POSIX"};
    const auto midnight = *platform::iso8601::parse("2026-12-13T15:00:00Z", false);
    const std::vector<std::pair<std::string, std::optional<platform::Date>>> days{
        {"2026-12-14", midnight},
        {"2026-12-14T23:59:00Z", midnight},
        {"2025-02-30", std::nullopt},
        {"2026-13-01", std::nullopt},
        {"26-12-14", std::nullopt},
        {" 2026-12-14", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, day] : days) EXPECT_EQ(AppText::day(text, seoul), day) << text;
    EXPECT_EQ(AppText::iso(midnight, seoul), "2026-12-14");
    EXPECT_EQ(AppText::iso(midnight, platform::Calendar{}), "2026-12-13");

    EXPECT_EQ(AppText::links("a https://x.test/a?b=1, <https://y.test/b> 'https://z.test' http://no.test", 5),
              (std::vector<std::string>{"https://x.test/a?b=1,", "https://y.test/b", "https://z.test"}));
    EXPECT_EQ(AppText::links("https://a.test https://b.test https://c.test", 2),
              (std::vector<std::string>{"https://a.test", "https://b.test"}));
    EXPECT_TRUE(AppText::links(std::string(8000, 'x') + " https://late.test", 5).empty());
    EXPECT_TRUE(AppText::links("https://a.test", 0).empty());
}

}  // namespace
}  // namespace velmoran
