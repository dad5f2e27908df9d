#pragma once
// The reader of the user's Jira issues, through Atlassian's remote MCP server.
#include <set>
#include <string>
#include "VelmoranKit/Apps/MCPSource.hpp"

namespace velmoran {

class JiraApp final : public MCPSource {
public:
    using MCPSource::MCPSource;
    // Any Jira cloud site, on either cloud domain.
    static const std::set<std::string>& links();
    // Atlassian's server, also Confluence's.
    static const MCPServer& server();
};

}  // namespace velmoran
