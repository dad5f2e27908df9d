#include "tests/support/RawServer.hpp"

#include <chrono>
#include <csignal>
#include <cstdint>
#include <stdexcept>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace velmoran::testing {

namespace {

int listenOn(int& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) throw std::runtime_error("no socket");
    int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 16) != 0) {
        ::close(fd);
        throw std::runtime_error("cannot listen");
    }
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    return fd;
}

}  // namespace

std::string RawConnection::readRequest() {
    std::string data;
    char buffer[4096];
    std::size_t wanted = std::string::npos;
    while (true) {
        if (wanted == std::string::npos) {
            const auto end = data.find("\r\n\r\n");
            if (end != std::string::npos) {
                std::size_t length = 0;
                const auto at = data.find("Content-Length: ");
                if (at != std::string::npos && at < end) length = std::stoul(data.substr(at + 16));
                wanted = end + 4 + length;
            }
        }
        if (wanted != std::string::npos && data.size() >= wanted) return data;
        pollfd p{fd_, POLLIN, 0};
        if (!ssl_ || SSL_pending(ssl_) == 0) {
            const int ready = ::poll(&p, 1, 50);
            if (closing_) return {};
            if (ready <= 0) continue;
        }
        const int got = ssl_ ? SSL_read(ssl_, buffer, sizeof buffer) : static_cast<int>(::recv(fd_, buffer, sizeof buffer, 0));
        if (got <= 0) return {};
        data.append(buffer, static_cast<std::size_t>(got));
    }
}

bool RawConnection::send(std::string_view bytes) {
    while (!bytes.empty()) {
        const int sent = ssl_ ? SSL_write(ssl_, bytes.data(), static_cast<int>(bytes.size()))
                              : static_cast<int>(::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL));
        if (sent <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

bool RawConnection::pause(std::chrono::milliseconds duration) const {
    const auto until = std::chrono::steady_clock::now() + duration;
    while (std::chrono::steady_clock::now() < until) {
        if (closing_) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return !closing_;
}

bool RawConnection::tunnel(int port) {
    const int other = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (other < 0) return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    if (::connect(other, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(other);
        return false;
    }
    char buffer[16384];
    pollfd both[2] = {{fd_, POLLIN, 0}, {other, POLLIN, 0}};
    while (!closing_) {
        const int ready = ::poll(both, 2, 50);
        if (ready < 0) break;
        if (ready == 0) continue;
        bool ended = false;
        for (int side = 0; side < 2 && !ended; ++side) {
            if (both[side].revents == 0) continue;
            const auto got = ::recv(both[side].fd, buffer, sizeof buffer, 0);
            if (got <= 0) {
                ended = true;
                break;
            }
            std::string_view bytes(buffer, static_cast<std::size_t>(got));
            while (!bytes.empty()) {
                const auto sent = ::send(both[1 - side].fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
                if (sent <= 0) {
                    ended = true;
                    break;
                }
                bytes.remove_prefix(static_cast<std::size_t>(sent));
            }
        }
        if (ended) break;
    }
    ::shutdown(other, SHUT_RDWR);
    ::close(other);
    return true;
}

RawServer::RawServer(Script script, const TlsCertificates* certificates) : script_(std::move(script)) {
    if (certificates) {
        // SSL_write has no MSG_NOSIGNAL: a client that hangs up while an
        // answer is written would end the whole test process, as the helper
        // itself ignores the signal for its pipe.
        std::signal(SIGPIPE, SIG_IGN);
        context_ = SSL_CTX_new(TLS_server_method());
        SSL_CTX_use_certificate(context_, certificates->leaf());
        SSL_CTX_use_PrivateKey(context_, certificates->leafKey());
    }
    listener_ = listenOn(port_);
    acceptor_ = std::thread([this] { acceptLoop(); });
}

void RawServer::acceptLoop() {
    while (!closing_) {
        pollfd p{listener_, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0) continue;
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        const int index = accepted_++;
        std::lock_guard lock(mutex_);
        sockets_.push_back(fd);
        workers_.emplace_back([this, fd, index] {
            SSL* ssl = nullptr;
            if (context_) {
                ssl = SSL_new(context_);
                SSL_set_fd(ssl, fd);
                if (SSL_accept(ssl) != 1) {
                    SSL_free(ssl);
                    ::shutdown(fd, SHUT_RDWR);
                    return;
                }
            }
            RawConnection connection(fd, ssl, closing_);
            connection.index = index;
            script_(connection);
            if (ssl) SSL_free(ssl);
            ::shutdown(fd, SHUT_RDWR);
        });
    }
}

RawServer::~RawServer() {
    closing_ = true;
    acceptor_.join();
    std::vector<std::thread> workers;
    {
        std::lock_guard lock(mutex_);
        for (const int fd : sockets_) ::shutdown(fd, SHUT_RDWR);
        workers.swap(workers_);
    }
    for (auto& worker : workers) worker.join();
    for (const int fd : sockets_) ::close(fd);
    ::close(listener_);
    if (context_) SSL_CTX_free(context_);
}

int closedPort() {
    int port = 0;
    const int fd = listenOn(port);
    ::close(fd);
    return port;
}

}  // namespace velmoran::testing
