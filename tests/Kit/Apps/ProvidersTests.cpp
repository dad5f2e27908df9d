// The services' setups, the Google scopes and the app-service table.
#include <string>

#include <gtest/gtest.h>
#include "Platform/Foundation/Json.hpp"

#include "VelmoranKit/Apps/AppService.hpp"
#include "VelmoranKit/Apps/GoogleScope.hpp"
#include "VelmoranKit/Apps/OAuthProvider.hpp"

namespace velmoran {
namespace {

struct ClientCase {
    std::string name;
    std::function<OAuthProvider(const std::string&)> build;
    std::string id;
    bool kept;
};

class ProviderClientID : public ::testing::TestWithParam<ClientCase> {};

TEST_P(ProviderClientID, isCheckedForItsForm) {
    auto provider = GetParam().build(GetParam().id);
    EXPECT_EQ(provider.clientID, GetParam().kept ? GetParam().id : "");
    EXPECT_EQ(provider.isSetUp(), GetParam().kept);
}

OAuthProvider google(const std::string& id) { return OAuthProvider::google(id, false); }
OAuthProvider microsoft(const std::string& id) { return OAuthProvider::microsoft(id, "app.velmoran"); }
OAuthProvider calendly(const std::string& id) { return OAuthProvider::calendly(id, "", ""); }

INSTANTIATE_TEST_SUITE_P(
    Cases, ProviderClientID,
    ::testing::Values(
        ClientCase{"google", google, "1234-abc9.apps.googleusercontent.com", true},
        ClientCase{"googleUpperCase", google, "1234-aBc9.apps.googleusercontent.com", false},
        ClientCase{"googleOtherDomain", google, "1234-abc9.apps.example.com", false},
        ClientCase{"microsoft", microsoft, "0f1E2d3c-4b5a-6978-8a9b-0c1d2e3f4a5b", true},
        ClientCase{"microsoftNotUUID", microsoft, "0f1e2d3c4b5a69788a9b0c1d2e3f4a5b", false},
        ClientCase{"github", OAuthProvider::github, "Iv1.abcdefghij", true},
        ClientCase{"githubNineAfter", OAuthProvider::github, "Iv1abcdefghi", false},
        ClientCase{"githubFortyOneAfter", OAuthProvider::github, "Iv1" + std::string(41, 'a'), false},
        ClientCase{"slack", OAuthProvider::slack, "123456.654321", true},
        ClientCase{"slackFiveDigits", OAuthProvider::slack, "12345.654321", false},
        ClientCase{"calendly", calendly, "abcDEF0123456789_-", true},
        ClientCase{"calendlyShort", calendly, "abc", false}),
    [](const auto& info) { return info.param.name; });

TEST(ProviderBuilders, shapeEachService) {
    auto g = OAuthProvider::google("1234-abc9.apps.googleusercontent.com", false);
    EXPECT_EQ(g.redirect, "com.googleusercontent.apps.1234-abc9:/oauth2redirect");
    EXPECT_EQ(OAuthProvider::google("", false).redirect, "com.googleusercontent.apps.:/oauth2redirect");
    EXPECT_FALSE(g.hosts.contains("meet.googleapis.com"));
    EXPECT_TRUE(OAuthProvider::google("", true).hosts.contains("meet.googleapis.com"));
    EXPECT_EQ(g.granted({GoogleScope::eventsWrite}), (std::set<std::string>{GoogleScope::eventsWrite, GoogleScope::events}));
    EXPECT_EQ(g.granted({GoogleScope::drafts}), std::set<std::string>{GoogleScope::drafts});
    EXPECT_EQ(g.granted({"calendar.events"}), std::set<std::string>{"calendar.events"});
    EXPECT_EQ(GoogleScope::meetRecords, "https://www.googleapis.com/auth/meetings.space.readonly");

    auto m = OAuthProvider::microsoft("bad", "app.velmoran");
    EXPECT_EQ(m.redirect, "msauth.app.velmoran://auth");
    EXPECT_EQ(m.granted({"https://graph.microsoft.com/Calendars.ReadWrite"}),
              (std::set<std::string>{"Calendars.ReadWrite", "Calendars.Read"}));

    auto linear = OAuthProvider::linear("", "");
    EXPECT_TRUE(linear.isSetUp());
    EXPECT_FALSE(linear.brand || linear.ownBack || linear.document);
    EXPECT_EQ(linear.caughtURL, "app.velmoran.signin:/linear");
    EXPECT_EQ(linear.revoke, linear.token);
    auto todoist = OAuthProvider::todoist("velmoran.example", "brand.example");
    EXPECT_EQ(todoist.ownBack, "https://velmoran.example/oauth/todoist");
    EXPECT_EQ(todoist.document, "https://velmoran.example/oauth/client.json");
    EXPECT_EQ(todoist.brand->host, "brand.example");
    EXPECT_EQ(todoist.loopbackHost, "localhost");
    EXPECT_EQ(todoist.granted({"data:read_write"}), (std::set<std::string>{"data:read_write", "data:read", "task:add"}));
    auto atlassian = OAuthProvider::atlassian("b");
    EXPECT_FALSE(atlassian.ownBack);
    EXPECT_FALSE(atlassian.resource);
    EXPECT_EQ(OAuthProvider::github("").redirect, "app.velmoran.signin:/github");
    EXPECT_TRUE(OAuthProvider::github("").device);
    EXPECT_EQ(OAuthProvider::slack("").scopeName, "user_scope");
    EXPECT_EQ(OAuthProvider::calendly("", "host", "velmoran.example").redirect, "https://velmoran.example/oauth/calendly");
}

TEST(ProviderBuilders, slackLiftsTheUserToken) {
    auto slack = OAuthProvider::slack("");
    auto lifted = slack.plain(nlohmann::json::parse(
        R"({"ok":true,"error":"x","access_token":"bot","token_type":"bot","authed_user":{"access_token":"user","token_type":"user"}})"));
    EXPECT_EQ(lifted["access_token"], "user");
    EXPECT_EQ(lifted["token_type"], "bearer");
    EXPECT_FALSE(lifted.contains("error"));
    auto typed = slack.plain(nlohmann::json::parse(R"({"ok":true,"error":"x","access_token":"a"})"));
    EXPECT_EQ(typed["token_type"], "bearer");
    EXPECT_FALSE(typed.contains("error"));
    auto failed = slack.plain(nlohmann::json::parse(R"({"ok":false,"error":"invalid_code"})"));
    EXPECT_EQ(failed["error"], "invalid_code");
    EXPECT_FALSE(failed.contains("token_type"));
}

TEST(AppServiceTable, holdsSeventeenRowsInOrder) {
    std::vector<std::string> apps;
    for (const auto& row : AppService::all()) apps.push_back(row.app);
    EXPECT_EQ(apps, (std::vector<std::string>{"google-calendar", "gmail", "google-tasks", "linear", "notion", "todoist",
                                              "jira", "confluence", "github", "slack", "outlook-calendar", "outlook-mail",
                                              "onedrive", "google-drive", "microsoft-todo", "google-meet", "calendly"}));
    EXPECT_EQ(AppService::of("gmail")->asks, std::set<std::string>{GoogleScope::mail});
    EXPECT_FALSE(AppService::of("Gmail"));
    for (const auto& app : {"confluence", "slack", "onedrive", "google-drive", "calendly"}) {
        EXPECT_TRUE(AppService::of(app)->isReadOnly()) << app;
    }
    for (const auto& app : {"notion", "jira", "github"}) {
        EXPECT_FALSE(AppService::of(app)->isReadOnly()) << app;
        EXPECT_TRUE(AppService::of(app)->writes->empty()) << app;
    }
    std::map<std::string, OAuthProvider> providers{
        {"google", OAuthProvider::google("", false)}, {"microsoft", OAuthProvider::microsoft("", "b")},
        {"linear", OAuthProvider::linear("", "")},    {"notion", OAuthProvider::notion("", "")},
        {"atlassian", OAuthProvider::atlassian("")},  {"todoist", OAuthProvider::todoist("", "")},
        {"github", OAuthProvider::github("")},        {"slack", OAuthProvider::slack("")},
        {"calendly", OAuthProvider::calendly("", "", "")}};
    for (const auto& row : AppService::all()) {
        ASSERT_TRUE(providers.contains(row.provider)) << row.app;
        // What an account asked for covers what the app needs, through the provider's holds.
        auto granted = providers.at(row.provider).granted(row.asks);
        for (const auto& need : row.needs) EXPECT_TRUE(granted.contains(need)) << row.app << " " << need;
    }
}

}  // namespace
}  // namespace velmoran
