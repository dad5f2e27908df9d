#include "VelmoranKit/Apps/LinearApp.hpp"

#include "VelmoranKit/Apps/ServiceHosts.hpp"

namespace velmoran {

const std::set<std::string>& LinearApp::links() {
    static const std::set<std::string> value{std::string(ServiceHosts::host(HostKind::linearWeb))};
    return value;
}

const MCPServer& LinearApp::server() {
    static const MCPServer value{ServiceHosts::url(HostKind::linearMCP, "/mcp"), {{"whoami", {}}},
                                 MCPServer::Era::handshake};
    return value;
}

}  // namespace velmoran
