#include "VelmoranKit/Apps/CalendlyApp.hpp"

#include "VelmoranKit/Apps/ServiceHosts.hpp"

namespace velmoran {

const std::set<std::string>& CalendlyApp::links() {
    static const std::set<std::string> value{std::string(ServiceHosts::host(HostKind::calendlyWeb))};
    return value;
}

}  // namespace velmoran
