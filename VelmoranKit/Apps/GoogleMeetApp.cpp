#include "VelmoranKit/Apps/GoogleMeetApp.hpp"

#include "VelmoranKit/Apps/ServiceHosts.hpp"

#include "VelmoranKit/Apps/ConnectionError.hpp"
#include "VelmoranKit/Apps/GoogleScope.hpp"

namespace velmoran {

const std::set<std::string>& GoogleMeetApp::hosts() {
    static const std::set<std::string> value{std::string(ServiceHosts::host(HostKind::googleMeetWeb))};
    return value;
}

std::set<std::string> GoogleMeetApp::asks(const Connections::Config& config) {
    std::set<std::string> scopes{config.googleWrites ? GoogleScope::eventsWrite : GoogleScope::events,
                                 GoogleScope::calendars};
    if (config.googleMeetRecords) scopes.insert(GoogleScope::meetRecords);
    return scopes;
}

std::vector<AppItem> GoogleMeetApp::find(const AppQuery&, const Account&, const platform::Calendar&,
                                         const Patience&, std::stop_token) const {
    throw ConnectionError(ConnectionError::broken);
}

}  // namespace velmoran
