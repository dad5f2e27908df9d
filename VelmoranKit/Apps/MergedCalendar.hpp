#pragma once
// The device's calendar and the connected accounts' calendars read as one:
// their events merged and sorted by start, an event that several of them
// hold (one identifier, one day) counted once, and the busy time of all.
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "VelmoranKit/Apps/AccountCalendars.hpp"
#include "VelmoranKit/Apps/PhoneEventKeys.hpp"
#include "VelmoranKit/Engine/Sources.hpp"

namespace velmoran {

class MergedCalendar final : public CalendarSource, public LinkedEventsSource {
public:
    // `phone` is the device's calendar when it also reads events, else none.
    MergedCalendar(std::shared_ptr<CalendarSource> phone, std::shared_ptr<PhoneEventKeys> keys,
                   std::vector<std::shared_ptr<AccountCalendars>> accounts,
                   platform::Calendar calendar = platform::Calendar::current());

    std::vector<DateInterval> busy(platform::Date from, platform::Date to, std::stop_token token) override;
    std::vector<CalendarEvent> events(platform::Date from, platform::Date to, std::stop_token token) override;
    std::vector<CalendarEvent> events(platform::Date from, platform::Date to, bool links,
                                      std::stop_token token) override;

    // The same calendar without the account calendars of these apps.
    std::shared_ptr<MergedCalendar> without(const std::set<std::string>& apps) const;

    const std::shared_ptr<CalendarSource>& phone() const { return phone_; }
    const std::vector<std::shared_ptr<AccountCalendars>>& accounts() const { return accounts_; }

private:
    // The account events the device does not show already, one per
    // identifier and day, in the accounts' order.
    std::vector<AccountEvent> accountEvents(platform::Date from, platform::Date to, bool links,
                                            std::stop_token token) const;

    std::shared_ptr<CalendarSource> phone_;
    std::shared_ptr<EventsSource> phoneEvents_;
    std::shared_ptr<PhoneEventKeys> keys_;
    std::vector<std::shared_ptr<AccountCalendars>> accounts_;
    platform::Calendar calendar_;
};

}  // namespace velmoran
