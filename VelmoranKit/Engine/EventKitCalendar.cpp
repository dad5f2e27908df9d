/*
 * Reads the device calendar through the platform event store. Access counts when the system allows
 * it, or when the system is undecided and a grant was noted after a request. `requestAccess`
 * blocks until the store's callback arrives or a stop is requested. Busy intervals and listed
 * events both leave out canceled events and those the user declined, and busy also leaves out
 * all-day and free ones.
 */
#include "VelmoranKit/Engine/EventKitCalendar.hpp"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <optional>

#include "Platform/Device/EventStore.hpp"
#include "Platform/Runtime/Cancelled.hpp"
#include "VelmoranKit/Apps/AppCatalog.hpp"
#include "VelmoranKit/Apps/Grants.hpp"
#include "VelmoranKit/Engine/MeetingLink.hpp"
#include "VelmoranKit/Engine/AccessNeeded.hpp"

namespace velmoran {

namespace {

namespace EventKit = platform::EventKit;

// The first attendee marked as the current user decides; with no such attendee the event is not
// declined.
bool declinedByUser(const EventKit::Event& event) {
    for (const auto& attendee : event.attendees)
        if (attendee.isCurrentUser) return attendee.status == EventKit::ParticipantStatus::declined;
    return false;
}

// An end earlier than the start is clamped to the start, giving a zero-length span instead of a
// negative one.
platform::Date endOf(const EventKit::Event& event) { return event.end < event.start ? event.start : event.end; }

// State shared by the waiting thread and the store's callback. The shared_ptr keeps it alive for a
// callback that arrives after a cancelled wait, and `done` makes any later call return early.
struct Request {
    std::mutex mutex;
    std::condition_variable_any answered;
    bool done = false;
    bool granted = false;
    std::exception_ptr error;
};

}  // namespace

EventKitCalendar::EventKitCalendar() : store_(platform::EventStore::open()) {}

bool EventKitCalendar::authorized() {
    if (AppCatalog::systemAllows("calendar")) return true;
    // While the system has not decided, a grant noted by `requestAccess` counts as access.
    return AppCatalog::systemUndecided("calendar") && Grants::contains("calendar");
}

bool EventKitCalendar::requestAccess(std::stop_token token) {
    auto request = std::make_shared<Request>();
    store_->requestFullAccess(EventKit::EntityType::event, [request](bool granted, std::exception_ptr error) {
        {
            std::lock_guard lock(request->mutex);
            if (request->done) return;
            request->done = true;
            request->granted = granted;
            request->error = error;
        }
        request->answered.notify_all();
    });
    std::unique_lock lock(request->mutex);
    request->answered.wait(lock, token, [&] { return request->done; });
    // The wait also ends on a stop request, which leaves `done` false; that case is reported as
    // cancelled.
    if (!request->done) throw platform::Cancelled{};
    if (request->error) std::rethrow_exception(request->error);
    if (request->granted) {
        lock.unlock();
        Grants::note("calendar");
    }
    return request->granted;
}

std::vector<DateInterval> EventKitCalendar::busy(platform::Date from, platform::Date to, std::stop_token token) {
    if (!authorized()) throw AccessNeeded("calendar");
    platform::checkCancelled(token);
    // The kept store once the system allows it; before, one opened now, so a
    // grant made since this object was made is seen.
    const bool full =
        store_->authorizationStatus(EventKit::EntityType::event) == EventKit::AuthorizationStatus::fullAccess;
    auto store = full ? store_ : platform::EventStore::open();
    std::vector<DateInterval> intervals;
    for (const auto& event : store->events(from, to)) {
        if (event.isAllDay || event.availability == EventKit::Availability::free ||
            event.status == EventKit::EventStatus::canceled || declinedByUser(event))
            continue;
        intervals.emplace_back(event.start, endOf(event));
    }
    return intervals;
}

std::vector<CalendarEvent> EventKitCalendar::events(platform::Date from, platform::Date to, std::stop_token token) {
    if (!authorized()) throw AccessNeeded("calendar");
    platform::checkCancelled(token);
    std::vector<CalendarEvent> found;
    // Unlike `busy`, always opens a new store. The stable sort by start keeps the store's order
    // for events that start together.
    for (const auto& event : platform::EventStore::open()->events(from, to)) {
        if (event.status == EventKit::EventStatus::canceled || declinedByUser(event)) continue;
        CalendarEvent out;
        out.title = event.title.value_or("");
        out.start = event.start;
        out.end = endOf(event);
        out.isAllDay = event.isAllDay;
        out.location = event.location.value_or("");
        out.link = MeetingLink::find(event.url, event.location, event.hasNotes() ? event.notes : std::nullopt, true);
        found.push_back(std::move(out));
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const CalendarEvent& a, const CalendarEvent& b) { return a.start < b.start; });
    return found;
}

}  // namespace velmoran
