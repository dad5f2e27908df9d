#pragma once
// The device's calendar and reminders store, as the sources of a run read it:
// authorization per kind of entity, the request for full access, the events
// of a span over every calendar and the incomplete reminders of every list.
//
// No store on this machine grants this program access: the machine's store
// (the default) reports "restricted" for both kinds, refuses every request
// and holds nothing. The scripted store (Platform/Simulation) is the one that
// holds events and reminders.
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Foundation/Date.hpp"

namespace velmoran::platform {

// Date parts as a store keeps them: any part may be missing, and they may
// carry a time zone (an IANA id) and a calendar (an ICU keyword) of their own.
struct DateComponents {
    std::optional<int> year;
    std::optional<int> month;
    std::optional<int> day;
    std::optional<int> hour;
    std::optional<int> minute;
    std::optional<int> second;
    std::optional<std::string> timeZone;
    std::optional<std::string> calendar;

    friend bool operator==(const DateComponents&, const DateComponents&) = default;
};

namespace EventKit {

enum class EntityType { event, reminder };

// The platform's status values.
enum class AuthorizationStatus { notDetermined = 0, restricted = 1, denied = 2, fullAccess = 3, writeOnly = 4 };
enum class EventStatus { none = 0, confirmed = 1, tentative = 2, canceled = 3 };
enum class Availability { notSupported = -1, busy = 0, free = 1, tentative = 2, unavailable = 3 };
enum class ParticipantStatus {
    unknown = 0,
    pending = 1,
    accepted = 2,
    declined = 3,
    tentative = 4,
    delegated = 5,
    completed = 6,
    inProcess = 7
};

struct Participant {
    std::string name;
    bool isCurrentUser = false;
    ParticipantStatus status = ParticipantStatus::unknown;
};

struct Event {
    std::optional<std::string> title;
    Date start;
    Date end;
    bool isAllDay = false;
    Availability availability = Availability::busy;
    EventStatus status = EventStatus::none;
    std::vector<Participant> attendees;
    std::optional<std::string> url;
    std::optional<std::string> location;
    std::optional<std::string> notes;

    bool hasNotes() const { return notes && !notes->empty(); }
};

struct Reminder {
    std::optional<std::string> title;
    std::optional<DateComponents> due;
    std::optional<std::string> listTitle;  // nothing when it belongs to no list
};

// --- the write side -------------------------------------------------------

// A colour as a calendar carries it: components in its colour space.
struct Color {
    enum class Space { sRGB, gray, unknown };  // unknown: cannot be matched to sRGB
    Space space = Space::sRGB;
    std::vector<double> components;  // r, g, b, a or white, a

    friend bool operator==(const Color&, const Color&) = default;
};

struct Source {
    enum class Type { local, exchange, calDAV, mobileMe, subscribed, birthdays };
    Type type = Type::local;
    std::string title;
};

// A calendar of events or a list of reminders.
struct CalendarInfo {
    std::string identifier;
    std::string title;
    std::optional<Source> source;
    std::optional<Color> color;
    bool allowsContentModifications = true;
    bool isSubscribed = false;
};

struct StructuredLocation {
    std::string title;
    // The geographic position, when the location has one.
    std::optional<std::pair<double, double>> geoLocation;

    friend bool operator==(const StructuredLocation&, const StructuredLocation&) = default;
};

struct Alarm {
    std::optional<double> relativeOffset;  // seconds, negative: before the start
    std::optional<Date> absoluteDate;

    friend bool operator==(const Alarm&, const Alarm&) = default;
};

// An event as written and as the store keeps it.
struct CalendarEvent {
    std::optional<std::string> eventIdentifier;  // set by saving; may be missing
    // The identifier the calendar's server knows the event by, the same on
    // every device and in the account's own calendar; may be missing.
    std::optional<std::string> externalIdentifier;
    std::string calendar;
    std::string title;
    std::optional<std::string> notes;
    bool allDay = false;
    std::optional<std::string> timeZone;  // nothing: floating
    Date start;
    Date end;
    std::optional<StructuredLocation> location;
    std::vector<Alarm> alarms;
    std::optional<Date> creationDate;  // set by saving
};

// A reminder as written and as the store keeps it.
struct CalendarReminder {
    std::string calendarItemIdentifier;  // set by saving
    std::string calendar;
    std::string title;
    std::optional<std::string> notes;
    std::optional<DateComponents> dueDateComponents;
    std::vector<Alarm> alarms;
    bool completed = false;
    std::optional<Date> creationDate;
};

}  // namespace EventKit

class EventStore {
public:
    virtual ~EventStore() = default;

    virtual EventKit::AuthorizationStatus authorizationStatus(EventKit::EntityType type) const = 0;
    // Asks the user for full access to one kind of entity; the answer comes
    // back through `done` on a thread of the store's choosing, once, with
    // whether access was granted or with the failure of the request.
    virtual void requestFullAccess(EventKit::EntityType type,
                                   std::function<void(bool granted, std::exception_ptr error)> done) = 0;
    // The events that overlap [from, to) in every calendar, in the store's
    // order. Synchronous.
    virtual std::vector<EventKit::Event> events(Date from, Date to) = 0;
    // The incomplete reminders of every list, handed to `done` once on a
    // thread of the store's choosing; nothing means the store had no answer.
    virtual void fetchIncompleteReminders(std::function<void(std::optional<std::vector<EventKit::Reminder>>)> done) = 0;

    // The write side. By default a store holds no calendar, takes no item
    // and finds none.
    // Every calendar of the kind, in the store's order.
    virtual std::vector<EventKit::CalendarInfo> calendars(EventKit::EntityType) { return {}; }
    virtual std::optional<std::string> defaultCalendar(EventKit::EntityType) { return std::nullopt; }
    virtual std::optional<EventKit::CalendarInfo> calendar(const std::string&) { return std::nullopt; }
    // Saves and commits; the saved event (its identifier may be missing), or
    // nothing when the store did not take it.
    virtual std::optional<EventKit::CalendarEvent> saveEvent(const EventKit::CalendarEvent&) { return std::nullopt; }
    virtual std::optional<EventKit::CalendarReminder> saveReminder(const EventKit::CalendarReminder&) {
        return std::nullopt;
    }
    // The events overlapping [from, to) in these calendars (every calendar
    // when none are given), in the store's order. Synchronous.
    virtual std::vector<EventKit::CalendarEvent> events(Date, Date, const std::vector<std::string>&) { return {}; }
    // The incomplete reminders of these lists (every list when none are
    // given), handed to `done` once on a thread of the store's choosing.
    virtual void fetchIncompleteReminders(const std::vector<std::string>&,
                                          std::function<void(std::optional<std::vector<EventKit::CalendarReminder>>)> done) {
        done(std::vector<EventKit::CalendarReminder>{});
    }
    virtual std::optional<EventKit::CalendarEvent> event(const std::string&) { return std::nullopt; }
    virtual std::optional<EventKit::CalendarReminder> reminder(const std::string&) { return std::nullopt; }
    // Removes and commits; false when the store refused.
    virtual bool removeEvent(const std::string&) { return false; }
    virtual bool removeReminder(const std::string&) { return false; }

    // A store as the process opens one now: this machine's unless a test or
    // test mode put another in place.
    static std::shared_ptr<EventStore> open();
    static void setCurrent(std::shared_ptr<EventStore> store);
};

// This machine: every status "restricted", every request refused, nothing stored.
class MachineEventStore : public EventStore {
public:
    EventKit::AuthorizationStatus authorizationStatus(EventKit::EntityType type) const override;
    void requestFullAccess(EventKit::EntityType type,
                           std::function<void(bool granted, std::exception_ptr error)> done) override;
    std::vector<EventKit::Event> events(Date from, Date to) override;
    void fetchIncompleteReminders(std::function<void(std::optional<std::vector<EventKit::Reminder>>)> done) override;
};

}  // namespace velmoran::platform
