#pragma once
// An HTTP proxy on 127.0.0.1 that only tunnels: it reads a CONNECT request,
// asks the route where "host:port" goes, and either answers "200 Connection
// established" and carries the bytes to that port on 127.0.0.1, or refuses
// with 403 when the route gives none.
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/RawServer.hpp"

namespace velmoran::testing {

class ConnectProxy {
public:
    using Route = std::function<std::optional<int>(const std::string& target)>;
    explicit ConnectProxy(Route route);

    // "http://127.0.0.1:<port>", as an HTTP session takes it.
    std::string address() const;
    // Every CONNECT target asked for, in order.
    std::vector<std::string> targets() const;

private:
    Route route_;
    mutable std::mutex mutex_;
    std::vector<std::string> targets_;
    RawServer server_;  // last: its threads use the members above
};

}  // namespace velmoran::testing
