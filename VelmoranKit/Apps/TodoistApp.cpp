#include "VelmoranKit/Apps/TodoistApp.hpp"

#include "VelmoranKit/Apps/ServiceHosts.hpp"

namespace velmoran {

const std::set<std::string>& TodoistApp::links() {
    static const std::set<std::string> value{std::string(ServiceHosts::host(HostKind::todoistApp)),
                                             std::string(ServiceHosts::host(HostKind::todoistWeb))};
    return value;
}

}  // namespace velmoran
