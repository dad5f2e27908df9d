#include "VelmoranKit/Apps/ConfluenceApp.hpp"

#include "VelmoranKit/Apps/ServiceHosts.hpp"

namespace velmoran {

const std::set<std::string>& ConfluenceApp::links() {
    static const std::set<std::string> value{ServiceHosts::sites(HostKind::atlassianSites)};
    return value;
}

}  // namespace velmoran
