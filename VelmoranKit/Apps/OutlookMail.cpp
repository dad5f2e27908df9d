#include "VelmoranKit/Apps/OutlookMail.hpp"

#include "VelmoranKit/Apps/ServiceHosts.hpp"

namespace velmoran {

const std::set<std::string>& OutlookMail::links() {
    static const std::set<std::string> value{std::string(ServiceHosts::host(HostKind::outlookConsumerWeb)),
                                             std::string(ServiceHosts::host(HostKind::outlookWorkWeb)),
                                             std::string(ServiceHosts::host(HostKind::outlookWorkLegacyWeb))};
    return value;
}

}  // namespace velmoran
