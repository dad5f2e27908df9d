#include "VelmoranKit/Apps/JiraApp.hpp"

#include "VelmoranKit/Apps/ServiceHosts.hpp"

namespace velmoran {

const std::set<std::string>& JiraApp::links() {
    static const std::set<std::string> value{ServiceHosts::sites(HostKind::atlassianSites),
                                             ServiceHosts::sites(HostKind::jiraSites)};
    return value;
}

const MCPServer& JiraApp::server() {
    static const MCPServer value{ServiceHosts::url(HostKind::atlassianMCP, "/v1/mcp"),
                                 {{"atlassianUserInfo", {}}, {"getAccessibleAtlassianResources", {}}},
                                 MCPServer::Era::handshake};
    return value;
}

}  // namespace velmoran
