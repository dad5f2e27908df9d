#pragma once
// The reader of the user's Confluence pages, through the same Atlassian MCP
// client as Jira's.
#include <set>
#include <string>
#include "VelmoranKit/Apps/MCPSource.hpp"

namespace velmoran {

class ConfluenceApp final : public MCPSource {
public:
    using MCPSource::MCPSource;
    // Any Confluence cloud site.
    static const std::set<std::string>& links();

    std::vector<AppItem> find(const AppQuery& query, const Account& account, const platform::Calendar& calendar,
                              const Patience& patience, std::stop_token stop) const override;
    // The CQL of a query; none for a query that needs no call.
    static std::optional<std::string> cql(const AppQuery& query);
    static std::vector<AppItem> items(const JSON& answer, const Account& account);
    Needs needs() const override { return {{"searchConfluence"}}; }
};

}  // namespace velmoran
