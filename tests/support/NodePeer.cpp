#include "tests/support/NodePeer.hpp"

#include <openssl/pem.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <system_error>

#include "tests/support/TlsCertificates.hpp"

extern char** environ;

namespace velmoran::testing {

namespace fs = std::filesystem;

fs::path NodePeer::directory(const std::string& peer) {
    return fs::path(VELMORAN_SOURCE_DIR) / "tests" / "peers" / peer;
}

std::optional<std::string> NodePeer::missing(const std::string& peer, const std::string& package) {
    if (std::system("command -v node >/dev/null 2>&1") != 0)
        return "node is not installed: the " + peer + " peer cannot run (scripts/setup installs it)";
    if (!fs::exists(directory(peer) / "node_modules" / package))
        return "the " + peer + " peer is not installed: run scripts/setup";
    return std::nullopt;
}

NodePeer::NodePeer(const std::string& peer, const std::string& script, std::vector<std::string> arguments) {
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0) return;
    // The peer's standard input is a pipe only this process holds open: when
    // the test process ends without its destructors (a sanitizer halting it),
    // the peer reads its end and leaves, instead of holding the test's output
    // open until CTest's time runs out.
    int life[2];
    if (::pipe2(life, O_CLOEXEC) != 0) {
        ::close(pipe[0]);
        ::close(pipe[1]);
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, life[0], STDIN_FILENO);
    std::string node = "node", path = (directory(peer) / script).string();
    std::vector<char*> argv{node.data(), path.data()};
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    if (posix_spawnp(&pid_, "node", &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe[1]);
    ::close(life[0]);
    out_ = pipe[0];
    life_ = life[1];
    if (pid_ <= 0) return;
    // A cold node start on a loaded machine can take seconds.
    auto first = line(std::chrono::seconds(20));
    if (first && first->starts_with("port ")) port_ = std::atoi(first->c_str() + 5);
}

NodePeer::~NodePeer() {
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) ::close(out_);
    if (life_ >= 0) ::close(life_);
}

std::optional<std::string> NodePeer::line(std::chrono::milliseconds wait) {
    auto deadline = std::chrono::steady_clock::now() + wait;
    while (true) {
        if (auto end = pending_.find('\n'); end != std::string::npos) {
            std::string text = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            return text;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (out_ < 0 || left.count() <= 0) return std::nullopt;
        pollfd p{out_, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
        char buffer[4096];
        auto n = ::read(out_, buffer, sizeof buffer);
        if (n <= 0) return std::nullopt;
        pending_.append(buffer, static_cast<std::size_t>(n));
    }
}

namespace {
template <class Write>
void writePEM(const fs::path& path, Write write) {
    if (BIO* out = BIO_new_file(path.c_str(), "w")) {
        write(out);
        BIO_free(out);
    }
}
}  // namespace

LeafFiles::LeafFiles(const TlsCertificates& certificates) {
    directory_ = fs::temp_directory_path() / ("velmoran-leaf-" + std::to_string(::getpid()) + "-" +
                                              std::to_string(reinterpret_cast<std::uintptr_t>(this)));
    fs::create_directories(directory_);
    writePEM(directory_ / "cert.pem", [&](BIO* out) { return PEM_write_bio_X509(out, certificates.leaf()); });
    writePEM(directory_ / "key.pem", [&](BIO* out) {
        return PEM_write_bio_PrivateKey(out, certificates.leafKey(), nullptr, nullptr, 0, nullptr, nullptr);
    });
}

LeafFiles::~LeafFiles() {
    std::error_code ignored;
    fs::remove_all(directory_, ignored);
}

}  // namespace velmoran::testing
