/*
 * Answers a cloud look-up by calling the gateway's tool with the ask's tool name and input, but
 * only after `allowed` says yes and a gateway is set.
 */
#include "VelmoranKit/Cloud/GatewayLookup.hpp"

namespace velmoran {

CloudAnswer GatewayLookup::look(const CloudAsk& ask, std::stop_token stop) const {
    // An empty `allowed` counts as not allowed, so no request is made.
    if (!allowed || !allowed()) throw CloudFailure::unavailable("not agreed");
    if (!gateway) throw CloudFailure::unavailable("no gateway");
    return gateway->call(ask.tool, ask.input, stop);
}

}  // namespace velmoran
