#pragma once
// The merged calendar's view of the connected Google accounts' calendars:
// the hub's own reach and reading of the shown calendars.
#include <memory>

#include "VelmoranKit/Apps/AccountCalendars.hpp"

namespace velmoran {

class Connections;

class GoogleCalendars final : public AccountCalendars {
public:
    explicit GoogleCalendars(std::shared_ptr<Connections> connections) : connections_(std::move(connections)) {}

    std::string app() const override { return "google-calendar"; }
    AccountReach reach(const OnPhone& onPhone) const override;
    std::vector<AccountEvent> events(platform::Date from, platform::Date to, bool links, const OnPhone& onPhone,
                                     std::stop_token stop) const override;

private:
    std::shared_ptr<Connections> connections_;
};

}  // namespace velmoran
