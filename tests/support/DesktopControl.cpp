/*
 * Drives the helper's test mode from the test side. DesktopControl holds one Unix stream socket
 * and exchanges newline-ended lines over it, keeping any bytes read past an answer for the next
 * request. SimulatedHelper first makes its temporary home and private directory, then starts the
 * helper with both paths in its environment. It requires the helper's first message to be "ready",
 * and only then connects to desktop.sock in that directory. control() turns any answer without
 * "ok" true into an exception, and the hold methods send the control lines for Option and Space.
 */
#include "tests/support/DesktopControl.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace velmoran::testing {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

namespace {

// Key codes and flags of the keyboard, as the helper's key watcher reads them.
constexpr int spaceKey = 49;
constexpr int optionKey = 58;
constexpr std::uint64_t optionFlag = 0x80000;

// Makes one connection attempt and returns the descriptor, or -1 when connect fails, for example
// while the socket file does not exist yet. It throws only when the path is too long or no socket
// can be made.
int connectOnce(const std::filesystem::path& socket) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = socket.string();
    // sun_path must also hold the terminating NUL, hence >= rather than >.
    if (path.size() >= sizeof address.sun_path) throw std::runtime_error("socket path too long: " + path);
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) throw std::runtime_error("no socket");
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return fd;
    ::close(fd);
    return -1;
}

}  // namespace

DesktopControl::DesktopControl(const std::filesystem::path& socket, Millis timeout) {
    const auto deadline = Clock::now() + timeout;
    // Retries every 10 ms until the deadline, so a helper that creates its socket late is still
    // reached.
    while ((fd_ = connectOnce(socket)) < 0) {
        if (Clock::now() >= deadline) throw std::runtime_error("cannot connect to " + socket.string());
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

DesktopControl::~DesktopControl() {
    if (fd_ >= 0) ::close(fd_);
}

std::optional<std::string> DesktopControl::request(std::string_view line, Millis timeout) {
    std::string bytes(line);
    bytes.push_back('\n');
    std::string_view rest = bytes;
    while (!rest.empty()) {
        // MSG_NOSIGNAL turns a closed peer into an error here instead of a SIGPIPE that would end
        // the test process. A partial send carries on from where it stopped.
        const ssize_t written = ::send(fd_, rest.data(), rest.size(), MSG_NOSIGNAL);
        if (written < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        rest.remove_prefix(static_cast<std::size_t>(written));
    }
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        // Lines already buffered are served first, so when one chunk held two answers, the second
        // is returned by the next request without reading.
        if (const auto newline = pending_.find('\n'); newline != std::string::npos) {
            std::string answer = pending_.substr(0, newline);
            pending_.erase(0, newline + 1);
            return answer;
        }
        // Each poll waits only for the time left to the one deadline, so timeout bounds the whole
        // read, not each chunk.
        const auto left = std::chrono::duration_cast<Millis>(deadline - Clock::now()).count();
        if (left <= 0) return std::nullopt;
        pollfd entry{fd_, POLLIN, 0};
        const int ready = ::poll(&entry, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR) continue;
        // Zero means the wait ran out; any other negative result than EINTR is an error.
        if (ready <= 0) return std::nullopt;
        char chunk[4096];
        const ssize_t got = ::recv(fd_, chunk, sizeof chunk, 0);
        if (got < 0 && errno == EINTR) continue;
        // Zero bytes means the peer closed the connection.
        if (got <= 0) return std::nullopt;
        pending_.append(chunk, static_cast<std::size_t>(got));
    }
}

json DesktopControl::send(const json& line, Millis timeout) {
    const auto answer = request(line.dump(), timeout);
    if (!answer) throw std::runtime_error("no answer to " + line.dump());
    // Parses with exceptions off, so a malformed answer comes back discarded and is reported with
    // its text.
    auto parsed = json::parse(*answer, nullptr, false);
    if (parsed.is_discarded()) throw std::runtime_error("answer is not JSON: " + *answer);
    return parsed;
}

PrivateDirectory::PrivateDirectory() {
    // mkdtemp replaces the trailing XXXXXX in place and creates the directory with mode 0700.
    std::string pattern = (std::filesystem::temp_directory_path() / "velmoran-sim-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

PrivateDirectory::~PrivateDirectory() {
    std::error_code ignored;
    // Removal errors are ignored so that the destructor never throws.
    std::filesystem::remove_all(path_, ignored);
}

SimulatedHelper::SimulatedHelper(const std::map<std::string, std::string>& environment) {
    auto full = environment;
    // These two entries override any entries of the same name that the caller passed.
    full["VELMORAN_SIMULATION"] = directory_.path().string();
    full["VELMORAN_HOME"] = home_.path().string();
    helper_ = std::make_unique<HelperProcess>(full);
    // The ready message is read before connecting, so the connect retries begin only after the
    // helper has reported ready.
    ready_ = next();
    if (ready_.value("type", "") != "ready") throw std::runtime_error("the first message is not ready: " + ready_.dump());
    desktop_ = std::make_unique<DesktopControl>(directory_.path() / "desktop.sock");
}

json SimulatedHelper::next(HelperProcess::Millis timeout) {
    auto message = helper_->readMessage(timeout);
    if (!message) throw std::runtime_error("the helper sent nothing in time");
    return *message;
}

void SimulatedHelper::send(const json& command) {
    if (!helper_->send(command)) throw std::runtime_error("cannot write " + command.dump());
}

json SimulatedHelper::control(const json& line) {
    auto answer = desktop_->send(line);
    if (answer.value("ok", false) != true) throw std::runtime_error(line.dump() + " -> " + answer.dump());
    return answer;
}

void SimulatedHelper::focus(const std::string& value, const std::string& app) {
    // Sets the frontmost application first, then a focused text area holding value, with an empty
    // selection at its start.
    control({{"op", "app"}, {"name", app}, {"pid", 4242}});
    control({{"op", "field"}, {"role", "AXTextArea"}, {"value", value}, {"selection", {0, 0}},
             {"bounds", {10, 20, 300, 40}}});
}

void SimulatedHelper::pressHold() {
    // Option goes down as a flags change before Space goes down with the Option flag held.
    // releaseHold undoes this in reverse order: Space up, then the flags cleared to 0.
    control({{"op", "key"}, {"type", "flags"}, {"code", optionKey}, {"flags", optionFlag}});
    control({{"op", "key"}, {"type", "down"}, {"code", spaceKey}, {"flags", optionFlag}});
}

void SimulatedHelper::releaseHold() {
    control({{"op", "key"}, {"type", "up"}, {"code", spaceKey}, {"flags", optionFlag}});
    control({{"op", "key"}, {"type", "flags"}, {"code", optionKey}, {"flags", 0}});
}

json SimulatedHelper::holdDown() {
    pressHold();
    // Returns whatever message comes next; next() throws if none arrives in time.
    return next();
}

json SimulatedHelper::holdUp() {
    releaseHold();
    return next();
}

}  // namespace velmoran::testing
