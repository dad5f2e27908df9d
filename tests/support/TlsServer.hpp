#pragma once
// cpp-httplib servers on 127.0.0.1 for tests of HTTP code: TLS with a
// certificate made at test time, or plain HTTP. The server listens on a free
// port from construction until destruction; routes are set before start().
#include <atomic>
#include <memory>
#include <thread>

#include <httplib.h>

#include "tests/support/TlsCertificates.hpp"

namespace velmoran::testing {

class LocalServer {
public:
    // TLS with the certificates' leaf; plain HTTP without certificates.
    explicit LocalServer(const TlsCertificates* certificates = nullptr);
    ~LocalServer();
    LocalServer(const LocalServer&) = delete;
    LocalServer& operator=(const LocalServer&) = delete;

    httplib::Server& routes() { return *server_; }
    // Binds and serves; returns once the server accepts connections.
    void start();
    int port() const { return port_; }
    // Stops serving and waits for every handler to end, so that what the
    // handlers wrote may be read and freed. Safe to call again.
    void stop();
    // Requests served so far (each counted when its handler starts).
    int served() const { return served_.load(); }

private:
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;
    std::atomic<int> served_{0};
};

}  // namespace velmoran::testing
