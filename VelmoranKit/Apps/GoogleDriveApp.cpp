#include "VelmoranKit/Apps/GoogleDriveApp.hpp"

#include "VelmoranKit/Apps/ServiceHosts.hpp"

namespace velmoran {

const std::set<std::string>& GoogleDriveApp::links() {
    static const std::set<std::string> value{std::string(ServiceHosts::host(HostKind::googleDocsWeb)),
                                             std::string(ServiceHosts::host(HostKind::googleDriveWeb))};
    return value;
}

}  // namespace velmoran
