#pragma once
// The merged calendar's view of the connected Outlook accounts' calendars,
// read online only for accounts the device does not show already.
#include <memory>

#include "VelmoranKit/Apps/AccountCalendars.hpp"

namespace velmoran {

class Connections;

class OutlookCalendars final : public AccountCalendars {
public:
    explicit OutlookCalendars(std::shared_ptr<Connections> connections) : connections_(std::move(connections)) {}

    std::string app() const override { return "outlook-calendar"; }
    AccountReach reach(const OnPhone& onPhone) const override;
    std::vector<AccountEvent> events(platform::Date from, platform::Date to, bool links, const OnPhone& onPhone,
                                     std::stop_token stop) const override;

private:
    std::shared_ptr<Connections> connections_;
};

}  // namespace velmoran
