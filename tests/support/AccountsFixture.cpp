/*
 * Support for account tests: one certificate set for the hosts auth.test and api.test, a network
 * setup that sends both hosts to one loopback port, a sample OAuth provider and a builder for
 * stored account records. TokenEndpoint is a fake HTTPS server with token, revoke and api routes.
 * Tests change its behaviour through setters. These take the same mutex that the route handlers
 * hold while they copy settings and record request bodies, so settings can change while the server
 * runs.
 */
#include "tests/support/AccountsFixture.hpp"

#include <thread>

namespace velmoran::testing {

const TlsCertificates& accountCertificates() {
    // A function-local static is built once on first call, so the server and clients share the
    // same certificates.
    static const TlsCertificates shared({"auth.test", "api.test"});
    return shared;
}

// Both hosts map to the same port, so a single TokenEndpoint answers auth and API traffic.
ConnectionNet netTo(int port, const std::string& authority) {
    return ConnectionNet([port, authority](platform::Http::Configuration& settings) {
        settings.extraAuthorities = authority;
        settings.loopbackPorts["auth.test"] = port;
        settings.loopbackPorts["api.test"] = port;
    });
}

OAuthProvider acmeProvider() {
    OAuthProvider provider;
    provider.id = "acme";
    provider.name = "Acme";
    provider.clientID = "acme-client";
    provider.authorize = "https://auth.test/authorize";
    provider.token = "https://auth.test/token";
    provider.revoke = "https://auth.test/revoke";
    provider.redirect = "app.velmoran.signin://acme";
    provider.hosts = {"auth.test", "api.test"};
    return provider;
}

AccountRecord recordOf(const std::string& subject, const std::string& access, platform::Date from,
                       platform::Date until, const std::string& refresh) {
    AccountRecord record;
    record.provider = "acme";
    record.subject = subject;
    record.email = subject + "@example.test";
    record.scopes = {"read"};
    record.refresh = Secret(refresh);
    if (!access.empty()) record.access = Secret(access);
    record.accessFrom = from;
    record.accessUntil = until;
    return record;
}

// Each call first removes the subject's key, then adds the newly encoded record under it.
void store(const AccountBook& book, const AccountRecord& record) {
    auto key = book.key(record.subject);
    book.store->remove(key);
    book.store->add(key, record.encoded(), Randomness::version());
}

TokenEndpoint::TokenEndpoint() : server_(&accountCertificates()) {
    server_.routes().Post("/token", [this](const httplib::Request& request, httplib::Response& response) {
        // n numbers the token requests from 1 and feeds the default token names.
        int n = ++tokens_;
        std::chrono::milliseconds delay;
        Handler handler;
        bool rotating = false;
        {
            // Settings are copied under the lock, which is released before the sleep and the
            // handler run, so a slow reply does not block setters or recording.
            std::lock_guard guard(lock_);
            forms_.push_back(request.body);
            delay = delay_;
            handler = handler_;
            rotating = rotating_;
        }
        if (delay.count() > 0) std::this_thread::sleep_for(delay);
        Reply reply;
        // A handler set by the test replaces the default reply. The default gives access-n, valid
        // for 3600 seconds, and adds refresh-n only when rotating; with rotating on, the third
        // request gets access-3 and refresh-3.
        if (handler) {
            reply = handler(request.body);
        } else {
            reply.body = R"({"access_token":"access-)" + std::to_string(n) + R"(","token_type":"Bearer","expires_in":3600)" +
                         (rotating ? R"(,"refresh_token":"refresh-)" + std::to_string(n) + "\"" : std::string()) + "}";
        }
        response.status = reply.status;
        response.set_content(reply.body, "application/json");
    });
    // Records each revoke body and answers with the configured status and an empty body.
    server_.routes().Post("/revoke", [this](const httplib::Request& request, httplib::Response& response) {
        ++revokes_;
        std::lock_guard guard(lock_);
        revocations_.push_back(request.body);
        response.status = revokeStatus_;
        response.set_content("", "text/plain");
    });
    // Forwards to the handler from setApi, copied under the lock, and answers 404 when none is
    // set.
    auto api = [this](const httplib::Request& request, httplib::Response& response) {
        Api handler;
        {
            std::lock_guard guard(lock_);
            handler = api_;
        }
        if (handler) handler(request, response);
        else response.status = 404;
    };
    // One handler serves GET, POST, PATCH and DELETE on any path under /api/.
    server_.routes().Get(R"(/api/.*)", api);
    server_.routes().Post(R"(/api/.*)", api);
    server_.routes().Patch(R"(/api/.*)", api);
    server_.routes().Delete(R"(/api/.*)", api);
    // Starts only after every route is registered.
    server_.start();
}

void TokenEndpoint::setApi(Api api) {
    std::lock_guard guard(lock_);
    api_ = std::move(api);
}

TokenEndpoint::~TokenEndpoint() = default;

// Returns a copy, so callers can inspect it while handlers keep appending.
std::vector<std::string> TokenEndpoint::forms() const {
    std::lock_guard guard(lock_);
    return forms_;
}

std::vector<std::string> TokenEndpoint::revocations() const {
    std::lock_guard guard(lock_);
    return revocations_;
}

// A request that has already copied its settings keeps the old delay; later requests see the new
// one.
void TokenEndpoint::setDelay(std::chrono::milliseconds delay) {
    std::lock_guard guard(lock_);
    delay_ = delay;
}

void TokenEndpoint::setRotating(bool rotating) {
    std::lock_guard guard(lock_);
    rotating_ = rotating;
}

void TokenEndpoint::setHandler(Handler handler) {
    std::lock_guard guard(lock_);
    handler_ = std::move(handler);
}

void TokenEndpoint::setRevokeStatus(int status) {
    std::lock_guard guard(lock_);
    revokeStatus_ = status;
}

}  // namespace velmoran::testing
