#include "Platform/Device/EventStore.hpp"

#include <mutex>
#include <utility>

namespace velmoran::platform {

namespace {

std::mutex& currentMutex() {
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<EventStore>& currentStore() {
    static std::shared_ptr<EventStore> store = std::make_shared<MachineEventStore>();
    return store;
}

}  // namespace

std::shared_ptr<EventStore> EventStore::open() {
    std::lock_guard lock(currentMutex());
    return currentStore();
}

void EventStore::setCurrent(std::shared_ptr<EventStore> store) {
    if (!store) store = std::make_shared<MachineEventStore>();
    std::shared_ptr<EventStore> previous;
    {
        std::lock_guard lock(currentMutex());
        previous = std::exchange(currentStore(), std::move(store));
    }
}

EventKit::AuthorizationStatus MachineEventStore::authorizationStatus(EventKit::EntityType) const {
    return EventKit::AuthorizationStatus::restricted;
}

// Nothing here could ask the user, so the answer is known at once; it is
// still a callback, as callers of a real store must expect.
void MachineEventStore::requestFullAccess(EventKit::EntityType,
                                          std::function<void(bool granted, std::exception_ptr error)> done) {
    done(false, nullptr);
}

std::vector<EventKit::Event> MachineEventStore::events(Date, Date) { return {}; }

void MachineEventStore::fetchIncompleteReminders(
    std::function<void(std::optional<std::vector<EventKit::Reminder>>)> done) {
    done(std::vector<EventKit::Reminder>{});
}

}  // namespace velmoran::platform
