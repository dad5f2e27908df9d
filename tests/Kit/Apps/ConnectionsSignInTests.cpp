// Sign-in and disconnection through the hub, against fake services on local
// TLS reached under their own host names: Google's authorization, token and
// revocation endpoints, and Linear's registering MCP server.
#include <map>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "Platform/Network/Http.hpp"
#include "VelmoranKit/Apps/Connections.hpp"
#include "VelmoranKit/Apps/GoogleScope.hpp"
#include "VelmoranKit/Apps/OwnClients.hpp"
#include "VelmoranKit/Engine/Tools.hpp"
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

}  // namespace
}  // namespace velmoran
