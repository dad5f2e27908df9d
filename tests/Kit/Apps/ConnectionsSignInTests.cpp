// Sign-in and disconnection through the hub, against fake services on local
// TLS reached under their own host names: Google's authorization, token and
// revocation endpoints, and Linear's registering MCP server.
#include <atomic>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Platform/Network/Http.hpp"
#include "VelmoranKit/Apps/Connections.hpp"
#include "VelmoranKit/Apps/GoogleScope.hpp"
#include "VelmoranKit/Apps/Loopback.hpp"
#include "VelmoranKit/Apps/OwnClients.hpp"
#include "VelmoranKit/Engine/Tools.hpp"
#include "tests/support/AccountsFixture.hpp"
#include "tests/support/FakeServices.hpp"

namespace velmoran {
namespace {

using nlohmann::json;
using testing::outcome;
namespace G = GoogleScope;

const std::string googleClient = "1234-abc9.apps.googleusercontent.com";

std::string base64url(const std::string& bytes) {
    auto text = Base64URL::standard(bytes);
    for (auto& c : text) {
        if (c == '+') c = '-';
        if (c == '/') c = '_';
    }
    while (!text.empty() && text.back() == '=') text.pop_back();
    return text;
}

// Authorization, token, revocation and registration for every service host.
class Services {
public:
    Services() : server(&testing::serviceCertificates()), mcp(server) {
        auto& routes = server.routes();
        auto authorize = [this](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard guard(lock);
            const std::string code = "code-" + std::to_string(++codes);
            nonces[code] = request.get_param_value("nonce");
            std::string back = request.get_param_value("redirect_uri") + "?code=" + code +
                               "&state=" + request.get_param_value("state");
            if (request.get_header_value("Host") == "mcp.linear.app") back += "&iss=https%3A%2F%2Fmcp.linear.app";
            response.status = 302;
            response.set_header("Location", back);
        };
        routes.Get("/o/oauth2/v2/auth", authorize);
        routes.Get("/authorize", authorize);
        routes.Post("/token", [this](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard guard(lock);
            json answer{{"access_token", "good"},
                        {"token_type", "Bearer"},
                        {"expires_in", 3600},
                        {"scope", scope},
                        {"refresh_token", "refresh-" + std::to_string(codes)}};
            if (request.get_header_value("Host") == "oauth2.googleapis.com") {
                const auto now = static_cast<double>(std::time(nullptr));
                json claims{{"iss", "https://accounts.google.com"},
                            {"sub", subject},
                            {"aud", googleClient},
                            {"nonce", nonces[request.get_param_value("code")]},
                            {"exp", now + 3600},
                            {"iat", now},
                            {"email", subject + "@example.test"}};
                answer["id_token"] = "e30." + base64url(claims.dump()) + ".sig";
            }
            response.set_content(answer.dump(), "application/json");
        });
        routes.Post("/revoke", [this](const httplib::Request&, httplib::Response&) { ++revokes; });
        routes.Get("/.well-known/oauth-protected-resource/mcp", [](const httplib::Request&, httplib::Response& response) {
            response.set_content(json{{"resource", "https://mcp.linear.app/mcp"},
                                      {"authorization_servers", {"https://mcp.linear.app/"}}}
                                     .dump(),
                                 "application/json");
        });
        routes.Get("/.well-known/oauth-authorization-server", [](const httplib::Request&, httplib::Response& response) {
            response.set_content(json{{"issuer", "https://mcp.linear.app"},
                                      {"authorization_endpoint", "https://mcp.linear.app/authorize"},
                                      {"token_endpoint", "https://mcp.linear.app/token"},
                                      {"revocation_endpoint", "https://mcp.linear.app/revoke"},
                                      {"registration_endpoint", "https://mcp.linear.app/register"},
                                      {"code_challenge_methods_supported", {"S256"}},
                                      {"token_endpoint_auth_methods_supported", {"none"}}}
                                     .dump(),
                                 "application/json");
        });
        routes.Post("/register", [this](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard guard(lock);
            ++registrations;
            auto asked = json::parse(request.body);
            response.status = registerStatus;
            response.set_content(json{{"client_id", "client-" + std::to_string(registrations)},
                                      {"redirect_uris", asked["redirect_uris"]}}
                                     .dump(),
                                 "application/json");
        });
        routes.Post("/login/device/code", [](const httplib::Request&, httplib::Response& response) {
            response.set_content(json{{"device_code", "dev-1"},
                                      {"user_code", "ABCD-1234"},
                                      {"verification_uri", "https://github.com/login/device"},
                                      {"expires_in", 900},
                                      {"interval", 1}}
                                     .dump(),
                                 "application/json");
        });
        routes.Post("/login/oauth/access_token", [](const httplib::Request&, httplib::Response& response) {
            response.set_content(R"({"access_token":"gh","refresh_token":"ghr","token_type":"bearer","scope":"repo"})",
                                 "application/json");
        });
        routes.Get("/user", [](const httplib::Request&, httplib::Response& response) {
            response.set_content(R"({"id":583231,"login":"octo"})", "application/json");
        });
        mcp.results["whoami"] = {{"structuredContent",
                                  {{"viewer", {{"id", "lin-user"}, {"email", "pat@linear.example"}}},
                                   {"organization", {{"id", "org-1"}, {"name", "Acme"}}}}},
                                 {"content", json::array()}};
        server.start();
    }

    // Follows the authorize URL, and the loopback when the redirect goes there.
    std::string browse(const std::string& url) { return testing::browse(server.port(), url); }

    testing::LocalServer server;
    testing::FakeMCP mcp;
    std::mutex lock;
    int codes = 0;
    std::map<std::string, std::string> nonces;
    std::string subject = "g-user";
    std::string scope = "openid email " + G::events + " " + G::calendars;
    std::atomic<int> revokes{0};
    int registrations = 0;
    int registerStatus = 201;
};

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

    SignedIn finishLinear(Connections::Another another = {}) {
        auto sign = hub->signIn("linear", another);
        const auto client = *sign->own();
        Loopback loopback(*client.port(), "/signed-in", sign->comesBack(),
                          [&sign](const std::string& query) { return sign->expects(query); });
        const auto back = services.browse(sign->url());
        services.scope = "read write";
        return hub->finish(*sign, back);
    }

    Services services;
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
