#include "VelmoranKit/Apps/Loopback.hpp"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <vector>

#include "Platform/Foundation/Random.hpp"
#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Apps/URLText.hpp"

namespace velmoran {

namespace {

constexpr auto slice = std::chrono::milliseconds(100);

std::string lowered(std::string_view text) {
    std::string out(text);
    for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

std::vector<std::string_view> split(std::string_view text, std::string_view by) {
    std::vector<std::string_view> out;
    for (std::size_t from = 0;;) {
        auto at = text.find(by, from);
        out.push_back(text.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from));
        if (at == std::string_view::npos) return out;
        from = at + by.size();
    }
}

// Polls for input, in short slices so that the owner's stop is seen.
bool waitForInput(int socket, const platform::Clock& clock, platform::Clock::Instant deadline,
                  std::stop_token stop) {
    while (!stop.stop_requested()) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock.now());
        if (left.count() <= 0) return false;
        pollfd p{socket, POLLIN, 0};
        int ready = ::poll(&p, 1, static_cast<int>(std::min(left, std::chrono::milliseconds(slice)).count()));
        if (ready > 0) return true;
        if (ready < 0 && errno != EINTR) return false;
    }
    return false;
}

}  // namespace

const char* Loopback::Problem::what() const noexcept { return value == taken ? "taken" : "failed"; }

int Loopback::listenAt(std::uint16_t port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) throw Problem(Problem::failed);
    int one = 1;
    (void)::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) (void)::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 4) != 0) {
        int error = errno;
        ::close(fd);
        throw Problem(error == EADDRINUSE || error == EACCES ? Problem::taken : Problem::failed);
    }
    return fd;
}

std::optional<std::uint16_t> Loopback::freePort() {
    for (int attempt = 0; attempt < 24; ++attempt) {
        auto bytes = platform::secureRandomBytes(2);
        auto port = static_cast<std::uint16_t>(49152 + (((bytes[0] << 8) | bytes[1]) & 0x3FFF));
        try {
            ::close(listenAt(port));
            return port;
        } catch (const Problem&) {
            // taken or not permitted: try another port
        }
    }
    return std::nullopt;
}

Loopback::Loopback(std::uint16_t port, std::string path, std::string to, Expects expects,
                   std::shared_ptr<platform::Clock> clock)
    : port_(port),
      path_(std::move(path)),
      to_(std::move(to)),
      expects_(std::move(expects)),
      clock_(clock ? std::move(clock) : platform::Clock::system()) {
    begin();
}

Loopback::~Loopback() {
    stop();
    tasks_.close();
}

bool Loopback::isListening() const {
    std::lock_guard guard(lock_);
    return state_.socket >= 0;
}

int Loopback::serving() const {
    std::lock_guard guard(lock_);
    return state_.open;
}

void Loopback::stop() {
    {
        std::lock_guard guard(lock_);
        state_.stopped = true;
    }
    shut();
}

void Loopback::begin() {
    int socket = listenAt(port_);
    {
        std::lock_guard guard(lock_);
        state_.socket = socket;
    }
    acceptor_ = tasks_.start([this, socket](std::stop_token stop) { acceptLoop(socket, stop); });
}

void Loopback::acceptLoop(int socket, std::stop_token stop) {
    while (!stop.stop_requested()) {
        {
            std::lock_guard guard(lock_);
            if (state_.socket != socket) break;
        }
        pollfd p{socket, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(slice.count())) <= 0) continue;
        {
            std::lock_guard guard(lock_);
            if (state_.socket != socket) break;
        }
        if (!hear(socket)) break;
    }
    // Only this task closes the listening socket, so no other call ever
    // meets its number after it was reused.
    ::close(socket);
}

bool Loopback::hear(int socket) {
    sockaddr_in peer{};
    socklen_t length = sizeof peer;
    int connection = ::accept4(socket, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC);
    if (connection < 0) {
        int error = errno;
        if (error == EAGAIN || error == EWOULDBLOCK || error == EINTR || error == ECONNABORTED) return true;
        shut();
        return false;
    }
    {
        std::lock_guard guard(lock_);
        if (state_.answered || state_.stopped || state_.open >= mostAtOnce || state_.knocks >= mostInLife) {
            ::close(connection);
            return true;
        }
        ++state_.open;
        ++state_.knocks;
    }
    if (peer.sin_family != AF_INET || peer.sin_addr.s_addr != htonl(INADDR_LOOPBACK)) {
        ::close(connection);
        std::lock_guard guard(lock_);
        --state_.open;
        return true;
    }
    tasks_.start([this, connection](std::stop_token stop) {
        struct Done {
            Loopback* owner;
            int connection;
            ~Done() {
                ::close(connection);
                std::lock_guard guard(owner->lock_);
                --owner->state_.open;
            }
        } done{this, connection};
        answer(connection, stop);
    });
    return true;
}

std::optional<std::string> Loopback::head(int connection, std::stop_token stop) const {
    auto deadline = clock_->now() + std::chrono::seconds(5);
    std::string bytes;
    char buffer[4096];
    while (bytes.size() < headLimit) {
        if (!waitForInput(connection, *clock_, deadline, stop)) return std::nullopt;
        auto got = ::recv(connection, buffer, sizeof buffer, 0);
        if (got <= 0) return std::nullopt;
        std::size_t searchFrom = bytes.size() >= 3 ? bytes.size() - 3 : 0;
        bytes.append(buffer, static_cast<std::size_t>(got));
        auto end = bytes.find("\r\n\r\n", searchFrom);
        if (end != std::string::npos) {
            bytes.resize(end);
            if (!platform::isValidUtf8(bytes)) return std::nullopt;
            return bytes;
        }
    }
    return std::nullopt;
}

std::optional<std::string> Loopback::asked(std::string_view head) const {
    auto lines = split(head, "\r\n");
    auto request = split(lines[0], " ");
    if (request.size() != 3 || request[0] != "GET" || !request[1].starts_with("/") || request[2] != "HTTP/1.1") {
        return std::nullopt;
    }
    std::optional<std::string> host;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        if (!lowered(lines[i]).starts_with("host:")) continue;
        if (host) return std::nullopt;
        host = lowered(trimmed(lines[i].substr(5)));
    }
    std::string port = std::to_string(port_);
    if (!host || (*host != "127.0.0.1:" + port && *host != "localhost:" + port)) return std::nullopt;
    std::string_view target = request[1];
    auto mark = target.find('?');
    if (mark == std::string_view::npos || target.substr(0, mark) != path_) return std::nullopt;
    std::string query(target.substr(mark + 1));
    for (unsigned char c : query) {
        if (c < 0x21 || c > 0x7E || c == '"' || c == '#' || c == '<' || c == '>') return std::nullopt;
    }
    // What the Location may not carry as written (a stray "%", "{", "|"...)
    // is refused here, before `expects` or the answer sees it.
    if (!URLText::isQueryText(query)) return std::nullopt;
    if (!expects_(query)) return std::nullopt;
    return query;
}

std::string Loopback::redirect(std::string_view location) {
    return "HTTP/1.1 302 Found\r\nLocation: " + std::string(location) +
           "\r\nCache-Control: no-store\r\nReferrer-Policy: no-referrer\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
}

void Loopback::answer(int connection, std::stop_token stop) {
    auto text = head(connection, stop);
    if (!text) return;
    auto query = asked(*text);
    if (!query) {
        say(connection, notFound, stop);
        return;
    }
    {
        std::lock_guard guard(lock_);
        if (state_.answered || state_.stopped) return;
        state_.answered = true;
    }
    std::string location = to_;
    if (auto parts = URLParts::parse(to_)) {
        parts->query = *query;
        location = parts->text();
    }
    // Nothing listens any more once the browser has its answer.
    shut();
    say(connection, redirect(location), stop);
}

void Loopback::say(int connection, std::string_view text, std::stop_token stop) {
    std::size_t sent = 0;
    while (sent < text.size()) {
        auto n = ::send(connection, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return;
        sent += static_cast<std::size_t>(n);
    }
    ::shutdown(connection, SHUT_WR);
    // A short linger in real time, so the peer reads the answer before the close.
    auto& system = *platform::Clock::system();
    waitForInput(connection, system, system.now() + std::chrono::seconds(1), stop);
}

void Loopback::shut() {
    std::lock_guard guard(lock_);
    if (state_.socket < 0) return;
    // Refuses new connections at once and wakes the accepting task, which
    // closes the socket; a quick call that never blocks.
    ::shutdown(state_.socket, SHUT_RDWR);
    state_.socket = -1;
}

void Loopback::restore() {
    {
        std::lock_guard guard(lock_);
        if (state_.stopped || state_.answered || state_.socket >= 0) return;
    }
    acceptor_.waitFor(std::chrono::seconds(2));
    begin();
}

}  // namespace velmoran
