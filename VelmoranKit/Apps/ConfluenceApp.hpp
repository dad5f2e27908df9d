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
};

}  // namespace velmoran
