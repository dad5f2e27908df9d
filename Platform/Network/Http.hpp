#pragma once
// HTTP(S) over libcurl: a session carries requests one at a time per call, on
// the calling thread, handing the answer's head and then its body chunks to
// the caller as they arrive. Nothing persists: no cookies, no cache, no
// stored credentials, no .netrc. Redirections are handed back as answers and
// never followed. TLS is 1.2 or later with the peer and its name verified.
//
// A transfer ends promptly when its stop token fires (the error `cancelled`),
// when nothing moved for the request's idle time limit, or when the session's
// whole-request limit passes (both `timedOut`). Failures carry the platform's
// URL error codes, so callers keep one mapping.
#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmoran::platform::Http {

using Headers = std::vector<std::pair<std::string, std::string>>;

enum class ErrorCode {
    unknown,
    cancelled,
    badURL,
    timedOut,
    unsupportedURL,
    cannotFindHost,
    cannotConnectToHost,
    networkConnectionLost,
    dnsLookupFailed,
    notConnectedToInternet,
    badServerResponse,
    secureConnectionFailed,
    serverCertificateUntrusted,
    cannotDecodeContentData,
};

std::string_view name(ErrorCode code);

struct Error : std::exception {
    explicit Error(ErrorCode code) : code(code) {}
    const char* what() const noexcept override;
    ErrorCode code;
};

struct Configuration {
    // Longest wait with nothing sent or received, unless a request sets its own.
    std::chrono::milliseconds idleTimeout{std::chrono::seconds(60)};
    // Longest whole request, connection included.
    std::chrono::milliseconds resourceTimeout{std::chrono::hours(24 * 7)};
    // Requests of this session to one host at the same time; later ones wait.
    int connectionsPerHost = 6;
    // Sent with every request that does not set the same header itself.
    Headers headers;

    // For tests only; nothing else sets these. A PEM file of certificate
    // authorities trusted as well as the system's, and hosts whose port 443
    // is reached at 127.0.0.1 on the given port (the URL keeps its host, so
    // the certificate is still checked against it).
    std::string extraAuthorities;
    std::map<std::string, int> loopbackPorts;
    // For tests only: the proxy ("http://127.0.0.1:port") every request goes
    // through, in place of the environment's; the loopback map is then the
    // proxy's business.
    std::string proxy;
};

struct Request {
    std::string url;
    std::string method = "GET";
    Headers headers;
    std::string body;
    // The idle limit of this request; the session's when absent.
    std::optional<std::chrono::milliseconds> timeout;
};

// The head of an answer.
struct Response {
    int status = 0;
    // Every name lower-cased; a repeated header's values joined by ", ".
    std::map<std::string, std::string> headers;
    // The content type without parameters, lower-cased; empty when none.
    std::string mimeType;
    // The announced body length; -1 when unknown.
    std::int64_t expectedLength = -1;

    const std::string* header(std::string_view lowerName) const;
    bool isRedirection() const;
};

// What the caller is told while a transfer runs, on the calling thread.
// Returning false stops the transfer, which then fails as `cancelled`. An
// exception thrown here stops it too and comes out of send() unchanged.
struct Handlers {
    std::function<bool(const Response&)> response;
    std::function<bool(std::string_view chunk)> data;
};

class Session {
public:
    explicit Session(Configuration configuration = {});
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    const Configuration& configuration() const { return configuration_; }

    // Sends the request and returns the answer's head once the body has
    // ended. Throws Error (or what a handler threw).
    Response send(const Request& request, const Handlers& handlers, std::stop_token stop = {});

    // The process's session with the default configuration.
    static std::shared_ptr<Session> shared();

    struct Pool;

private:
    Configuration configuration_;
    std::shared_ptr<Pool> pool_;
};

}  // namespace velmoran::platform::Http
