#include "Platform/Simulation/ScriptedEventStore.hpp"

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

}  // namespace velmoran::platform
