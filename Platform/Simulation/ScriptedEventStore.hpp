#pragma once
// An event store held in memory, for tests: settable statuses and request
// answers per kind of entity, events and reminders, injected failures, and
// answers that come on a task of the store's own after a delay on the
// injectable clock (or never).
#include <chrono>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "Platform/Device/EventStore.hpp"
#include "Platform/Runtime/Clock.hpp"
#include "Platform/Runtime/TaskGroup.hpp"

namespace velmoran::platform {

class ScriptedEventStore : public EventStore {
public:
    explicit ScriptedEventStore(std::shared_ptr<Clock> clock = Clock::system());
    ~ScriptedEventStore() override;

    // Both kinds start "not determined"; a request answered yes turns the
    // kind's status to full access, as the system would.
    void setStatus(EventKit::EntityType type, EventKit::AuthorizationStatus status);
    void setRequestAnswer(EventKit::EntityType type, bool granted);
    // The next requests fail with this error (nothing: they answer again).
    void setRequestFailure(std::exception_ptr error);
    void setEvents(std::vector<EventKit::Event> events);
    // Nothing: the fetch answers "no answer".
    void setReminders(std::optional<std::vector<EventKit::Reminder>> reminders);
    // How long every answer takes; nothing: answers never come.
    void setDelay(std::optional<Clock::Duration> delay);

    // How many times the events or the reminders were read.
    int reads() const;

    EventKit::AuthorizationStatus authorizationStatus(EventKit::EntityType type) const override;
    void requestFullAccess(EventKit::EntityType type,
                           std::function<void(bool granted, std::exception_ptr error)> done) override;
    std::vector<EventKit::Event> events(Date from, Date to) override;
    void fetchIncompleteReminders(std::function<void(std::optional<std::vector<EventKit::Reminder>>)> done) override;

private:
    // Runs `answer` on a task of the store after the delay; a store that goes
    // first cancels it.
    void later(std::function<void(bool cancelled)> answer);

    std::shared_ptr<Clock> clock_;
    mutable std::mutex mutex_;
    std::map<EventKit::EntityType, EventKit::AuthorizationStatus> statuses_;
    std::map<EventKit::EntityType, bool> answers_;
    std::exception_ptr requestFailure_;
    std::vector<EventKit::Event> events_;
    std::optional<std::vector<EventKit::Reminder>> reminders_ = std::vector<EventKit::Reminder>{};
    std::optional<Clock::Duration> delay_ = Clock::Duration::zero();
    int reads_ = 0;
    TaskGroup tasks_;
};

}  // namespace velmoran::platform
