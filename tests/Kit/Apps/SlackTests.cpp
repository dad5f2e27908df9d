// The Slack connector against a fake of Slack's Web API on local TLS under
// its own host name, in its documented JSON.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include "Platform/Foundation/Json.hpp"

#include "Platform/Foundation/CalendarMath.hpp"
#include "VelmoranKit/Apps/Connections.hpp"
#include "VelmoranKit/Apps/SlackApp.hpp"
#include "tests/Kit/Apps/HubFixture.hpp"
#include "tests/support/FakeServices.hpp"
#include "tests/support/RestFake.hpp"

namespace velmoran {
namespace {

using nlohmann::json;
using testing::outcome;

const platform::Calendar seoul{"gregorian", "Asia/Seoul", "en_US_POSIX"};

TEST(SlackText, searchWordsAndMarkup) {
    EXPECT_EQ(SlackApp::plain("budget: #finance @ann"), "budget finance ann");
    EXPECT_EQ(SlackApp::plain("  \"a\"\n*b*\t<c>  "), "a b \t c");  // tabs stay
    EXPECT_EQ(SlackApp::words("see <https://x.example/a|the doc> and <https://x.example/b>"),
              "see the doc and https://x.example/b");
    EXPECT_EQ(SlackApp::words("<@U123> said &lt;hi&gt; &amp; <#C1|general> <!here>"), " said <hi> & general ");
    EXPECT_EQ(SlackApp::addresses("<https://x.example/a?b=1&amp;c=2|doc> <http://plain.example> <https://y.example/z>"),
              "https://x.example/a?b=1&c=2 https://y.example/z");

    const platform::CalendarMath math(seoul);
    AppQuery query;
    query.what = AppQuery::Words{"budget"};
    query.withLink = true;
    query.days = {*math.date(2026, 3, 3), *math.date(2026, 3, 4), *math.date(2026, 3, 5)};
    EXPECT_EQ(SlackApp::search(query, {"U1", "U2", "U3"}, seoul),
              "budget from:<@U1> from:<@U2> has:link after:2026-03-02 before:2026-03-06");
    AppQuery mine;
    mine.what = AppQuery::Mine{};
    EXPECT_EQ(SlackApp::search(mine, {}, seoul), "to:me");
    AppQuery reviews;
    reviews.what = AppQuery::Reviews{};
    EXPECT_EQ(SlackApp::search(reviews, {}, seoul), std::nullopt);
}

json match(const std::string& ts, const std::string& text, const std::string& permalink = "https://acme.slack.com/archives/C1/p1") {
    return {{"ts", ts}, {"text", text}, {"permalink", permalink}, {"username", "ann"}, {"channel", {{"name", "general"}}}};
}

class Slack : public ::testing::Test {
protected:
    Slack() : fake({R"(/api/.*)"}) {
        auto info = testing::everyService();
        info["VLSlackClientID"] = "123456.654321";
        hub = std::make_shared<Connections>(Connections::Config(info), store, testing::netToServices(fake.port()));
        account = testing::signedIn(*hub, "slack", "U0ME");
    }
    SlackApp& slack() { return *std::dynamic_pointer_cast<SlackApp>(hub->source("slack")); }
    std::vector<AppItem> find(AppQuery query) { return slack().find(query, account, seoul, Patience::app(), {}); }

    testing::RestFake fake;
    std::shared_ptr<MemoryStore> store = std::make_shared<MemoryStore>();
    std::shared_ptr<Connections> hub;
    Account account;
};

TEST_F(Slack, searchesAndReadsMatches) {
    fake.answer("GET /api/search.messages",
                {{"ok", true},
                 {"messages",
                  {{"matches", json::array({match("1772582400.000200", "<https://x.example/a|the doc> is ready"),
                                            match("1772582500", "elsewhere", "https://evil.example/p2"),
                                            match("bad", "no stamp"), {{"ts", 1772582600}, {"text", "numeric stamp"},
                                                                       {"permalink", "https://acme.slack.com/p3"}}})}}}});
    AppQuery mine;
    mine.what = AppQuery::Mine{};
    mine.most = 3;
    const auto found = find(mine);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].title, "the doc is ready");
    EXPECT_EQ(found[0].links, (std::vector<std::string>{"https://x.example/a"}));
    EXPECT_EQ(found[0].place, "#general");
    EXPECT_EQ(found[0].person, "ann");
    EXPECT_EQ(found[0].updated, platform::Date::fromUnix(1772582400.0002));
    EXPECT_EQ(found[1].title, "numeric stamp");
    auto seen = fake.take();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].params.at("query"), "to:me");
    EXPECT_EQ(seen[0].params.at("count"), "10");
    EXPECT_EQ(seen[0].params.at("sort"), "timestamp");

    // Days keep only messages on one of them; links wanted drop those without.
    AppQuery dated = mine;
    dated.most = 25;
    dated.days = {platform::CalendarMath(seoul).startOfDay(platform::Date::fromUnix(1772582400))};
    dated.withLink = true;
    EXPECT_EQ(find(dated).size(), 1u);
    EXPECT_EQ(fake.take()[0].params.at("count"), "25");

    AppQuery reviews;
    reviews.what = AppQuery::Reviews{};
    EXPECT_TRUE(find(reviews).empty());
    EXPECT_TRUE(fake.take().empty());
}

TEST_F(Slack, peopleByExactThenLooseNames) {
    fake.answer("GET /api/users.list",
                {{"ok", true},
                 {"members", json::array({{{"id", "U1"}, {"name", "annkim"}, {"profile", {{"display_name", "Ann Kim"}}}},
                                          {{"id", "U2"}, {"name", "ann"}, {"deleted", true}},
                                          {{"id", "u3"}, {"name", "ann kim"}},
                                          {{"id", "U4"}, {"real_name", "Kim Ann"}},
                                          {{"id", "U5"}, {"real_name", "Joanne Ann"}}})}});
    EXPECT_EQ(slack().people("Ann Kim", account, Patience::app()), (std::vector<std::string>{"U1"}));
    EXPECT_EQ(slack().people("ann", account, Patience::app()), (std::vector<std::string>{"U1", "U4", "U5"}));
    EXPECT_EQ(slack().people("n", account, Patience::app()), (std::vector<std::string>{}));
    EXPECT_TRUE(slack().people("  ", account, Patience::app()).empty());

    // Nobody by that name: nothing is searched.
    fake.take();
    AppQuery query;
    query.what = AppQuery::Words{"budget"};
    query.person = "Zed";
    EXPECT_TRUE(find(query).empty());
    const auto seen = fake.take();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].path, "/api/users.list");
}

TEST_F(Slack, errorCodesBecomeConnectionErrors) {
    AppQuery query;
    query.what = AppQuery::Words{"x"};
    struct Case {
        json answer;
        std::string outcome;
    };
    const std::vector<Case> cases{
        {{{"ok", false}, {"error", "ratelimited"}}, "ConnectionError.busy"},
        {{{"ok", false}, {"error", "missing_scope"}}, "ConnectionError.permissionMissing"},
        {{{"ok", false}, {"error", "no_such_code"}}, "ConnectionError.broken"},
        {{{"messages", json::object()}}, "ConnectionError.broken"},
        {{{"ok", true}, {"messages", {{"total", 0}}}}, "ConnectionError.broken"},
    };
    for (const auto& c : cases) {
        fake.answer("GET /api/search.messages", c.answer);
        EXPECT_EQ(outcome([&] { find(query); }), c.outcome) << c.answer.dump();
    }
    // A revoked token is renewed once, then the account must sign in again.
    fake.answer("GET /api/search.messages", {{"ok", false}, {"error", "token_revoked"}});
    fake.answer("POST /api/oauth.v2.access", {{"ok", true},
                                              {"access_token", "xoxe.xoxp-renewed"},
                                              {"refresh_token", "xoxe-1-renewed"},
                                              {"token_type", "bearer"},
                                              {"expires_in", 43200}});
    fake.take();
    EXPECT_EQ(outcome([&] { find(query); }), "ConnectionError.signInAgain");
    int searches = 0;
    for (const auto& seen : fake.take()) searches += seen.path == "/api/search.messages";
    EXPECT_EQ(searches, 2);
}

}  // namespace
}  // namespace velmoran
