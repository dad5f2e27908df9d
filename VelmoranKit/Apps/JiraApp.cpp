#include "VelmoranKit/Apps/JiraApp.hpp"

#include "VelmoranKit/Apps/ServiceHosts.hpp"

namespace velmoran {

const MCPServer& JiraApp::server() {
    static const MCPServer value{ServiceHosts::url(HostKind::atlassianMCP, "/v1/mcp"),
                                 {{"atlassianUserInfo", {}}, {"getAccessibleAtlassianResources", {}}},
                                 MCPServer::Era::handshake};
    return value;
}

}  // namespace velmoran
