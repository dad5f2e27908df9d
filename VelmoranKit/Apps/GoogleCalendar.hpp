#pragma once
// The reader of a Google account's calendars: its calendar list, and the
// events of the calendars the user shows, read a few at a time and merged.
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/Calendar.hpp"
#include "Platform/Foundation/Date.hpp"
#include "Platform/Runtime/TaskGroup.hpp"
#include "VelmoranKit/Apps/AccountEvent.hpp"
#include "VelmoranKit/Apps/AccountRecord.hpp"
#include "VelmoranKit/Apps/GoogleAPI.hpp"
#include "VelmoranKit/Apps/JSON.hpp"

namespace velmoran {

class GoogleCalendar {
public:
    // Most calendars one read takes.
    static constexpr std::size_t mostCalendars = 50;
    // Calendars read at once: the places a host has in the HTTP session.
    static constexpr std::size_t mostAtOnce = 6;
    // Pages of one list read before the answer counts as broken.
    static constexpr int mostPages = 4;

    explicit GoogleCalendar(GoogleAPI api) : api_(std::move(api)) {}

    // Throws ConnectionError (or the request layer's failures).
    std::vector<AccountCalendar> calendars(const Account& account, const Patience& patience,
                                           std::stop_token stop = {}) const;
    // Sorted by start; a later event of the same uid and start is dropped.
    // The calendars are read by at most mostAtOnce tasks of `workers`.
    std::vector<AccountEvent> events(const Account& account, const std::vector<AccountCalendar>& on,
                                     platform::Date from, platform::Date to, bool links,
                                     const platform::Calendar& calendar, const Patience& patience,
                                     platform::TaskGroup& workers, std::stop_token stop = {}) const;

    // One calendar-list entry; none when it cannot be used.
    static std::optional<AccountCalendar> listed(const JSON& entry);
    // One event of a calendar; none when it is cancelled or has no usable times.
    static std::optional<AccountEvent> event(const JSON& object, const std::string& calendarID, bool links,
                                             const platform::Calendar& calendar);
    // A "start" or "end" member: a moment, or a whole day in the calendar.
    static std::optional<std::pair<platform::Date, bool>> moment(const std::optional<JSON>& member,
                                                                 const platform::Calendar& calendar);

private:
    std::vector<AccountEvent> read(const Account& account, const std::string& calendarID, platform::Date from,
                                   platform::Date to, bool links, const platform::Calendar& calendar,
                                   const Patience& patience, std::stop_token stop) const;

    GoogleAPI api_;
};

// A day as "yyyy-MM-dd" to its start in the calendar; none when it names no day.
std::optional<platform::Date> dayIn(std::string_view text, const platform::Calendar& calendar);

}  // namespace velmoran
