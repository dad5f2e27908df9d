#pragma once
// A socket server on 127.0.0.1 for what a well-behaved HTTP server cannot be
// made to do: answer without headers, announce one length and send another,
// trickle, drop the connection mid-body. Each accepted connection runs the
// script on its own thread (TLS first when certificates are given); the
// destructor closes everything and joins every thread.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <openssl/ssl.h>

#include "tests/support/TlsCertificates.hpp"

namespace velmoran::testing {

class RawConnection {
public:
    RawConnection(int fd, SSL* ssl, const std::atomic<bool>& closing) : fd_(fd), ssl_(ssl), closing_(closing) {}
    // The request's head and its announced body; empty when the peer went.
    std::string readRequest();
    bool send(std::string_view bytes);
    // Sleeps in small steps; false once the server is closing.
    bool pause(std::chrono::milliseconds duration) const;
    // Carries bytes both ways between this (plain) connection and
    // 127.0.0.1:port until either side ends or the server closes: a proxy's
    // tunnel. False when the port cannot be reached.
    bool tunnel(int port);
    int index = 0;  // 0 for the first connection

private:
    int fd_;
    SSL* ssl_;
    const std::atomic<bool>& closing_;
};

class RawServer {
public:
    using Script = std::function<void(RawConnection&)>;
    RawServer(Script script, const TlsCertificates* certificates = nullptr);
    ~RawServer();
    RawServer(const RawServer&) = delete;
    RawServer& operator=(const RawServer&) = delete;

    int port() const { return port_; }
    int accepted() const { return accepted_.load(); }

private:
    void acceptLoop();

    Script script_;
    SSL_CTX* context_ = nullptr;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> closing_{false};
    std::atomic<int> accepted_{0};
    std::thread acceptor_;
    std::mutex mutex_;
    std::vector<std::thread> workers_;
    std::vector<int> sockets_;
};

// A port on 127.0.0.1 where nothing listens.
int closedPort();

}  // namespace velmoran::testing
