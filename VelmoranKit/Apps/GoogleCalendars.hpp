#pragma once
// The connected Google accounts' calendars over the hub: the calendar lists
// and the user's choice of calendars kept in each account's record, how far
// they reach beyond the device's calendars, and the shown calendars' events,
// read through the hub's one reading path and kept in its memo for a while.
#include <memory>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

#include "VelmoranKit/Apps/AccountCalendars.hpp"
#include "VelmoranKit/Apps/AccountRecord.hpp"

namespace velmoran {

class Connections;

class GoogleCalendars final : public AccountCalendars {
public:
    explicit GoogleCalendars(std::shared_ptr<Connections> connections) : connections_(std::move(connections)) {}

    std::string app() const override { return "google-calendar"; }
    AccountReach reach(const OnPhone& onPhone) const override;
    std::vector<AccountEvent> events(platform::Date from, platform::Date to, bool links, const OnPhone& onPhone,
                                     std::stop_token stop) const override;

    // Reads the account's calendar list and keeps it with the user's
    // earlier choices; the kept list. Throws ConnectionError (or the
    // request layer's failures).
    std::vector<AccountCalendar> loadCalendars(const Account& account, const std::set<std::string>& onPhone,
                                               std::stop_token stop = {}) const;
    std::vector<AccountCalendar> kept(const Account& account, const std::set<std::string>& onPhone) const;
    std::vector<AccountCalendar> choose(const std::string& id, bool shown, const Account& account,
                                        const std::set<std::string>& onPhone) const;
    // The connected Google account's own calendar answers without the device's.
    bool answersAlone() const;

    // The account's calendars (its primary one when none were loaded), each
    // marked when the device shows it already.
    static std::vector<AccountCalendar> calendars(const Account& account, const std::set<std::string>& onPhone);

private:
    std::shared_ptr<Connections> connections_;
};

// The calendar adapters of the hub's available calendar apps, Google's first.
std::vector<std::shared_ptr<AccountCalendars>> accountCalendars(const std::shared_ptr<Connections>& connections);

}  // namespace velmoran
