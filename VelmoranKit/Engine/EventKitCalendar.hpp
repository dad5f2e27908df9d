#pragma once
// The device's calendar as a tool: the busy times of a window, the events of
// a span the user will really attend (with their meeting or document link),
// and the decision whether the calendar may be read at all.
#include <memory>
#include <stop_token>
#include <vector>

#include "VelmoranKit/Engine/Sources.hpp"

namespace velmoran::platform {
class EventStore;
}

namespace velmoran {

class EventKitCalendar : public CalendarSource, public EventsSource {
public:
    // Opens the store it keeps for its lifetime.
    EventKitCalendar();

    // The system allows "calendar"; or, while it has not decided, the user
    // granted the calendar inside the product.
    static bool authorized();

    // Asks the system for full access to events; notes the grant when it is
    // given. The store's failure is thrown unchanged (nothing noted);
    // Cancelled once `token` is stopped.
    bool requestAccess(std::stop_token token = {});

    // Intervals in the store's order: events that are not all-day, not free,
    // not cancelled and not declined by the user. An event that ends before
    // it starts is a moment at its start.
    std::vector<DateInterval> busy(platform::Date from, platform::Date to, std::stop_token token) override;
    // Events sorted by start (ties in the store's order), cancelled ones and
    // the ones the user declined left out.
    std::vector<CalendarEvent> events(platform::Date from, platform::Date to, std::stop_token token) override;

private:
    std::shared_ptr<platform::EventStore> store_;
};

}  // namespace velmoran
