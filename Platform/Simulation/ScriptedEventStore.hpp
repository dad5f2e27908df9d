#pragma once
// An event store held in memory, for tests: settable statuses and request
// answers per kind of entity, events and reminders, injected failures, and
// answers that come on a task of the store's own after a delay on the
// injectable clock (or never).
#include <chrono>
#include <exception>
#include <filesystem>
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

    // The write side: calendars of each kind with the default's id, items
    // saved so far, and switches that make the store fail.
    void setCalendars(EventKit::EntityType type, std::vector<EventKit::CalendarInfo> calendars,
                      std::optional<std::string> defaultId = std::nullopt);
    void setSavesFail(bool fail);
    void setRemovalsFail(bool fail);
    // Events are saved but their identifier cannot be read back.
    void setSavesWithoutIdentifier(bool without);
    // Saved items live in this file from now on, under a file lock, so that
    // stores of two processes over one file share them.
    void shareFile(std::filesystem::path file);
    std::vector<EventKit::CalendarEvent> savedEvents() const;
    std::vector<EventKit::CalendarReminder> savedReminders() const;

    EventKit::AuthorizationStatus authorizationStatus(EventKit::EntityType type) const override;
    void requestFullAccess(EventKit::EntityType type,
                           std::function<void(bool granted, std::exception_ptr error)> done) override;
    std::vector<EventKit::Event> events(Date from, Date to) override;
    void fetchIncompleteReminders(std::function<void(std::optional<std::vector<EventKit::Reminder>>)> done) override;

    std::vector<EventKit::CalendarInfo> calendars(EventKit::EntityType type) override;
    std::optional<std::string> defaultCalendar(EventKit::EntityType type) override;
    std::optional<EventKit::CalendarInfo> calendar(const std::string& identifier) override;
    std::optional<EventKit::CalendarEvent> saveEvent(const EventKit::CalendarEvent& event) override;
    std::optional<EventKit::CalendarReminder> saveReminder(const EventKit::CalendarReminder& reminder) override;
    std::vector<EventKit::CalendarEvent> events(Date from, Date to, const std::vector<std::string>& calendars) override;
    void fetchIncompleteReminders(
        const std::vector<std::string>& lists,
        std::function<void(std::optional<std::vector<EventKit::CalendarReminder>>)> done) override;
    std::optional<EventKit::CalendarEvent> event(const std::string& identifier) override;
    std::optional<EventKit::CalendarReminder> reminder(const std::string& identifier) override;
    bool removeEvent(const std::string& identifier) override;
    bool removeReminder(const std::string& identifier) override;
    // Every saved event replaced by these, saved as saveEvent() saves them,
    // in one change of the shared file: a script's whole calendar at once.
    void replaceEvents(const std::vector<EventKit::CalendarEvent>& events);

private:
    // Runs `change` on the saved items under the store's lock, and with a
    // shared file, under its lock too, between reading and writing it.
    template <typename Change>
    auto withItems(Change&& change) const -> decltype(change());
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
    std::map<EventKit::EntityType, std::vector<EventKit::CalendarInfo>> calendars_;
    std::map<EventKit::EntityType, std::optional<std::string>> defaults_;
    mutable std::vector<EventKit::CalendarEvent> saved_;
    mutable std::vector<EventKit::CalendarReminder> savedReminders_;
    bool savesFail_ = false;
    bool removalsFail_ = false;
    bool withoutIdentifier_ = false;
    mutable int made_ = 0;
    std::filesystem::path file_;
    TaskGroup tasks_;
};

}  // namespace velmoran::platform
