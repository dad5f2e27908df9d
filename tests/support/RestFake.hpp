#pragma once
// A REST service written for the tests, on local TLS under every service
// host: each answer is set by the test per method and path, and every
// request is recorded as it came.
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Foundation/Json.hpp"

#include "tests/support/TlsServer.hpp"

namespace velmoran::testing {

class RestFake {
public:
    struct Seen {
        std::string method;
        std::string path;
        std::map<std::string, std::string> params;
        std::string body;
        std::string token;   // the Authorization header
        std::string target;  // the path and query as sent, still encoded
    };
    // Runs before a request is answered, outside the fake's lock; what it
    // returns, when set, is the status and body of the answer.
    using Hook = std::function<std::optional<std::pair<int, nlohmann::json>>(const Seen&)>;

    // Serves GET, POST, PATCH and DELETE on the path patterns.
    explicit RestFake(const std::vector<std::string>& paths);
    // The server stops before what its handlers record goes.
    ~RestFake() { server.stop(); }
    RestFake(const RestFake&) = delete;
    RestFake& operator=(const RestFake&) = delete;

    // The answer to "METHOD /path" (the path decoded); unknown routes are
    // answered 404.
    void answer(const std::string& route, nlohmann::json body, int status = 200);
    void hook(Hook hook);
    std::vector<Seen> take();
    int port() const { return server.port(); }

    LocalServer server;

private:
    std::mutex lock_;
    std::map<std::string, std::pair<int, nlohmann::json>> answers_;
    std::vector<Seen> seen_;
    Hook hook_;
};

}  // namespace velmoran::testing
