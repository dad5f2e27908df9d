#include "VelmoranKit/Apps/MCPSource.hpp"

#include "VelmoranKit/Apps/ConnectionError.hpp"

namespace velmoran {

std::vector<AppItem> MCPSource::find(const AppQuery&, const Account&, const platform::Calendar&, const Patience&,
                                     std::stop_token) const {
    throw ConnectionError(ConnectionError::broken);
}

void MCPSource::prepare(const Account& account, const Patience& patience, std::stop_token stop) const {
    mcp_->check(account, patience, stop);
}

}  // namespace velmoran
