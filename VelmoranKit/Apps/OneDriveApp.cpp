#include "VelmoranKit/Apps/OneDriveApp.hpp"

#include "VelmoranKit/Apps/ServiceHosts.hpp"

namespace velmoran {

const std::set<std::string>& OneDriveApp::links() {
    static const std::set<std::string> value{std::string(ServiceHosts::host(HostKind::oneDriveWeb)),
                                             std::string(ServiceHosts::host(HostKind::oneDriveShort)),
                                             ServiceHosts::sites(HostKind::sharePointSites)};
    return value;
}

}  // namespace velmoran
