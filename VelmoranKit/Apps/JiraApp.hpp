#pragma once
// The reader of the user's Jira issues, through Atlassian's remote MCP server.
#include "VelmoranKit/Apps/MCPSource.hpp"

namespace velmoran {

class JiraApp final : public MCPSource {
public:
    using MCPSource::MCPSource;
    // Atlassian's server, also Confluence's.
    static const MCPServer& server();
};

}  // namespace velmoran
