#pragma once
// A test peer written for node (tests/peers/<name>/, installed by
// scripts/setup from its lockfile) run as a child process. The script
// writes "port N" as its first line; its later lines are what it saw, read
// with `line`. The process is ended when the object goes.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace velmoran::testing {

class NodePeer {
public:
    // The peer's folder in the source tree.
    static std::filesystem::path directory(const std::string& peer);
    // Whether node runs here and the peer's packages are installed; the
    // reason to skip when not.
    static std::optional<std::string> missing(const std::string& peer, const std::string& package);

    NodePeer(const std::string& peer, const std::string& script, std::vector<std::string> arguments);
    ~NodePeer();
    NodePeer(const NodePeer&) = delete;
    NodePeer& operator=(const NodePeer&) = delete;

    // 0 when the peer did not start.
    int port() const { return port_; }
    // The next line the peer wrote, without its newline; none when it wrote
    // nothing within `wait`.
    std::optional<std::string> line(std::chrono::milliseconds wait = std::chrono::seconds(5));

private:
    pid_t pid_ = -1;
    int out_ = -1;
    int life_ = -1;  // the write end of the peer's standard input
    int port_ = 0;
    std::string pending_;
};

// The test leaf and its key as PEM files in a fresh temporary folder,
// removed with the object: what a TLS peer serves.
class TlsCertificates;
class LeafFiles {
public:
    explicit LeafFiles(const TlsCertificates& certificates);
    ~LeafFiles();
    LeafFiles(const LeafFiles&) = delete;
    LeafFiles& operator=(const LeafFiles&) = delete;
    std::string certificate() const { return (directory_ / "cert.pem").string(); }
    std::string key() const { return (directory_ / "key.pem").string(); }

private:
    std::filesystem::path directory_;
};

}  // namespace velmoran::testing
