#pragma once
// The cloud gateway's HTTP client: every request goes to a path under
// `origin`, signed with the token `bearer` yields at that moment. The bearer
// may wait (the helper asks the desktop app for it) and yields nothing when
// nobody is signed in; its stop token fires when the request is cancelled.
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>

#include "VelmoranKit/Cloud/CloudGateway.hpp"

namespace velmoran {

class HTTPCloudGateway final : public CloudGateway {
public:
    using Bearer = std::function<std::optional<std::string>(std::stop_token)>;

    HTTPCloudGateway(std::string origin, Bearer bearer) : origin_(std::move(origin)), bearer_(std::move(bearer)) {}

    const std::string& origin() const { return origin_; }
    // The token for one request; never kept by the gateway.
    std::optional<std::string> bearer(std::stop_token token = {}) const {
        return bearer_ ? bearer_(std::move(token)) : std::nullopt;
    }

private:
    std::string origin_;
    Bearer bearer_;
};

}  // namespace velmoran
