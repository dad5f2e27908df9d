#include "tests/support/HelperProcess.hpp"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Platform/Foundation/Json.hpp"

extern char** environ;

namespace velmoran::testing {

namespace {

using Clock = std::chrono::steady_clock;

int remainingMillis(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

// Waits for `events` on fd until the deadline; false on timeout.
bool waitFor(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        pollfd entry{fd, events, 0};
        const int ready = ::poll(&entry, 1, remainingMillis(deadline));
        if (ready > 0) return true;
        if (ready == 0) return false;
        if (errno != EINTR) return false;
    }
}

int decodeStatus(int raw) {
    if (WIFEXITED(raw)) return WEXITSTATUS(raw);
    if (WIFSIGNALED(raw)) return 128 + WTERMSIG(raw);
    return -1;
}

}  // namespace

std::string HelperProcess::binaryPath() {
    if (const char* fromEnvironment = std::getenv("VELMORAN_HELPER_BINARY");
        fromEnvironment != nullptr && *fromEnvironment != '\0') {
        return fromEnvironment;
    }
#ifdef VELMORAN_HELPER_PATH
    return VELMORAN_HELPER_PATH;
#else
    return "VelmoranHelper";
#endif
}

HelperProcess::HelperProcess(const std::map<std::string, std::string>& environment,
                             const std::string& binary) {
    // Writing to a helper that has ended must fail as an error here, not
    // end the test process.
    static const bool ignoreSigpipe = [] {
        std::signal(SIGPIPE, SIG_IGN);
        return true;
    }();
    (void)ignoreSigpipe;

    int toChild[2];
    int fromChild[2];
    if (::pipe2(toChild, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    if (::pipe2(fromChild, O_CLOEXEC) != 0) {
        ::close(toChild[0]);
        ::close(toChild[1]);
        throw std::runtime_error("pipe failed");
    }

    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view text(*entry);
        const auto name = text.substr(0, text.find('='));
        if (environment.find(std::string(name)) == environment.end()) entries.emplace_back(text);
    }
    for (const auto& [name, value] : environment) entries.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (auto& entry : entries) envp.push_back(entry.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], STDOUT_FILENO);
    std::string path = binary;
    char* argv[] = {path.data(), nullptr};
    const int spawned = ::posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(toChild[0]);
    ::close(fromChild[1]);
    if (spawned != 0) {
        ::close(toChild[1]);
        ::close(fromChild[0]);
        pid_ = -1;
        throw std::runtime_error("cannot start " + binary + ": " + std::strerror(spawned));
    }
    input_ = toChild[1];
    output_ = fromChild[0];
    ::fcntl(input_, F_SETFL, ::fcntl(input_, F_GETFL) | O_NONBLOCK);
    ::fcntl(output_, F_SETFL, ::fcntl(output_, F_GETFL) | O_NONBLOCK);
    pidfd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
}

HelperProcess::~HelperProcess() {
    closeInput();
    if (pid_ > 0 && !status_) {
        ::kill(pid_, SIGKILL);
        int raw = 0;
        while (::waitpid(pid_, &raw, 0) < 0 && errno == EINTR) {
        }
    }
    if (output_ >= 0) ::close(output_);
    if (pidfd_ >= 0) ::close(pidfd_);
}

bool HelperProcess::write(std::string_view bytes, Millis timeout) {
    const auto deadline = Clock::now() + timeout;
    while (!bytes.empty()) {
        if (input_ < 0) return false;
        const ssize_t written = ::write(input_, bytes.data(), bytes.size());
        if (written > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(written));
            continue;
        }
        if (written < 0 && errno == EINTR) continue;
        if (written < 0 && errno != EAGAIN) return false;
        if (!waitFor(input_, POLLOUT, deadline)) return false;
    }
    return true;
}

bool HelperProcess::writeLine(std::string_view line, Millis timeout) {
    std::string bytes(line);
    bytes.push_back('\n');
    return write(bytes, timeout);
}

bool HelperProcess::send(const nlohmann::json& command, Millis timeout) {
    return writeLine(command.dump(), timeout);
}

void HelperProcess::closeInput() {
    if (input_ >= 0) ::close(input_);
    input_ = -1;
}

bool HelperProcess::fillOutput(Clock::time_point deadline) {
    char chunk[65536];
    for (;;) {
        if (outputEnded_) return false;
        const ssize_t got = ::read(output_, chunk, sizeof chunk);
        if (got > 0) {
            pending_.append(chunk, static_cast<std::size_t>(got));
            return true;
        }
        if (got == 0) {
            outputEnded_ = true;
            return false;
        }
        if (errno == EINTR) continue;
        if (errno != EAGAIN) {
            outputEnded_ = true;
            return false;
        }
        if (!waitFor(output_, POLLIN, deadline)) return false;
    }
}

std::optional<std::string> HelperProcess::readLine(Millis timeout) {
    const auto deadline = Clock::now() + timeout;
    std::size_t scanned = 0;
    for (;;) {
        const auto newline = pending_.find('\n', scanned);
        if (newline != std::string::npos) {
            std::string line = pending_.substr(0, newline);
            pending_.erase(0, newline + 1);
            return line;
        }
        scanned = pending_.size();
        if (!fillOutput(deadline)) return std::nullopt;
    }
}

std::optional<nlohmann::json> HelperProcess::readMessage(Millis timeout) {
    auto line = readLine(timeout);
    if (!line) return std::nullopt;
    auto value = nlohmann::json::parse(*line, nullptr, false);
    if (value.is_discarded()) return std::nullopt;
    return value;
}

std::optional<std::string> HelperProcess::readToEnd(Millis timeout) {
    const auto deadline = Clock::now() + timeout;
    while (fillOutput(deadline)) {
    }
    if (!outputEnded_) return std::nullopt;
    std::string rest = std::move(pending_);
    pending_.clear();
    return rest;
}

std::optional<int> HelperProcess::waitExit(Millis timeout) {
    if (status_) return status_;
    if (pid_ <= 0) return std::nullopt;
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        int raw = 0;
        const pid_t done = ::waitpid(pid_, &raw, WNOHANG);
        if (done == pid_) {
            status_ = decodeStatus(raw);
            return status_;
        }
        if (done < 0 && errno != EINTR) return std::nullopt;
        if (Clock::now() >= deadline) return std::nullopt;
        if (pidfd_ >= 0) {
            waitFor(pidfd_, POLLIN, deadline);
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
}

}  // namespace velmoran::testing
