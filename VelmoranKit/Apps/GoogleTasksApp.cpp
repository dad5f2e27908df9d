#include "VelmoranKit/Apps/GoogleTasksApp.hpp"

#include "VelmoranKit/Apps/ServiceHosts.hpp"

namespace velmoran {

const std::set<std::string>& GoogleTasksApp::links() {
    static const std::set<std::string> value{std::string(ServiceHosts::host(HostKind::googleTasksWeb))};
    return value;
}

}  // namespace velmoran
