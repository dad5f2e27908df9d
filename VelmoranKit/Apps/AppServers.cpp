/*
 * Builds each connected app's remote MCP server from its service host URL, the named calls it
 * lists (each paired with an empty value) and its handshake era, and keeps the fixed headers that
 * GitHub requests carry.
 */
#include "VelmoranKit/Apps/AppServers.hpp"

#include "VelmoranKit/Apps/ServiceHosts.hpp"

namespace velmoran {

const MCPServer& LinearApp::server() {
    // A function-local static is built once on the first call, is initialised once even under
    // concurrent first calls, and is then shared by every later caller.
    static const MCPServer value{ServiceHosts::url(HostKind::linearMCP, "/mcp"), {{"whoami", {}}},
                                 MCPServer::Era::handshake};
    return value;
}

const MCPServer& JiraApp::server() {
    static const MCPServer value{ServiceHosts::url(HostKind::atlassianMCP, "/v1/mcp"),
                                 {{"atlassianUserInfo", {}}, {"getAccessibleAtlassianResources", {}}},
                                 MCPServer::Era::handshake};
    return value;
}

const MCPServer& NotionApp::server() {
    static const MCPServer value{ServiceHosts::url(HostKind::notionMCP, "/mcp"), {{"notion-get-self", {}}},
                                 MCPServer::Era::handshake};
    return value;
}

const std::map<std::string, std::string>& GitHubApp::headers() {
    static const std::map<std::string, std::string> value{{"Accept", "application/vnd.github+json"},
                                                          {"X-GitHub-Api-Version", "2022-11-28"}};
    return value;
}

}  // namespace velmoran
