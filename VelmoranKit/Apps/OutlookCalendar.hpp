#pragma once
// The reader of a Microsoft account's calendar: the Graph calendar view of a
// span, page after page, each event as an account event. It only reads.
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

#include "Platform/Foundation/Calendar.hpp"
#include "Platform/Foundation/Date.hpp"
#include "VelmoranKit/Apps/AccountEvent.hpp"
#include "VelmoranKit/Apps/AccountRecord.hpp"
#include "VelmoranKit/Apps/JSON.hpp"
#include "VelmoranKit/Apps/ServiceAPI.hpp"

namespace velmoran {

struct OutlookCalendar {
    // Pages one read follows, the first included.
    static constexpr int mostPages = 6;

    ServiceAPI api;

    // Throws ConnectionError (or the request layer's failures).
    std::vector<AccountEvent> events(const Account& account, platform::Date from, platform::Date to, bool links,
                                     const platform::Calendar& calendar, const Patience& patience,
                                     std::stop_token stop = {}) const;

    // The Outlook web hosts.
    static const std::set<std::string>& links();
    // One event object; none when it is cancelled or has no usable times.
    static std::optional<AccountEvent> event(const JSON& object, const platform::Calendar& calendar, bool links);
    // A "start" or "end" object, read in UTC.
    static std::optional<platform::Date> moment(const std::optional<JSON>& member);
};

}  // namespace velmoran
