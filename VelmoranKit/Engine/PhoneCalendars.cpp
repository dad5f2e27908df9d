/*
 * Carries out event and reminder actions against the device's stores and lists their calendars as
 * choices. Each operation first gets its store from store(), which throws AccessNeeded when the
 * app's access is not settled, so a run must ask for access before calling in. make() builds the
 * item, turning all-day spans into local days with WholeDays::local. find() looks for an item that
 * matches and was created no earlier than five seconds before a given moment. remove() treats an
 * item that is already gone as removed.
 */
#include "VelmoranKit/Engine/PhoneCalendars.hpp"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>

#include "Platform/Foundation/Calendar.hpp"
#include "Platform/Foundation/CalendarMath.hpp"
#include "Platform/Runtime/Cancelled.hpp"
#include "VelmoranKit/Apps/AppCatalog.hpp"
#include "VelmoranKit/Apps/Grants.hpp"
#include "VelmoranKit/Doing/ActionReceipt.hpp"
#include "VelmoranKit/Engine/AccessNeeded.hpp"

namespace velmoran {

namespace {

namespace EventKit = platform::EventKit;
using Option = Proposal::Choice::Option;

// Nothing here asks the system for access; a run asks first.
std::shared_ptr<platform::EventStore> store(const std::string& app) {
    // Access counts when the system allows it, or when the system has not decided and Grants
    // records the app.
    if (AppCatalog::systemAllows(app) || (AppCatalog::systemUndecided(app) && Grants::contains(app)))
        return platform::EventStore::open();
    throw AccessNeeded(app);
}

std::vector<Option> listed(platform::EventStore& store, EventKit::EntityType type, const std::string& app) {
    std::vector<EventKit::CalendarInfo> calendars = store.calendars(type);
    // Calendars that cannot be changed are dropped. Subscribed calendars are dropped only for
    // events; reminder lists skip that check.
    std::erase_if(calendars, [&](const auto& calendar) {
        return !calendar.allowsContentModifications || (type == EventKit::EntityType::event && calendar.isSubscribed);
    });
    const auto fallback = store.defaultCalendar(type);
    // The sort is stable, so calendars with the same title keep the store's order. The default
    // calendar sorts first only when the store names one.
    std::stable_sort(calendars.begin(), calendars.end(), [&](const auto& a, const auto& b) {
        const bool aFirst = fallback && a.identifier == *fallback;
        const bool bFirst = fallback && b.identifier == *fallback;
        if (aFirst != bFirst) return aFirst;
        return a.title < b.title;  // bytes of UTF-8 sort as code points
    });
    std::vector<Option> options;
    for (const auto& calendar : calendars) {
        std::string subtitle;
        // Only event calendars from a non-local source get a subtitle, the source's title.
        // Reminder lists and local calendars get an empty one.
        if (type == EventKit::EntityType::event && calendar.source &&
            calendar.source->type != EventKit::Source::Type::local)
            subtitle = calendar.source->title;
        options.emplace_back(calendar.identifier, calendar.title, subtitle, app,
                             calendar.color ? PhoneCalendars::hex(*calendar.color) : std::nullopt);
    }
    return options;
}

std::string currentZone() { return platform::Calendar::current().timeZone; }

}  // namespace

platform::Date WholeDays::local(platform::Date date, const std::string& zone, const std::string& to) {
    // An unknown zone falls back to `to`, so the day is read where it will be placed. Example: an
    // instant at 01:00 on 6 March in the given zone comes back as the start of 6 March in `to`.
    const platform::CalendarMath source(
        platform::Calendar{"gregorian", platform::isKnownTimeZone(zone) ? zone : to, "en_US_POSIX"});
    const platform::CalendarMath target(platform::Calendar{"gregorian", to, "en_US_POSIX"});
    const auto day = source.components(date);
    return target.date(day.year, day.month, day.day).value_or(date);
}

std::optional<std::string> PhoneCalendars::hex(const EventKit::Color& color) {
    std::vector<double> rgb;
    // Gray repeats its one component three times. Any component past the third, such as alpha, is
    // ignored. Other colour spaces leave rgb empty and give nothing.
    if (color.space == EventKit::Color::Space::sRGB) rgb = color.components;
    else if (color.space == EventKit::Color::Space::gray && !color.components.empty())
        rgb = {color.components[0], color.components[0], color.components[0]};
    if (rgb.size() < 3) return std::nullopt;
    std::string out = "#";
    for (std::size_t i = 0; i < 3; ++i) {
        if (std::isnan(rgb[i])) return std::nullopt;
        char pair[3];
        // Example: 0.5 becomes lround(127.5) = 128, written "80". After the clamp the value stays
        // within 0...255, so two hex digits and the terminator fit in `pair`.
        std::snprintf(pair, sizeof pair, "%02X", static_cast<unsigned>(std::lround(std::clamp(rgb[i], 0.0, 1.0) * 255)));
        out += pair;
    }
    return out;
}

std::vector<Option> PhoneCalendars::calendars(std::stop_token) {
    return listed(*store(app()), EventKit::EntityType::event, app());
}

Made PhoneCalendars::make(const EventToMake& event, std::stop_token) {
    auto events = store(app());
    const auto calendar = events->calendar(event.calendar);
    if (!calendar || !calendar->allowsContentModifications)
        throw ActionError::invalid("container", "That calendar is gone. Choose another.");
    EventKit::CalendarEvent made;
    made.calendar = event.calendar;
    made.title = event.title;
    made.allDay = event.span.allDay;
    if (!event.span.allDay) {
        // A zone that is not known leaves the event's time zone unset. The start and end instants
        // are kept as given.
        if (platform::isKnownTimeZone(event.span.zone)) made.timeZone = event.span.zone;
        made.start = event.span.start;
        made.end = event.span.end;
    } else {
        const std::string here = currentZone();
        made.start = WholeDays::local(event.span.start, event.span.zone, here);
        // The end is taken one second early, so an end at midnight lands on the last day itself.
        // Example: 10 March 00:00 to 11 March 00:00 gives 10 March for both start and end. The max
        // keeps the end from falling before the start.
        made.end = std::max(WholeDays::local(event.span.end.adding(-1), event.span.zone, here), made.start);
    }
    if (!event.notes.empty()) made.notes = event.notes;
    if (event.place) {
        std::string title = event.place->name;
        // The address goes on a second line only when it adds something beyond the name.
        if (!event.place->address.empty() && event.place->address != event.place->name)
            title += "\n" + event.place->address;
        EventKit::StructuredLocation location{title, std::nullopt};
        if (event.place->latitude && event.place->longitude)
            location.geoLocation = std::make_pair(*event.place->latitude, *event.place->longitude);
        made.location = location;
    }
    // The alert is in minutes before the start, stored as a negative offset in seconds. Example:
    // 15 becomes -900.
    if (event.alert) made.alarms.push_back(EventKit::Alarm{-60.0 * *event.alert, std::nullopt});
    const auto saved = events->saveEvent(made);
    if (!saved) throw ActionError::refused("The calendar didn't take it. Nothing was added.");
    // A save that returns no identifier cannot be confirmed either way, so this is reported as
    // unknown rather than refused.
    if (!saved->eventIdentifier)
        throw ActionError::unknown("It may have been added. Look in your calendar before you try again.");
    return Made{*saved->eventIdentifier, std::nullopt};
}

std::optional<Made> PhoneCalendars::find(const EventToMake& event, platform::Date since, std::stop_token) {
    auto events = store(app());
    const auto& span = event.span;
    // The window runs from a minute before the start to a minute past the later of start + 60 s
    // and the end. Example: start 10:00 with end 09:59 gives 09:59 to 10:02.
    const platform::Date from = span.start.adding(-60);
    const platform::Date to = std::max(span.start.adding(60), span.end).adding(60);
    std::vector<std::string> calendars;
    // A calendar that no longer exists is not passed as a filter, and the list stays empty.
    if (events->calendar(event.calendar)) calendars.push_back(event.calendar);
    // All-day events were saved at their local day start, so they are matched against that same
    // mapping.
    const platform::Date expected = span.allDay ? WholeDays::local(span.start, span.zone, currentZone()) : span.start;
    for (const auto& found : events->events(from, to, calendars)) {
        if (found.title != event.title || std::fabs(found.start.since(expected)) >= 1 || found.allDay != span.allDay)
            continue;
        // Items created more than five seconds before `since` predate this action and are not
        // taken as its result.
        if (!found.creationDate || *found.creationDate < since.adding(-5)) continue;
        // The first match decides the result. If it has no identifier, the result is nothing, and
        // later events are not tried.
        if (!found.eventIdentifier) return std::nullopt;
        return Made{*found.eventIdentifier, std::nullopt};
    }
    return std::nullopt;
}

void PhoneCalendars::remove(const std::string& item, const std::string&, std::stop_token) {
    auto events = store(app());
    // Removing an item that is missing is a quiet success, so a repeated removal does not fail.
    if (!events->event(item)) return;
    if (!events->removeEvent(item)) throw ActionError::refused(std::string(ActionError::notTakenBack));
}

// --- reminders ------------------------------------------------------------------

platform::DateComponents PhoneReminders::parts(const Proposal::Due& due) {
    // The zone decides which calendar day and clock time the instant is read as.
    const std::string zone = platform::isKnownTimeZone(due.zone) ? due.zone : currentZone();
    const platform::CalendarMath math(platform::Calendar{"gregorian", zone, "en_US_POSIX"});
    const auto c = math.components(due.date);
    platform::DateComponents out;
    out.year = c.year;
    out.month = c.month;
    out.day = c.day;
    out.calendar = "gregorian";
    // Without a time, hour, minute and zone stay unset, so the store receives a day that is not
    // tied to a zone.
    if (due.hasTime) {
        out.hour = c.hour;
        out.minute = c.minute;
        out.timeZone = zone;
    }
    return out;
}

std::vector<Option> PhoneReminders::lists(std::stop_token) {
    return listed(*store(app()), EventKit::EntityType::reminder, app());
}

Made PhoneReminders::make(const ReminderToMake& reminder, std::stop_token) {
    auto reminders = store(app());
    const auto list = reminders->calendar(reminder.list);
    if (!list || !list->allowsContentModifications)
        throw ActionError::invalid("container", "That list is gone. Choose another.");
    EventKit::CalendarReminder made;
    made.calendar = reminder.list;
    made.title = reminder.title;
    if (!reminder.notes.empty()) made.notes = reminder.notes;
    if (reminder.due) {
        made.dueDateComponents = parts(*reminder.due);
        // A timed due date also gets an alarm at that exact instant.
        if (reminder.due->hasTime) made.alarms.push_back(EventKit::Alarm{std::nullopt, reminder.due->date});
    }
    const auto saved = reminders->saveReminder(made);
    if (!saved) throw ActionError::refused("Reminders didn't take it. Nothing was added.");
    return Made{saved->calendarItemIdentifier, std::nullopt};
}

std::optional<Made> PhoneReminders::find(const ReminderToMake& reminder, platform::Date since, std::stop_token token) {
    auto reminders = store(app());
    std::vector<std::string> lists;
    if (reminders->calendar(reminder.list)) lists.push_back(reminder.list);
    // State shared between the store's callback and this waiter. The shared_ptr keeps it alive for
    // a callback that arrives after a cancelled find has returned.
    struct Answer {
        std::mutex mutex;
        std::condition_variable_any arrived;
        bool done = false;
        std::optional<std::vector<EventKit::CalendarReminder>> found;
    };
    auto answer = std::make_shared<Answer>();
    reminders->fetchIncompleteReminders(lists, [answer](std::optional<std::vector<EventKit::CalendarReminder>> found) {
        {
            std::lock_guard lock(answer->mutex);
            // Only the first callback counts; any later call finds `done` set and changes nothing.
            if (answer->done) return;
            answer->done = true;
            answer->found = std::move(found);
        }
        answer->arrived.notify_all();
    });
    std::unique_lock lock(answer->mutex);
    // The wait returns false when the token stops before an answer arrives.
    if (!answer->arrived.wait(lock, token, [&] { return answer->done; })) throw platform::Cancelled{};
    // A fetch that brings back no list gives nothing.
    if (!answer->found) return std::nullopt;
    for (const auto& found : *answer->found)
        if (found.title == reminder.title && found.creationDate && *found.creationDate >= since.adding(-5))
            return Made{found.calendarItemIdentifier, std::nullopt};
    return std::nullopt;
}

void PhoneReminders::remove(const std::string& item, const std::string&, std::stop_token) {
    auto reminders = store(app());
    // An item that is already gone counts as removed. The list argument is not used.
    if (!reminders->reminder(item)) return;
    if (!reminders->removeReminder(item)) throw ActionError::refused(std::string(ActionError::notTakenBack));
}

}  // namespace velmoran
