#include "VelmoranKit/Apps/MCPSource.hpp"

#include <algorithm>

#include "VelmoranKit/Apps/ConnectionError.hpp"

namespace velmoran {

std::vector<AppItem> MCPSource::find(const AppQuery&, const Account&, const platform::Calendar&, const Patience&,
                                     std::stop_token) const {
    throw ConnectionError(ConnectionError::broken);
}

void MCPSource::prepare(const Account& account, const Patience& patience, std::stop_token stop) const {
    fit(account, patience, stop);
    fits(account);
}

void MCPSource::fit(const Account& account, const Patience& patience, std::stop_token stop) const {
    if (!mcp_->adopt(account)) mcp_->check(account, patience, stop);
}

void MCPSource::fits(const Account& account) const {
    for (const auto& names : needs()) {
        const bool any =
            std::any_of(names.begin(), names.end(), [&](const std::string& name) { return mcp_->has(name, {}, account); });
        if (!any && !names.empty()) throw MCPProblem::lacking(names.front());
    }
}

std::string MCPSource::listed(const std::vector<std::string>& names, const Account& account) const {
    for (const auto& name : names)
        if (mcp_->has(name, {}, account)) return name;
    return names.empty() ? std::string() : names.front();
}

}  // namespace velmoran
