#pragma once
// A one-shot HTTP listener on 127.0.0.1 for OAuth redirects to a loopback
// address. The browser asks it for the redirect path with its query; a
// request that passes every check and that `expects` accepts is answered
// with a 302 to `to` carrying that query, and then nothing listens on the
// port any more. Every other request gets a 404 and the listener waits on.
//
// Accepting runs on a task of its own and each connection is served by a
// worker task, all owned by the listener's TaskGroup: at most 4 served at
// once and 64 in the listener's life, 5 s and 16 KiB for a request head.
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "Platform/Runtime/Clock.hpp"
#include "Platform/Runtime/TaskGroup.hpp"

namespace velmoran {

class Loopback {
public:
    struct Problem : std::exception {
        enum Case { taken, failed };
        Problem(Case value) : value(value) {}  // NOLINT: thrown as its case
        const char* what() const noexcept override;
        friend bool operator==(const Problem& a, const Problem& b) { return a.value == b.value; }
        friend bool operator==(const Problem& a, Case b) { return a.value == b; }
        Case value;
    };
    using Expects = std::function<bool(const std::string& query)>;

    static constexpr int mostAtOnce = 4;
    static constexpr int mostInLife = 64;
    static constexpr std::size_t headLimit = 16384;

    static constexpr std::string_view notFound =
        "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";

    // A port on which a listener could just be made, from the dynamic range.
    static std::optional<std::uint16_t> freePort();

    // Listens before it returns; throws Problem. The clock times the wait for
    // a request head.
    Loopback(std::uint16_t port, std::string path, std::string to, Expects expects,
             std::shared_ptr<platform::Clock> clock = nullptr);
    ~Loopback();
    Loopback(const Loopback&) = delete;
    Loopback& operator=(const Loopback&) = delete;

    std::uint16_t port() const { return port_; }
    bool isListening() const;
    // Connections being answered now (at most mostAtOnce).
    int serving() const;
    void stop();
    // Listens again on the same port after a failure while still waiting.
    void restore();

    // The raw query of an acceptable request head, or none.
    std::optional<std::string> asked(std::string_view head) const;
    static std::string redirect(std::string_view location);

private:
    struct State {
        int socket = -1;
        bool answered = false;
        bool stopped = false;
        int open = 0;
        int knocks = 0;
    };

    static int listenAt(std::uint16_t port);
    void begin();
    void acceptLoop(int socket, std::stop_token stop);
    bool hear(int socket);
    void answer(int connection, std::stop_token stop);
    std::optional<std::string> head(int connection, std::stop_token stop) const;
    static void say(int connection, std::string_view text, std::stop_token stop);
    void shut();

    std::uint16_t port_;
    std::string path_;
    std::string to_;
    Expects expects_;
    std::shared_ptr<platform::Clock> clock_;
    mutable std::mutex lock_;
    State state_;
    platform::Task acceptor_;
    // Last: its tasks use everything above and are stopped first.
    platform::TaskGroup tasks_;
};

}  // namespace velmoran
