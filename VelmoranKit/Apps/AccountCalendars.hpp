#pragma once
// How the merged calendar reads one kind of connected account calendar
// (Google's, Outlook's) next to the device's own calendars.
#include <functional>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

#include "Platform/Foundation/Date.hpp"
#include "VelmoranKit/Apps/AccountEvent.hpp"

namespace velmoran {

// How much of the accounts' calendars must be read online because the
// device's calendars do not show it. Ordered: none < some < own.
enum class AccountReach { none = 0, some = 1, own = 2 };

class AccountCalendars {
public:
    // An account's e-mail address to the normalized names of the device
    // calendars that belong to that account; empty when the device lacks it.
    using OnPhone = std::function<std::set<std::string>(const std::string& email)>;

    virtual ~AccountCalendars() = default;
    virtual std::string app() const = 0;
    virtual AccountReach reach(const OnPhone& onPhone) const = 0;
    virtual std::vector<AccountEvent> events(platform::Date from, platform::Date to, bool links,
                                             const OnPhone& onPhone, std::stop_token stop) const = 0;
};

}  // namespace velmoran
