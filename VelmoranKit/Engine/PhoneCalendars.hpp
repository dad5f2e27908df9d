#pragma once
// The device's own homes for the event and reminder actions: events go into
// the calendar store, reminders into the reminders store. Each operation opens
// the store anew once access is allowed and keeps nothing between calls.
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "Platform/Device/EventStore.hpp"
#include "VelmoranKit/Doing/EventHome.hpp"

namespace velmoran {

// The device's calendars.
class PhoneCalendars : public EventHome {
public:
    std::string app() const override { return "calendar"; }
    // The writable, unsubscribed calendars, the default first, the rest by
    // title in code-point order.
    std::vector<Proposal::Choice::Option> calendars(std::stop_token token) override;
    Made make(const EventToMake& event, std::stop_token token) override;
    // An event of this title starting within a second of its start, of the
    // same all-day kind, created no earlier than five seconds before `since`.
    std::optional<Made> find(const EventToMake& event, platform::Date since, std::stop_token token) override;
    void remove(const std::string& item, const std::string& calendar, std::stop_token token) override;

    // "#RRGGBB" in sRGB, components clamped to 0...1; nothing for a colour
    // that cannot be matched to sRGB.
    static std::optional<std::string> hex(const platform::EventKit::Color& color);
};

// The device's reminder lists.
class PhoneReminders : public ReminderHome {
public:
    std::string app() const override { return "reminders"; }
    std::vector<Proposal::Choice::Option> lists(std::stop_token token) override;
    Made make(const ReminderToMake& reminder, std::stop_token token) override;
    // Waits for the store's one answer; only the token ends a wait for an
    // answer that never comes.
    std::optional<Made> find(const ReminderToMake& reminder, platform::Date since, std::stop_token token) override;
    void remove(const std::string& item, const std::string& list, std::stop_token token) override;

    // A due value as the store's date parts: with a time, the day, hour and
    // minute in its zone; without, a floating day.
    static platform::DateComponents parts(const Proposal::Due& due);
};

namespace WholeDays {
// The start, in `to`, of the calendar day `date` falls on in `zone` (in `to`
// when the zone is unknown); the date unchanged when there is no such day.
platform::Date local(platform::Date date, const std::string& zone, const std::string& to);
}  // namespace WholeDays

}  // namespace velmoran
