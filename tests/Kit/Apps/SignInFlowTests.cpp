// Whole sign-ins against fake services on local TLS, reached under the
// services' own host names: a browser that follows the authorize URL (and
// the loopback), the code traded once with its PKCE verifier checked, the
// identity learnt from an ID token, an MCP tool or a REST look-up.
#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include "Platform/Foundation/Json.hpp"

#include "Platform/Foundation/Digest.hpp"
#include "Platform/Network/Http.hpp"
#include "VelmoranKit/Apps/CodeSignIn.hpp"
#include "VelmoranKit/Apps/ConnectionError.hpp"
#include "VelmoranKit/Apps/Discovery.hpp"
#include "VelmoranKit/Apps/GoogleScope.hpp"
#include "VelmoranKit/Apps/LinearApp.hpp"
#include "VelmoranKit/Apps/Loopback.hpp"
#include "VelmoranKit/Apps/Registration.hpp"
#include "VelmoranKit/Apps/SignIn.hpp"
#include "VelmoranKit/Apps/TokenKeeper.hpp"
#include "VelmoranKit/Apps/Whoever.hpp"
#include "tests/support/FakeServices.hpp"

namespace velmoran {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using testing::FakeMCP;
using testing::outcome;

// Turns standard Base64 into the URL-safe form used by PKCE S256 challenges and JWT segments: '+'
// becomes '-', '/' becomes '_', and '=' padding is dropped. A 32-byte SHA-256 digest gives 44
// characters ending in one '=', so 43 remain.
std::string base64url(const std::string& bytes) {
    auto text = Base64URL::standard(bytes);
    for (auto& c : text) {
        if (c == '+') c = '-';
        if (c == '/') c = '_';
    }
    while (!text.empty() && text.back() == '=') text.pop_back();
    return text;
}

std::string header(const httplib::Request& request, const std::string& name) {
    return request.get_header_value(name);
}

// The client ID the Google-style provider is built with; the fake ID token puts it in aud, so the
// audience matches.
const std::string googleClient = "1234-abc9.apps.googleusercontent.com";

// An authorization server, token endpoint, device endpoints, metadata,
// registration and identity endpoints, for every service host at once.
class FakeServices {
public:
    // What an authorize request asked for, kept under its code so that /token can check the trade;
    // used makes each code single-use.
    struct Grant {
        std::string challenge, redirect, client, nonce;
        bool used = false;
    };

    // One local TLS server answers for every service host. Routes that need to tell hosts apart
    // read the Host header. Handlers run on the server's threads while tests edit the fields
    // below, so most of them take lock.
    FakeServices() : server(&testing::serviceCertificates()), mcp(server) {
        auto& routes = server.routes();
        auto authorize = [this](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard guard(lock);
            // Codes are numbered from "code-1"; the same counter also names refresh tokens.
            std::string code = "code-" + std::to_string(++codes);
            grants[code] = {request.get_param_value("code_challenge"), request.get_param_value("redirect_uri"),
                            request.get_param_value("client_id"), request.get_param_value("nonce")};
            std::string back = request.get_param_value("redirect_uri") + "?code=" + code +
                               "&state=" + request.get_param_value("state");
            // Only for the mcp.linear.app host does the redirect also carry the percent-encoded
            // issuer as iss.
            if (header(request, "Host") == "mcp.linear.app") back += "&iss=https%3A%2F%2Fmcp.linear.app";
            // A 302 makes browse() follow on to the redirect address with code and state.
            response.status = 302;
            response.set_header("Location", back);
        };
        routes.Get("/o/oauth2/v2/auth", authorize);
        routes.Get("/authorize", authorize);
        routes.Post("/token", [this](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard guard(lock);
            // Every form is recorded, rejected ones too, so tests can count how many token
            // requests were sent.
            tokenForms.push_back(request.body);
            auto grant = grants.find(request.get_param_value("code"));
            std::string verifier = request.get_param_value("code_verifier");
            // Refuses an unknown or used code, a redirect or client that differs from the
            // authorize request, or a verifier whose SHA-256 in base64url differs from the stored
            // challenge (the S256 check). Any of these gives 400 invalid_grant.
            if (grant == grants.end() || grant->second.used || grant->second.redirect != request.get_param_value("redirect_uri") ||
                grant->second.client != request.get_param_value("client_id") ||
                base64url(platform::sha256(verifier)) != grant->second.challenge) {
                response.status = 400;
                response.set_content(R"({"error":"invalid_grant"})", "application/json");
                return;
            }
            // The code is spent only after every check passes.
            grant->second.used = true;
            // scope echoes whatever the test set, so a case can grant less or more than was asked.
            json answer{{"access_token", "good"}, {"token_type", "Bearer"}, {"expires_in", 3600}, {"scope", scope}};
            // With refresh false no refresh token is sent; the scopes test expects such a sign-in
            // to fail.
            if (refresh) answer["refresh_token"] = "refresh-" + std::to_string(codes);
            // Only the Google token host adds an ID token. Its nonce comes from the authorize
            // request, aud is googleClient, sub is subject and exp is an hour after iat; the first
            // and last segments are fixed.
            if (header(request, "Host") == "oauth2.googleapis.com") {
                auto now = static_cast<double>(std::time(nullptr));
                json claims{{"iss", "https://accounts.google.com"}, {"sub", subject}, {"aud", googleClient},
                            {"nonce", grant->second.nonce}, {"exp", now + 3600}, {"iat", now}, {"email", "pat@example.test"}};
                answer["id_token"] = "e30." + base64url(claims.dump()) + ".sig";
            }
            response.set_content(answer.dump(), "application/json");
        });
        // revokes is atomic because tests read it without taking lock.
        routes.Post("/revoke", [this](const httplib::Request&, httplib::Response&) { ++revokes; });
        routes.Get("/.well-known/oauth-protected-resource/mcp", [this](const httplib::Request&, httplib::Response& response) {
            std::lock_guard guard(lock);
            response.set_content(resourceDocument.dump(), "application/json");
        });
        // serverStatus lets a test serve the metadata under an error status.
        routes.Get("/.well-known/oauth-authorization-server", [this](const httplib::Request&, httplib::Response& response) {
            std::lock_guard guard(lock);
            response.status = serverStatus;
            response.set_content(serverDocument, "application/json");
        });
        // Keeps the request body in registered. The client_id is clientId when set, else
        // "client-N" counted per registration; redirect_uris echoes the request unless
        // otherRedirect swaps in a different one.
        routes.Post("/register", [this](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard guard(lock);
            ++registrations;
            auto asked = json::parse(request.body);
            registered = asked;
            json answer{{"client_id", clientId.empty() ? "client-" + std::to_string(registrations) : clientId},
                        {"redirect_uris", otherRedirect ? json::array({"http://127.0.0.1:1/x"}) : asked["redirect_uris"]}};
            response.status = registerStatus;
            response.set_content(answer.dump(), "application/json");
        });
        routes.Post("/login/device/code", [this](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard guard(lock);
            deviceForms.push_back(request.body);
            response.set_content(deviceAnswer.dump(), "application/json");
        });
        // Each poll takes the first word of pollWords; a non-empty word gives 400 with that error,
        // and once the list is empty the token "gh" is issued. The default list gives pending,
        // slow_down, then the token: three polls.
        routes.Post("/login/oauth/access_token", [this](const httplib::Request&, httplib::Response& response) {
            std::lock_guard guard(lock);
            ++polls;
            std::string word = pollWords.empty() ? "" : pollWords.front();
            if (!pollWords.empty()) pollWords.erase(pollWords.begin());
            if (!word.empty()) {
                response.status = 400;
                response.set_content(json{{"error", word}}.dump(), "application/json");
                return;
            }
            response.set_content(R"({"access_token":"gh","refresh_token":"ghr","token_type":"bearer","scope":"repo"})",
                                 "application/json");
        });
        // Without GitHub's media type and "Bearer gh" this answers 403, which the look-up test
        // expects to read as blocked.
        routes.Get("/user", [](const httplib::Request& request, httplib::Response& response) {
            if (header(request, "Accept") != "application/vnd.github+json" || header(request, "Authorization") != "Bearer gh") {
                response.status = 403;
                return;
            }
            response.set_content(R"({"id":583231,"login":"octo"})", "application/json");
        });
        // email is null, so the look-up's second field is expected to come from full_name.
        routes.Get("/api/v1/user", [](const httplib::Request&, httplib::Response& response) {
            response.set_content(R"({"id":"7","email":null,"full_name":"Pat Doe"})", "application/json");
        });
        routes.Get("/api/auth.test", [this](const httplib::Request&, httplib::Response& response) {
            std::lock_guard guard(lock);
            response.set_content(slackAnswer, "application/json");
        });
        // Lists the tools LinearApp::server() declares. whoami gives viewer lin-user in
        // organization org-1, which the sign-ins expect as subject "lin-user@org-1" and place
        // "Acme".
        mcp.tools = FakeMCP::toolsOf(LinearApp::server());
        mcp.results["whoami"] = {{"structuredContent",
                                  {{"viewer", {{"id", "lin-user"}, {"email", "pat@linear.example"}}},
                                   {"organization", {{"id", "org-1"}, {"name", "Acme"}}}}},
                                 {"content", json::array()}};
        server.start();
        // Set after start(); tests replace it through withServer.
        serverDocument = goodServerDocument().dump();
    }

    // Metadata the registration accepts: issuer and every endpoint on the same https host, S256
    // challenges, and "none" as the token endpoint's auth method. The refusal table edits one
    // field of it per case.
    static json goodServerDocument() {
        return {{"issuer", "https://mcp.linear.app"},
                {"authorization_endpoint", "https://mcp.linear.app/authorize"},
                {"token_endpoint", "https://mcp.linear.app/token"},
                {"revocation_endpoint", "https://mcp.linear.app/revoke"},
                {"registration_endpoint", "https://mcp.linear.app/register"},
                {"code_challenge_methods_supported", {"S256"}},
                {"token_endpoint_auth_methods_supported", {"none"}}};
    }

    ConnectionNet net() { return testing::netToServices(server.port()); }

    // Follows the authorize URL, and the loopback when the redirect goes there.
    std::string browse(const std::string& url) { return testing::browse(server.port(), url); }

    testing::LocalServer server;
    testing::FakeMCP mcp;
    // Guards the fields that the server's threads read or change while the test thread edits them.
    std::mutex lock;
    int codes = 0;
    std::map<std::string, Grant> grants;
    std::vector<std::string> tokenForms, deviceForms;
    std::string subject = "g-user";
    std::string scope = "openid email " + GoogleScope::events;
    bool refresh = true;
    std::atomic<int> revokes{0};
    json resourceDocument{{"resource", "https://mcp.linear.app/mcp"}, {"authorization_servers", {"https://mcp.linear.app/"}}};
    std::string serverDocument;
    int serverStatus = 200;
    int registrations = 0;
    json registered;
    int registerStatus = 201;
    std::string clientId;
    bool otherRedirect = false;
    json deviceAnswer{{"device_code", "dev-1"}, {"user_code", "ABCD-1234"},
                      {"verification_uri", "https://github.com/login/device"}, {"expires_in", "NaN"}, {"interval", 1}};
    std::vector<std::string> pollWords{"authorization_pending", "slow_down"};
    int polls = 0;
    std::string slackAnswer = R"({"ok":true,"user_id":"U1","team_id":"T1","user":"pat","team":"Acme"})";
};

class SignInFlow : public ::testing::Test {
protected:
    std::shared_ptr<TokenKeeper> keeperFor(const OAuthProvider& provider) {
        return std::make_shared<TokenKeeper>(provider, std::make_shared<MemoryStore>(), services.net());
    }
    FakeServices services;
};

TEST_F(SignInFlow, anIDTokenProviderShapedLikeGoogle) {
    auto provider = OAuthProvider::google(googleClient, false);
    auto keeper = keeperFor(provider);
    // Wants events and calendars but needs only events. The fifth argument is true, and noNonce
    // below shows false means the request carries no nonce.
    SignIn signIn(provider, {GoogleScope::events, GoogleScope::calendars}, {GoogleScope::events}, std::nullopt, true,
                  std::nullopt);
    auto back = services.browse(signIn.url());
    // The redirect is the provider's own custom-scheme address, not a loopback.
    ASSERT_TRUE(back.starts_with("com.googleusercontent.apps.1234-abc9:/oauth2redirect?code=")) << back;
    SignedIn signedIn;
    ASSERT_EQ(outcome([&] { signedIn = signIn.finish(back, *keeper); }), "ok");
    EXPECT_EQ(signedIn.account.subject, "g-user");
    EXPECT_EQ(signedIn.account.email, "pat@example.test");
    // The fake granted events but not calendars, so calendars is reported missing rather than
    // failing the sign-in.
    EXPECT_EQ(signedIn.missing, std::set<std::string>{GoogleScope::calendars});
    EXPECT_EQ(keeper->book().accounts().size(), 1u);
    // The same code again is refused as used before any request; tokenForms stays at one.
    EXPECT_EQ(outcome([&] { signIn.finish(back, *keeper); }), "SignInError.used");
    EXPECT_EQ(services.tokenForms.size(), 1u);  // the second finish sent nothing
}

TEST_F(SignInFlow, scopesAndAccountsThatDoNotFit) {
    auto provider = OAuthProvider::google(googleClient, false);
    struct Case {
        std::string name;
        std::string scope;
        std::set<std::string> wanted, needs;
        std::optional<std::string> again;
        std::string expected;
    };
    // nothingAllowed grants none of the wanted scopes. notTicked grants calendars but not the
    // needed events. otherAccount grants what is needed, but the token's subject is g-user while
    // the sign-in expects "someone-else".
    for (const auto& c : std::vector<Case>{
             {"nothingAllowed", "openid email", {GoogleScope::events, GoogleScope::calendars, GoogleScope::mail}, {}, {},
              "SignInError.nothingAllowed"},
             {"notTicked", "openid " + GoogleScope::calendars, {GoogleScope::events, GoogleScope::calendars},
              {GoogleScope::events}, {}, "SignInError.notTicked"},
             {"otherAccount", "openid " + GoogleScope::events, {GoogleScope::events}, {}, "someone-else",
              "SignInError.otherAccount"},
         }) {
        services.scope = c.scope;
        auto keeper = keeperFor(provider);
        std::optional<Account> again;
        if (c.again) {
            again = Account();
            again->provider = "google";
            again->subject = *c.again;
            again->email = "x@example.test";
        }
        // again is the account this sign-in must match; nullopt for the first two cases.
        SignIn signIn(provider, c.wanted, c.needs, again, true, std::nullopt);
        int revokesBefore = services.revokes.load();
        std::string result;
        try {
            signIn.finish(services.browse(signIn.url()), *keeper);
            result = "ok";
        } catch (const SignInError& error) {
            result = std::string("SignInError.") + error.what();
            // The error carries the email of the account that did sign in, so the user can be told
            // which one it was.
            if (error.value == SignInError::otherAccount) {
                EXPECT_EQ(error.email, "pat@example.test");
            }
        }
        EXPECT_EQ(result, c.expected) << c.name;
        EXPECT_TRUE(keeper->book().accounts().empty()) << c.name;
        // In each refusal the grant just obtained is revoked once and nothing is stored.
        EXPECT_EQ(services.revokes.load(), revokesBefore + 1) << c.name;  // the fresh grant is ended
    }
    // A grant without a refresh token is expected to fail.
    services.refresh = false;
    services.scope = "openid email";
    auto keeper = keeperFor(provider);
    SignIn signIn(provider, {}, {}, std::nullopt, true, std::nullopt);
    EXPECT_EQ(outcome([&] { signIn.finish(services.browse(signIn.url()), *keeper); }), "SignInError.failed");
    SignIn noNonce(provider, {}, {}, std::nullopt, false, std::nullopt);
    // refresh is restored so that only the missing nonce differs; the test expects such an ID
    // token to be rejected as notOurs.
    services.refresh = true;
    EXPECT_EQ(outcome([&] { noNonce.finish(services.browse(noNonce.url()), *keeper); }), "SignInError.notOurs");
}

TEST_F(SignInFlow, aRegisteringProviderThroughTheLoopback) {
    auto store = std::make_shared<MemoryStore>();
    auto base = OAuthProvider::linear("", "brand.example");
    Registration registration{base, services.net(), OwnClients{store}};
    OwnClient client;
    // ready() discovers the metadata and registers, and is expected to return client-1 on a
    // loopback port with the /signed-in path.
    ASSERT_EQ(outcome([&] { client = registration.ready(Patience::app()); }), "ok");
    EXPECT_EQ(client.id, "client-1");
    ASSERT_TRUE(client.port());
    EXPECT_EQ(client.redirect, "http://127.0.0.1:" + std::to_string(*client.port()) + "/signed-in");
    EXPECT_EQ(client.brand, "brand.example");
    // The registration body is expected to name the brand's https address, ask for public-client
    // auth "none", and send no scope.
    EXPECT_EQ(services.registered["client_uri"], "https://brand.example/");
    EXPECT_EQ(services.registered["token_endpoint_auth_method"], "none");
    EXPECT_FALSE(services.registered.contains("scope"));

    // The provider takes its client ID, redirect and endpoints from the registered client.
    auto provider = base;
    provider.clientID = client.id;
    provider.redirect = client.redirect;
    provider.authorize = client.authorize;
    provider.token = client.token;
    provider.revoke = client.revoke;
    auto keeper = std::make_shared<TokenKeeper>(provider, store, services.net());
    SignIn signIn(provider, {"read"}, {"read"}, std::nullopt, false, client);
    // Listens on the client's port and accepts only a query that signIn.expects() approves.
    Loopback loopback(*client.port(), "/signed-in", signIn.comesBack(),
                      [&signIn](const std::string& query) { return signIn.expects(query); });
    auto back = services.browse(signIn.url());
    ASSERT_TRUE(back.starts_with("app.velmoran.signin:/linear?code=")) << back;
    // The browse is expected to pass through the loopback, end at the app's own scheme address,
    // and leave the loopback no longer listening.
    EXPECT_FALSE(loopback.isListening());
    // Grants more than was asked ("read write" for "read"); the sign-in still succeeds.
    services.scope = "read write";
    SignedIn signedIn;
    ASSERT_EQ(outcome([&] { signedIn = signIn.finish(back, *keeper); }), "ok");
    // The subject joins the viewer id and organization id from whoami, and place is the
    // organization's name.
    EXPECT_EQ(signedIn.account.subject, "lin-user@org-1");
    EXPECT_EQ(signedIn.account.place, "Acme");
    EXPECT_EQ(keeper->book().record("lin-user@org-1")->first.client, client);

    // The kept client is used again while its port is free.
    OwnClient again;
    ASSERT_EQ(outcome([&] { again = registration.ready(Patience::app()); }), "ok");
    // The stored client comes back unchanged and no second registration is made.
    EXPECT_EQ(again, client);
    EXPECT_EQ(services.registrations, 1);
    // Taken by another program: a new client on a new port.
    Loopback squatter(*client.port(), "/", "x:/", [](const std::string&) { return false; });
    ASSERT_EQ(outcome([&] { again = registration.ready(Patience::app()); }), "ok");
    EXPECT_EQ(again.id, "client-2");
    EXPECT_NE(again.port(), client.port());
}

TEST_F(SignInFlow, discoveryAndRegistrationRefuseWhatDoesNotFit) {
    auto provider = OAuthProvider::linear("", "");
    auto net = services.net();
    // Each call builds a Registration over an empty store, so it discovers and registers afresh.
    auto ready = [&] { return outcome([&] { Registration{provider, net, OwnClients{std::make_shared<MemoryStore>()}}.ready(Patience::app()); }); };
    // Edits a copy of the good metadata and serves it under status, under lock because server
    // threads read these fields.
    auto withServer = [&](const std::function<void(json&)>& edit, int status = 200) {
        auto document = FakeServices::goodServerDocument();
        edit(document);
        std::lock_guard guard(services.lock);
        services.serverDocument = document.dump();
        services.serverStatus = status;
    };
    struct Case {
        std::string name;
        std::function<void(json&)> edit;
        std::string expected;
    };
    // Each case breaks one rule: a different issuer, no S256 or no challenge list, secret-only
    // client auth, or a token endpoint on another host, another port, plain http or with a
    // fragment. The 70000-character pad is refused by the net as tooBig.
    for (const auto& c : std::vector<Case>{
             {"otherIssuer", [](json& d) { d["issuer"] = "https://evil.example"; }, "SignInError.failed"},
             {"noS256", [](json& d) { d["code_challenge_methods_supported"] = {"plain"}; }, "SignInError.failed"},
             {"noChallengeList", [](json& d) { d.erase("code_challenge_methods_supported"); }, "SignInError.failed"},
             {"secretOnly", [](json& d) { d["token_endpoint_auth_methods_supported"] = {"client_secret_basic"}; },
              "SignInError.failed"},
             {"tokenOtherHost", [](json& d) { d["token_endpoint"] = "https://linear.app/token"; }, "SignInError.failed"},
             {"tokenPort", [](json& d) { d["token_endpoint"] = "https://mcp.linear.app:8443/token"; }, "SignInError.failed"},
             {"tokenHttp", [](json& d) { d["token_endpoint"] = "http://mcp.linear.app/token"; }, "SignInError.failed"},
             {"tokenFragment", [](json& d) { d["token_endpoint"] = "https://mcp.linear.app/token#x"; }, "SignInError.failed"},
             {"tooBig", [](json& d) { d["pad"] = std::string(70000, 'x'); }, "NetError.tooBig"},
         }) {
        withServer(c.edit);
        EXPECT_EQ(ready(), c.expected) << c.name;
    }
    withServer([](json&) {}, 500);
    EXPECT_EQ(ready(), "SignInError.failed");
    // With 405 and no document, Discovery falls back to the provider's own endpoints and reports
    // that no documents were found.
    withServer([](json&) {}, 405);  // no document: the provider's own endpoints
    auto found = Discovery{provider, net}.look(Patience::app());
    EXPECT_EQ(found.token, provider.token);
    EXPECT_FALSE(found.documents);
    withServer([](json&) {});
    {
        std::lock_guard guard(services.lock);
        // An authorization server with a doubled trailing slash is refused.
        services.resourceDocument["authorization_servers"] = {"https://mcp.linear.app//"};
    }
    EXPECT_EQ(ready(), "SignInError.failed");
    {
        std::lock_guard guard(services.lock);
        // The slashless form is accepted, as the ok further down shows, so here only the 202
        // registration status fails.
        services.resourceDocument["authorization_servers"] = {"https://mcp.linear.app"};
        services.registerStatus = 202;
    }
    EXPECT_EQ(ready(), "SignInError.failed");
    {
        std::lock_guard guard(services.lock);
        services.registerStatus = 200;
        // A 513-character client ID is refused while 512 passes, so 512 is the longest accepted.
        services.clientId = std::string(513, 'c');
    }
    EXPECT_EQ(ready(), "SignInError.failed");
    {
        std::lock_guard guard(services.lock);
        services.clientId = std::string(512, 'c');
    }
    EXPECT_EQ(ready(), "ok");
    {
        std::lock_guard guard(services.lock);
        // The registration answer names a redirect other than the one asked for, and that is
        // refused.
        services.otherRedirect = true;
    }
    EXPECT_EQ(ready(), "SignInError.failed");
}

TEST_F(SignInFlow, aDeviceCodeSignInSlowsDownWhenTold) {
    // Time moves only when the test advances this clock, so the polling thread's sleeps are driven
    // step by step.
    auto clock = std::make_shared<platform::ManualClock>();
    auto keeper = keeperFor(OAuthProvider::github("Iv1.abcdefghij"));
    std::unique_ptr<CodeSignIn> signIn;
    ASSERT_EQ(outcome([&] { signIn = std::make_unique<CodeSignIn>(keeper, std::set<std::string>{}, clock); }), "ok");
    EXPECT_EQ(signIn->code(), "ABCD-1234");
    EXPECT_EQ(signIn->page(), "https://github.com/login/device");
    EXPECT_EQ(signIn->until() - clock->now(), std::chrono::seconds(900));  // "NaN" counts as absent
    // An empty scope set sends a form with the client ID alone.
    EXPECT_EQ(services.deviceForms.at(0), "client_id=Iv1.abcdefghij");
    std::string result;
    SignedIn signedIn;
    std::thread polling([&] { result = outcome([&] { signedIn = signIn->finish(); }); });
    // waitForSleepers lets the polling thread reach its sleep before each step. After slow_down
    // the wait is 6 s, so the 5 s step is not enough and the 1 s after it wakes the third poll.
    for (auto step : {1s, 1s, 5s, 1s}) {  // pending, slow down (6 s from then on), then the token
        ASSERT_TRUE(clock->waitForSleepers(1));
        clock->advance(step);
    }
    polling.join();
    EXPECT_EQ(result, "ok");
    EXPECT_EQ(services.polls, 3);
    // The interval of 1 s plus the 5 s that slow_down adds.
    EXPECT_EQ(signIn->wait(), 6);
    // The subject is GitHub's numeric id, and the login fills the email field.
    EXPECT_EQ(signedIn.account.subject, "583231");
    EXPECT_EQ(signedIn.account.email, "octo");
    EXPECT_EQ(outcome([&] { signIn->finish(); }), "SignInError.used");

    // The first poll is refused with access_denied, which the test expects to read as declined
    // after one 1-second wait.
    services.pollWords = {"access_denied"};
    CodeSignIn denied(keeper, {}, clock);
    std::thread refusing([&] { result = outcome([&] { denied.finish(); }); });
    ASSERT_TRUE(clock->waitForSleepers(1));
    clock->advance(1s);
    refusing.join();
    EXPECT_EQ(result, "SignInError.declined");

    // A user code with a space, and then a verification page on plain http, each make the
    // constructor fail.
    services.deviceAnswer["user_code"] = "AB C";
    EXPECT_EQ(outcome([&] { CodeSignIn(keeper, {}, clock); }), "SignInError.failed");
    services.deviceAnswer["user_code"] = "ABCD";
    services.deviceAnswer["verification_uri"] = "http://github.com/login/device";
    EXPECT_EQ(outcome([&] { CodeSignIn(keeper, {}, clock); }), "SignInError.failed");
}

TEST_F(SignInFlow, restLookUps) {
    auto net = services.net();
    auto patience = Patience::app();
    // Who holds subject, the email or a display name in its place, and a workplace name, empty
    // where the service gives none.
    EXPECT_EQ(Whoever::todoist(Secret("t"), net, patience, {}), (OAuthProvider::Who{"7", "Pat Doe", ""}));
    EXPECT_EQ(Whoever::github(Secret("gh"), net, patience, {}), (OAuthProvider::Who{"583231", "octo", ""}));
    // Any token but "gh" gets 403 from /user.
    EXPECT_EQ(outcome([&] { Whoever::github(Secret("other"), net, patience, {}); }), "SignInError.blocked");
    // Slack's subject joins the user and team ids.
    EXPECT_EQ(Whoever::slack(Secret("s"), net, patience, {}), (OAuthProvider::Who{"U1@T1", "pat", "Acme"}));
    services.slackAnswer = R"({"ok":false,"error":"invalid_auth","user_id":"U1","team_id":"T1"})";
    // ok false is expected to fail even though the ids are present.
    EXPECT_EQ(outcome([&] { Whoever::slack(Secret("s"), net, patience, {}); }), "SignInError.failed");
    EXPECT_EQ(Whoever::linear(Secret("good"), net, patience, {}), (OAuthProvider::Who{"lin-user@org-1", "pat@linear.example", "Acme"}));
    // A refused token is expected to ask for sign-in again rather than fail the look-up.
    EXPECT_EQ(outcome([&] { Whoever::linear(Secret("bad"), net, patience, {}); }), "ConnectionError.signInAgain");
}

// Linear's look-up asks with the identity tool its server lists, on one
// session: a server without "whoami" is never sent it.
TEST_F(SignInFlow, linearAsksWithTheIdentityToolItsServerLists) {
    // Cases: the full list uses whoami; without it get_user is used, with subject "lin-me@org-2";
    // with no tools the look-up fails as lacksTool after only the handshake.
    auto& mcp = services.mcp;
    const json everything = FakeMCP::toolsOf(LinearApp::server());
    json withoutWhoami = json::array();
    for (const auto& tool : everything)
        if (tool["name"] != "whoami") withoutWhoami.push_back(tool);
    mcp.results["get_user"] = FakeMCP::structured(
        {{"id", "lin-me"}, {"email", "me@linear.example"}, {"organization", {{"id", "org-2"}, {"name", "Beta"}}}});
    struct Case {
        json tools;
        std::string called, who;
    };
    for (const auto& c : std::vector<Case>{{everything, "whoami", "lin-user@org-1"},
                                           {withoutWhoami, "get_user", "lin-me@org-2"},
                                           {json::array(), "", "SignInError.lacksTool"}}) {
        mcp.tools = c.tools;
        // Clears what the fake saw so that each case checks only its own messages.
        mcp.clearSeen();
        std::string who;
        const auto result = outcome([&] { who = Whoever::linear(Secret("good"), services.net(), Patience::app(), {}).subject; });
        EXPECT_EQ(result == "ok" ? who : result, c.who) << c.called;
        std::vector<std::string> sent;
        for (const auto& seen : mcp.seen())
            sent.push_back(seen.method == "tools/call" ? seen.body["params"]["name"].get<std::string>() : seen.method);
        std::vector<std::string> wanted{"initialize", "notifications/initialized", "tools/list"};
        if (!c.called.empty()) wanted.push_back(c.called);
        EXPECT_EQ(sent, wanted) << c.called;
    }
}

}  // namespace
}  // namespace velmoran
