#include "VelmoranKit/Apps/LinearApp.hpp"

#include "VelmoranKit/Apps/ServiceHosts.hpp"

namespace velmoran {

const MCPServer& LinearApp::server() {
    static const MCPServer value{ServiceHosts::url(HostKind::linearMCP, "/mcp"), {{"whoami", {}}},
                                 MCPServer::Era::handshake};
    return value;
}

}  // namespace velmoran
