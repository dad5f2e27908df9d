#pragma once
// The remote MCP servers and fixed request headers of the connected apps
// that the sign-in's identity look-ups need before any connector runs.
#include <map>
#include <string>

#include "VelmoranKit/Apps/MCPRecords.hpp"

namespace velmoran {

struct LinearApp {
    static const MCPServer& server();
};

struct JiraApp {
    // Atlassian's remote MCP server, used for Jira.
    static const MCPServer& server();
};

struct NotionApp {
    static const MCPServer& server();
};

struct GitHubApp {
    // What every GitHub API request carries.
    static const std::map<std::string, std::string>& headers();
};

}  // namespace velmoran
