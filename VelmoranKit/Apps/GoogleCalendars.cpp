#include "VelmoranKit/Apps/GoogleCalendars.hpp"

#include "VelmoranKit/Apps/Connections.hpp"

namespace velmoran {

AccountReach GoogleCalendars::reach(const OnPhone& onPhone) const { return connections_->reach(onPhone); }

std::vector<AccountEvent> GoogleCalendars::events(platform::Date from, platform::Date to, bool links,
                                                  const OnPhone& onPhone, std::stop_token stop) const {
    return connections_->events(from, to, links, onPhone, stop);
}

}  // namespace velmoran
