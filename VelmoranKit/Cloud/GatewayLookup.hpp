#pragma once
// Look-ups through the product's cloud gateway, for hosts that fill a tool
// box's `cloud` slot. `allowed` is asked afresh at every look-up, so the
// host can turn look-ups off without making a new one.
#include <functional>
#include <memory>

#include "VelmoranKit/Cloud/CloudGateway.hpp"
#include "VelmoranKit/Cloud/CloudLookup.hpp"

namespace velmoran {

class GatewayLookup : public CloudLookup {
public:
    // `allowed` must be callable from any thread.
    GatewayLookup(std::shared_ptr<CloudGateway> gateway, std::function<bool()> allowed)
        : gateway(std::move(gateway)), allowed(std::move(allowed)) {}

    // CloudFailure unavailable("not agreed") without a request while look-ups
    // are not allowed; otherwise the gateway's answer or failure.
    CloudAnswer look(const CloudAsk& ask, std::stop_token stop = {}) const override;

    std::shared_ptr<CloudGateway> gateway;
    std::function<bool()> allowed;
};

}  // namespace velmoran
