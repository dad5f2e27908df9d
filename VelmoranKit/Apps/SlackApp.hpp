#pragma once
// The reader of the user's Slack messages. Slack answers a failure with
// status 200 and an error code, which its answer reader turns into the
// connection's failure.
#include <set>
#include <string>
#include "VelmoranKit/Apps/RestSource.hpp"

namespace velmoran {

class SlackApp final : public RestSource {
public:
    using RestSource::RestSource;
    // Any Slack workspace.
    static const std::set<std::string>& links();
    static std::exception_ptr reads(const ConnectionNet::Answer& answer);
};

}  // namespace velmoran
