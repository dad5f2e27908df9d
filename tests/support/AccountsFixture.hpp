#pragma once
// What the tests of accounts and tokens share: a provider whose hosts are
// reached on 127.0.0.1, a fake token and revocation endpoint on local TLS
// that counts what it is sent, and stored records made to order.
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "VelmoranKit/Apps/AccountBook.hpp"
#include "VelmoranKit/Apps/ConnectionNet.hpp"
#include "VelmoranKit/Apps/OAuthProvider.hpp"
#include "tests/support/TlsServer.hpp"

namespace velmoran::testing {

// Certificates for auth.test and api.test, made once per process.
const TlsCertificates& accountCertificates();

// A layer that reaches auth.test and api.test at the port and trusts `authority`.
ConnectionNet netTo(int port, const std::string& authority = accountCertificates().authorityFile().string());

// Provider "acme": token and revocation endpoints on auth.test, REST on api.test.
OAuthProvider acmeProvider();

// A record of provider "acme" whose access token lasts until `until`.
AccountRecord recordOf(const std::string& subject, const std::string& access, platform::Date from,
                       platform::Date until, const std::string& refresh = "refresh-0");
void store(const AccountBook& book, const AccountRecord& record);

// POST /token and POST /revoke on auth.test, served from 127.0.0.1.
class TokenEndpoint {
public:
    struct Reply {
        int status = 200;
        std::string body;
    };
    // Answers a token request (its form body); by default a fresh token
    // "access-N" (N counting requests), and "refresh-N" when rotating.
    using Handler = std::function<Reply(const std::string& form)>;

    TokenEndpoint();
    ~TokenEndpoint();

    int port() const { return server_.port(); }
    LocalServer& server() { return server_; }
    int tokenRequests() const { return tokens_.load(); }
    int revokeRequests() const { return revokes_.load(); }
    std::vector<std::string> forms() const;
    std::vector<std::string> revocations() const;

    void setDelay(std::chrono::milliseconds delay);
    void setRotating(bool rotating);
    void setHandler(Handler handler);
    void setRevokeStatus(int status);
    // Answers every request under /api/ (any method), for REST tests.
    using Api = std::function<void(const httplib::Request&, httplib::Response&)>;
    void setApi(Api api);

private:
    LocalServer server_;
    std::atomic<int> tokens_{0};
    std::atomic<int> revokes_{0};
    mutable std::mutex lock_;
    std::vector<std::string> forms_;
    std::vector<std::string> revocations_;
    std::chrono::milliseconds delay_{0};
    bool rotating_ = false;
    Handler handler_;
    int revokeStatus_ = 200;
    Api api_;
};

}  // namespace velmoran::testing
