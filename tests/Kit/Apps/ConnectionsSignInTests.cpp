// Sign-in and disconnection through the hub, against fake services on local
// TLS reached under their own host names: Google's authorization, token and
// revocation endpoints, and Linear's registering MCP server.
#include <atomic>
#include <chrono>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Network/Http.hpp"
#include "VelmoranKit/Apps/Connections.hpp"
#include "VelmoranKit/Apps/GoogleScope.hpp"
#include "VelmoranKit/Apps/LinearApp.hpp"
#include "VelmoranKit/Apps/MCPSource.hpp"
#include "VelmoranKit/Apps/OwnClients.hpp"
#include "VelmoranKit/Engine/Tools.hpp"
#include "tests/Kit/Apps/HubFixture.hpp"
#include "tests/support/AccountsFixture.hpp"
#include "tests/support/FakeServices.hpp"

namespace velmoran {
namespace {

using testing::outcome;
namespace G = GoogleScope;

using testing::SignInServices;
const std::string googleClient(SignInServices::googleClient);

class HubSignIn : public ::testing::Test {
protected:
    HubSignIn()
        : store(std::make_shared<MemoryStore>()),
          hub(std::make_shared<Connections>(Connections::Config(std::map<std::string, std::string>{
                                                {"VLGoogleClientID", googleClient},
                                                {"VLGoogleGmail", "YES"},
                                                {"VLConnectors", "linear"},
                                                {"VLGitHubClientID", "Iv1.abcdefghijkl"},
                                                {"VLBrandHost", "brand.example"}}),
                                            store, testing::netToServices(services.server.port()))) {}

    // Troubles and memos a finished sign-in or a disconnection must forget.
    void remember() {
        EXPECT_THROW(hub->reading("slack", [] { throw ConnectionError(ConnectionError::busy); }), AccessNeeded);
        EXPECT_THROW(hub->reading("gmail", [] { throw ConnectionError(ConnectionError::locked); }), AccessNeeded);
        hub->memo().put("k", {});
        hub->found().put("k", {});
    }
    void expectForgotten(bool events = true) {
        EXPECT_FALSE(hub->trouble("slack").has_value());
        EXPECT_FALSE(hub->trouble("gmail").has_value());
        EXPECT_EQ(hub->memo().get("k").has_value(), !events);
        EXPECT_FALSE(hub->found().get("k").has_value());
    }

    SignedIn finishLinear(Connections::Another another = {}) { return services.finishLinear(*hub, another); }

    SignInServices services;
    std::shared_ptr<MemoryStore> store;
    std::shared_ptr<Connections> hub;
};

TEST_F(HubSignIn, googleSignInAsksForDraftsAndForgetsWhatWasRead) {
    auto sign = hub->signIn("google-calendar", Connections::Drafts{true});
    EXPECT_TRUE(sign->wanted().contains(G::drafts));
    EXPECT_TRUE(sign->wanted().contains(G::events));
    EXPECT_FALSE(hub->signIn("google-calendar", Connections::Drafts{false})->wanted().contains(G::drafts));
    remember();
    SignedIn signedIn;
    ASSERT_EQ(outcome([&] { signedIn = hub->finish(*sign, services.browse(sign->url())); }), "ok");
    EXPECT_EQ(signedIn.account.subject, "g-user");
    expectForgotten();
    EXPECT_EQ(hub->state("google-calendar").value, Connections::State::on);
    // The same return cannot be used twice; the failure passes through.
    EXPECT_EQ(outcome([&] { hub->finish(*sign, services.browse(sign->url())); }), "SignInError.used");
}

TEST_F(HubSignIn, connectingAgainNamesTheAccountUnlessAnother) {
    auto sign = hub->signIn("google-calendar", Connections::Drafts{});
    ASSERT_EQ(outcome([&] { hub->finish(*sign, services.browse(sign->url())); }), "ok");
    // Connecting again with the account on: the other account of the browser is refused.
    services.subject = "someone-else";
    auto again = hub->signIn("google-calendar", Connections::Another{false});
    EXPECT_EQ(outcome([&] { hub->finish(*again, services.browse(again->url())); }), "SignInError.otherAccount");
    auto another = hub->signIn("google-calendar", Connections::Another{true});
    EXPECT_EQ(outcome([&] { hub->finish(*another, services.browse(another->url())); }), "ok");
    EXPECT_EQ(hub->keepers().at("google")->book().subjects().size(), 2u);
}

TEST_F(HubSignIn, aDeviceCodeSignInKeepsTheEventMemo) {
    std::shared_ptr<CodeSignIn> code;
    ASSERT_EQ(outcome([&] { code = hub->signInByCode("github"); }), "ok");
    EXPECT_EQ(code->code(), "ABCD-1234");
    remember();
    SignedIn signedIn;
    ASSERT_EQ(outcome([&] { signedIn = hub->finish(*code); }), "ok");
    EXPECT_EQ(signedIn.account.provider, "github");
    expectForgotten(false);
    EXPECT_EQ(hub->state("github").value, Connections::State::on);
}

TEST_F(HubSignIn, unavailableAppsFailBeforeAnyRequest) {
    const int before = services.server.served();
    for (const std::string app : {"jira", "notion", "google-tasks", "calendar", "slack"}) {
        EXPECT_EQ(outcome([&] { hub->signIn(app, Connections::Another{}); }), "SignInError.failed") << app;
        EXPECT_EQ(outcome([&] { hub->signInByCode(app); }), "SignInError.failed") << app;
    }
    EXPECT_EQ(services.server.served(), before);
}

TEST_F(HubSignIn, aRegisteringProviderReusesItsKeptClient) {
    auto first = hub->signIn("linear", Connections::Another{});
    auto second = hub->signIn("linear", Connections::Another{});
    ASSERT_TRUE(first->own() && second->own());
    EXPECT_EQ(*first->own(), *second->own());
    EXPECT_EQ(services.registrations, 1);
    EXPECT_EQ(first->provider().clientID, first->own()->id);
    EXPECT_EQ(OwnClients{store}.kept("linear"), first->own());
    // An abandoned sign-in drops its client; the next one registers anew.
    hub->forgetClient(*second);
    EXPECT_FALSE(OwnClients{store}.kept("linear").has_value());
    auto third = hub->signIn("linear", Connections::Another{});
    EXPECT_EQ(services.registrations, 2);
    EXPECT_EQ(third->own()->id, "client-2");
}

TEST_F(HubSignIn, registrationFailuresBecomeSignInFailures) {
    services.registerStatus = 500;
    EXPECT_EQ(outcome([&] { hub->signIn("linear", Connections::Another{}); }), "SignInError.failed");
    store->setLocked(true);
    EXPECT_EQ(outcome([&] { hub->signIn("linear", Connections::Another{}); }), "SignInError.locked");
}

TEST_F(HubSignIn, finishedLinearSignInAndDisconnections) {
    SignedIn signedIn;
    ASSERT_EQ(outcome([&] { signedIn = finishLinear(); }), "ok");
    EXPECT_EQ(signedIn.account.subject, "lin-user@org-1");
    const auto client = OwnClients{store}.kept("linear");
    ASSERT_TRUE(client.has_value());

    // A second account of the same provider.
    auto book = hub->keepers().at("linear")->book();
    auto record = book.record("lin-user@org-1")->first;
    record.subject = "other@org-2";
    testing::store(book, record);

    remember();
    bool told = false;
    ASSERT_EQ(outcome([&] { told = hub->disconnect(signedIn.account); }), "ok");
    EXPECT_TRUE(told);
    EXPECT_EQ(services.revokes.load(), 1);
    EXPECT_EQ(OwnClients{store}.kept("linear"), client);  // one account is left
    expectForgotten();

    ASSERT_EQ(outcome([&] { hub->disconnect(record.account()); }), "ok");
    EXPECT_FALSE(OwnClients{store}.kept("linear").has_value());  // the last one went
    EXPECT_EQ(hub->state("linear").value, Connections::State::off);

    // An account of a provider the hub does not keep goes at once.
    Account stranger;
    stranger.provider = "elsewhere";
    stranger.subject = "x";
    remember();
    EXPECT_TRUE(hub->disconnect(stranger));
    EXPECT_TRUE(hub->trouble("slack").has_value());  // nothing was cleared
}

TEST_F(HubSignIn, disconnectingEverything) {
    ASSERT_EQ(outcome([&] { finishLinear(); }), "ok");
    services.scope = "openid email " + G::events;
    auto sign = hub->signIn("google-calendar", Connections::Drafts{});
    ASSERT_EQ(outcome([&] { hub->finish(*sign, services.browse(sign->url())); }), "ok");

    // A locked store leaves every account in place, and says so.
    store->setLocked(true);
    remember();
    EXPECT_EQ(outcome([&] { hub->disconnectAll(); }), "VaultError.secret store locked");
    store->setLocked(false);
    EXPECT_EQ(hub->state("linear").value, Connections::State::on);
    EXPECT_FALSE(hub->trouble("slack").has_value());  // forgotten all the same

    ASSERT_EQ(outcome([&] { hub->disconnectAll(); }), "ok");
    EXPECT_EQ(hub->state("linear").value, Connections::State::off);
    EXPECT_EQ(hub->state("google-calendar").value, Connections::State::off);
    EXPECT_FALSE(OwnClients{store}.kept("linear").has_value());
    EXPECT_EQ(services.revokes.load(), 2);
}

// Two sign-ins at once on one server's client, each look-up on a session its
// own token opened: each account the tokens turn out to be takes on its own
// session and tool list, never the other's. The server keys its sessions by
// user, as one guarding against hijacked sessions does, and holds the first
// look-up's last request until the second look-up is over.
TEST_F(HubSignIn, twoLookUpsAtOnceHandEachAccountItsOwnSessionAndTools) {
    using nlohmann::json;
    using testing::FakeMCP;
    auto& mcp = *services.mcp;
    const json every = FakeMCP::toolsOf(LinearApp::server());
    json fewer = json::array();
    for (const auto& tool : every)
        if (tool["name"] != "save_comment") fewer.push_back(tool);
    auto answers = [](const std::string& user) {
        return std::map<std::string, json>{
            {"whoami", FakeMCP::structured({{"viewer", {{"id", user}, {"email", user + "@linear.example"}}},
                                            {"organization", {{"id", "org-1"}}}})},
            {"list_issues", FakeMCP::structured({{"issues", json::array()}})}};
    };
    struct Hold {
        std::promise<void> held, released;
        std::shared_future<void> release = released.get_future().share();
        std::atomic<bool> once{false};
    };
    const auto hold = std::make_shared<Hold>();
    {
        std::lock_guard guard(mcp.lock());
        mcp.tokens = {"token-ann", "token-bo"};
        mcp.users = {{"token-ann", "ann"}, {"token-bo", "bo"}};
        mcp.toolsFor = {{"ann", every}, {"bo", fewer}};
        mcp.resultsFor = {{"ann", answers("ann")}, {"bo", answers("bo")}};
        mcp.arriving = [hold](const FakeMCP::Seen& seen) {
            const auto auth = seen.headers.find("authorization");
            if (seen.method != "tools/call" || auth == seen.headers.end() || auth->second != "Bearer token-ann") return;
            if (hold->once.exchange(true)) return;
            hold->held.set_value();
            hold->release.wait_for(std::chrono::seconds(20));
        };
    }

    const Patience patience(std::chrono::seconds(20));
    OAuthProvider::Who ann, bo;
    std::string annLooked, boLooked = "not started";
    std::thread first([&] {
        annLooked = outcome([&] { ann = hub->identify("linear", Secret("token-ann"), patience, {}); });
    });
    // The first look-up has its session and its tools, and waits on its call.
    const bool held = hold->held.get_future().wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    if (held) boLooked = outcome([&] { bo = hub->identify("linear", Secret("token-bo"), patience, {}); });
    hold->released.set_value();
    first.join();
    ASSERT_TRUE(held);
    ASSERT_EQ(annLooked, "ok");
    ASSERT_EQ(boLooked, "ok");
    EXPECT_EQ(ann.subject, "ann@org-1");
    EXPECT_EQ(bo.subject, "bo@org-1");

    // Each account stored as its sign-in stores it, with the token it came with.
    auto keep = [&](const OAuthProvider::Who& who, const std::string& token) {
        auto record = testing::fullRecord("linear", who.subject, who.email);
        record.access = Secret(token);
        record.accessFrom = platform::Date::now();
        record.accessUntil = platform::Date::now().adding(3600);
        testing::store(hub->keepers().at("linear")->book(), record);
        return record.account();
    };
    const std::vector<Account> accounts{keep(ann, "token-ann"), keep(bo, "token-bo")};
    mcp.clearSeen();
    for (const auto& account : accounts)
        EXPECT_EQ(outcome([&] { hub->prepare(account); }), "ok") << account.subject;
    EXPECT_TRUE(mcp.seen().empty());  // what each look-up listed served its own account
    const auto linear = std::dynamic_pointer_cast<MCPSource>(hub->source("linear"));
    ASSERT_TRUE(linear);
    EXPECT_TRUE(linear->mcp()->has("save_comment", {}, accounts[0]));
    EXPECT_FALSE(linear->mcp()->has("save_comment", {}, accounts[1]));

    // Each account's first call goes at once on the session its own token
    // opened: the other user's would not be found, and a new one be opened.
    for (const auto& account : accounts)
        EXPECT_EQ(outcome([&] { linear->mcp()->call("list_issues", {}, account, patience); }), "ok") << account.subject;
    std::vector<std::string> methods;
    for (const auto& seen : mcp.seen()) methods.push_back(seen.method);
    EXPECT_EQ(methods, (std::vector<std::string>{"tools/call", "tools/call"}));
    EXPECT_FALSE(hub->trouble("linear").has_value());
}

}  // namespace
}  // namespace velmoran
