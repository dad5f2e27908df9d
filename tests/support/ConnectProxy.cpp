/*
 * Runs a proxy that only tunnels, on a RawServer. Each connection has its request read and its
 * first line checked for CONNECT. The target is recorded under the mutex, and the route is asked
 * for a local port before the bytes are tunnelled. targets() copies the record under the same
 * mutex, so a test can read it while connections are still being served.
 */
#include "tests/support/ConnectProxy.hpp"

namespace velmoran::testing {

ConnectProxy::ConnectProxy(Route route)
    : route_(std::move(route)), server_([this](RawConnection& connection) {
          const auto request = connection.readRequest();
          const auto lineEnd = request.find("\r\n");
          // A request without a complete first line is dropped with no answer at all.
          if (lineEnd == std::string::npos) return;
          const std::string_view line(request.data(), lineEnd);
          if (!line.starts_with("CONNECT ")) {
              connection.send("HTTP/1.1 405 Method Not Allowed\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
              return;
          }
          // 8 is the length of "CONNECT ". The target runs up to the next space, so "CONNECT
          // api.test:443 HTTP/1.1" records "api.test:443".
          const auto rest = line.substr(8);
          const std::string target(rest.substr(0, rest.find(' ')));
          {
              std::lock_guard lock(mutex_);
              // The target is recorded before routing, so refused targets appear in targets() too.
              targets_.push_back(target);
          }
          const auto port = route_(target);
          if (!port) {
              connection.send("HTTP/1.1 403 Forbidden\r\nContent-Type: text/plain\r\nContent-Length: 7\r\n"
                              "Connection: close\r\n\r\ndenied\n");
              return;
          }
          connection.send("HTTP/1.1 200 Connection established\r\nProxy-Agent: test-proxy\r\n\r\n");
          connection.tunnel(*port);
      }) {}

std::string ConnectProxy::address() const { return "http://127.0.0.1:" + std::to_string(server_.port()); }

std::vector<std::string> ConnectProxy::targets() const {
    std::lock_guard lock(mutex_);
    return targets_;
}

}  // namespace velmoran::testing
