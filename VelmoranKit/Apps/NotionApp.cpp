#include "VelmoranKit/Apps/NotionApp.hpp"

#include "VelmoranKit/Apps/ConnectionError.hpp"
#include "VelmoranKit/Apps/ServiceHosts.hpp"

namespace velmoran {

const std::set<std::string>& NotionApp::links() {
    static const std::set<std::string> value{
        std::string(ServiceHosts::host(HostKind::notionWebBare)), std::string(ServiceHosts::host(HostKind::notionWeb)),
        std::string(ServiceHosts::host(HostKind::notionAppNew)), std::string(ServiceHosts::host(HostKind::notionApp)),
        ServiceHosts::sites(HostKind::notionSites)};
    return value;
}

const MCPServer& NotionApp::server() {
    static const MCPServer value{ServiceHosts::url(HostKind::notionMCP, "/mcp"), {{"notion-get-self", {}}},
                                 MCPServer::Era::handshake};
    return value;
}

std::optional<std::string> NotionApp::body(const std::string&, const Account&, const Patience&,
                                           std::stop_token) const {
    throw ConnectionError(ConnectionError::broken);
}

}  // namespace velmoran
