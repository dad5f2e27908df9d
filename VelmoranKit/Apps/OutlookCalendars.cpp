#include "VelmoranKit/Apps/OutlookCalendars.hpp"

#include "Platform/Runtime/Cancelled.hpp"
#include "VelmoranKit/Apps/Connections.hpp"
#include "VelmoranKit/Apps/OutlookCalendar.hpp"

namespace velmoran {

namespace {
// The device names an account's own calendar so when it holds it.
const std::string deviceName = "calendar";
}  // namespace

AccountReach OutlookCalendars::reach(const OnPhone& onPhone) const {
    const auto accounts = connections_->all(std::string(Connections::outlookApp));
    for (const auto& account : accounts)
        if (!onPhone(account.email).contains(deviceName)) return AccountReach::own;
    return AccountReach::none;
}

std::vector<AccountEvent> OutlookCalendars::events(platform::Date from, platform::Date to, bool links,
                                                   const OnPhone& onPhone, std::stop_token stop) const {
    const auto calendar = platform::Calendar::current();
    const auto patience = Patience::run();
    const std::string app(Connections::outlookApp);
    return connections_->reading(
        app,
        [&] {
            std::vector<AccountEvent> events;
            for (const auto& account : connections_->readable(app)) {
                if (onPhone(account.email).contains(deviceName)) continue;
                const auto keeper = connections_->keeper(app);
                if (!keeper) continue;
                const OutlookCalendar reader{ServiceAPI{keeper, {}, {}}};
                auto read = reader.events(account, from, to, links, calendar, patience, stop);
                events.insert(events.end(), std::make_move_iterator(read.begin()), std::make_move_iterator(read.end()));
            }
            return events;
        },
        stop);
}

}  // namespace velmoran
