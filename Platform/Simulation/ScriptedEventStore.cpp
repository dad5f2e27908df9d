#include "Platform/Simulation/ScriptedEventStore.hpp"

#include <algorithm>

#include <utility>

namespace velmoran::platform {

ScriptedEventStore::ScriptedEventStore(std::shared_ptr<Clock> clock) : clock_(std::move(clock)) {}

ScriptedEventStore::~ScriptedEventStore() { tasks_.close(); }

void ScriptedEventStore::setStatus(EventKit::EntityType type, EventKit::AuthorizationStatus status) {
    std::lock_guard lock(mutex_);
    statuses_[type] = status;
}

void ScriptedEventStore::setRequestAnswer(EventKit::EntityType type, bool granted) {
    std::lock_guard lock(mutex_);
    answers_[type] = granted;
}

void ScriptedEventStore::setRequestFailure(std::exception_ptr error) {
    std::lock_guard lock(mutex_);
    requestFailure_ = std::move(error);
}

void ScriptedEventStore::setEvents(std::vector<EventKit::Event> events) {
    std::lock_guard lock(mutex_);
    events_ = std::move(events);
}

void ScriptedEventStore::setReminders(std::optional<std::vector<EventKit::Reminder>> reminders) {
    std::lock_guard lock(mutex_);
    reminders_ = std::move(reminders);
}

void ScriptedEventStore::setDelay(std::optional<Clock::Duration> delay) {
    std::lock_guard lock(mutex_);
    delay_ = delay;
}

int ScriptedEventStore::reads() const {
    std::lock_guard lock(mutex_);
    return reads_;
}

EventKit::AuthorizationStatus ScriptedEventStore::authorizationStatus(EventKit::EntityType type) const {
    std::lock_guard lock(mutex_);
    const auto found = statuses_.find(type);
    return found == statuses_.end() ? EventKit::AuthorizationStatus::notDetermined : found->second;
}

void ScriptedEventStore::later(std::function<void(bool cancelled)> answer) {
    std::optional<Clock::Duration> delay;
    {
        std::lock_guard lock(mutex_);
        delay = delay_;
    }
    tasks_.start([clock = clock_, delay, answer = std::move(answer)](std::stop_token token) {
        const bool answered =
            delay ? clock->sleep(*delay, token) : (clock->sleep(Clock::Duration::max(), token), false);
        answer(!answered);
    });
}

void ScriptedEventStore::requestFullAccess(EventKit::EntityType type,
                                           std::function<void(bool granted, std::exception_ptr error)> done) {
    later([this, type, done = std::move(done)](bool cancelled) {
        if (cancelled) {
            done(false, nullptr);
            return;
        }
        bool granted = false;
        std::exception_ptr failure;
        {
            std::lock_guard lock(mutex_);
            failure = requestFailure_;
            const auto found = answers_.find(type);
            granted = !failure && found != answers_.end() && found->second;
            if (granted) statuses_[type] = EventKit::AuthorizationStatus::fullAccess;
        }
        done(granted, failure);
    });
}

std::vector<EventKit::Event> ScriptedEventStore::events(Date from, Date to) {
    std::lock_guard lock(mutex_);
    ++reads_;
    std::vector<EventKit::Event> found;
    for (const auto& event : events_) {
        // An event whose end lies before its start is a moment at its start.
        const Date end = event.end < event.start ? event.start : event.end;
        if (event.start < to && (end > from || event.start >= from)) found.push_back(event);
    }
    return found;
}

void ScriptedEventStore::fetchIncompleteReminders(
    std::function<void(std::optional<std::vector<EventKit::Reminder>>)> done) {
    {
        std::lock_guard lock(mutex_);
        ++reads_;
    }
    later([this, done = std::move(done)](bool cancelled) {
        if (cancelled) {
            done(std::nullopt);
            return;
        }
        std::optional<std::vector<EventKit::Reminder>> reminders;
        {
            std::lock_guard lock(mutex_);
            reminders = reminders_;
        }
        done(std::move(reminders));
    });
}

// --- the write side -------------------------------------------------------

void ScriptedEventStore::setCalendars(EventKit::EntityType type, std::vector<EventKit::CalendarInfo> calendars,
                                      std::optional<std::string> defaultId) {
    std::lock_guard lock(mutex_);
    calendars_[type] = std::move(calendars);
    defaults_[type] = std::move(defaultId);
}

void ScriptedEventStore::setSavesFail(bool fail) {
    std::lock_guard lock(mutex_);
    savesFail_ = fail;
}

void ScriptedEventStore::setRemovalsFail(bool fail) {
    std::lock_guard lock(mutex_);
    removalsFail_ = fail;
}

void ScriptedEventStore::setSavesWithoutIdentifier(bool without) {
    std::lock_guard lock(mutex_);
    withoutIdentifier_ = without;
}

std::vector<EventKit::CalendarEvent> ScriptedEventStore::savedEvents() const {
    std::lock_guard lock(mutex_);
    return saved_;
}

std::vector<EventKit::CalendarReminder> ScriptedEventStore::savedReminders() const {
    std::lock_guard lock(mutex_);
    return savedReminders_;
}

std::vector<EventKit::CalendarInfo> ScriptedEventStore::calendars(EventKit::EntityType type) {
    std::lock_guard lock(mutex_);
    return calendars_[type];
}

std::optional<std::string> ScriptedEventStore::defaultCalendar(EventKit::EntityType type) {
    std::lock_guard lock(mutex_);
    return defaults_[type];
}

std::optional<EventKit::CalendarInfo> ScriptedEventStore::calendar(const std::string& identifier) {
    std::lock_guard lock(mutex_);
    for (const auto& [type, list] : calendars_)
        for (const auto& calendar : list)
            if (calendar.identifier == identifier) return calendar;
    return std::nullopt;
}

std::optional<EventKit::CalendarEvent> ScriptedEventStore::saveEvent(const EventKit::CalendarEvent& event) {
    std::lock_guard lock(mutex_);
    if (savesFail_) return std::nullopt;
    EventKit::CalendarEvent kept = event;
    kept.eventIdentifier = "event-" + std::to_string(++made_);
    kept.creationDate = Date::now();
    saved_.push_back(kept);
    if (withoutIdentifier_) kept.eventIdentifier.reset();
    return kept;
}

std::optional<EventKit::CalendarReminder> ScriptedEventStore::saveReminder(const EventKit::CalendarReminder& reminder) {
    std::lock_guard lock(mutex_);
    if (savesFail_) return std::nullopt;
    EventKit::CalendarReminder kept = reminder;
    kept.calendarItemIdentifier = "reminder-" + std::to_string(++made_);
    kept.creationDate = Date::now();
    savedReminders_.push_back(kept);
    return kept;
}

std::vector<EventKit::CalendarEvent> ScriptedEventStore::events(Date from, Date to,
                                                                const std::vector<std::string>& calendars) {
    std::lock_guard lock(mutex_);
    ++reads_;
    std::vector<EventKit::CalendarEvent> found;
    for (const auto& event : saved_) {
        const bool inCalendar =
            calendars.empty() || std::find(calendars.begin(), calendars.end(), event.calendar) != calendars.end();
        const Date end = event.end < event.start ? event.start : event.end;
        if (inCalendar && event.start < to && (end > from || event.start >= from)) found.push_back(event);
    }
    return found;
}

void ScriptedEventStore::fetchIncompleteReminders(
    const std::vector<std::string>& lists,
    std::function<void(std::optional<std::vector<EventKit::CalendarReminder>>)> done) {
    {
        std::lock_guard lock(mutex_);
        ++reads_;
    }
    later([this, lists, done = std::move(done)](bool cancelled) {
        if (cancelled) {
            done(std::nullopt);
            return;
        }
        std::vector<EventKit::CalendarReminder> found;
        {
            std::lock_guard lock(mutex_);
            for (const auto& reminder : savedReminders_)
                if (!reminder.completed &&
                    (lists.empty() || std::find(lists.begin(), lists.end(), reminder.calendar) != lists.end()))
                    found.push_back(reminder);
        }
        done(std::move(found));
    });
}

std::optional<EventKit::CalendarEvent> ScriptedEventStore::event(const std::string& identifier) {
    std::lock_guard lock(mutex_);
    for (const auto& event : saved_)
        if (event.eventIdentifier == identifier) return event;
    return std::nullopt;
}

std::optional<EventKit::CalendarReminder> ScriptedEventStore::reminder(const std::string& identifier) {
    std::lock_guard lock(mutex_);
    for (const auto& reminder : savedReminders_)
        if (reminder.calendarItemIdentifier == identifier) return reminder;
    return std::nullopt;
}

bool ScriptedEventStore::removeEvent(const std::string& identifier) {
    std::lock_guard lock(mutex_);
    if (removalsFail_) return false;
    std::erase_if(saved_, [&](const auto& event) { return event.eventIdentifier == identifier; });
    return true;
}

bool ScriptedEventStore::removeReminder(const std::string& identifier) {
    std::lock_guard lock(mutex_);
    if (removalsFail_) return false;
    std::erase_if(savedReminders_, [&](const auto& reminder) { return reminder.calendarItemIdentifier == identifier; });
    return true;
}

}  // namespace velmoran::platform
