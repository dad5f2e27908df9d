/*
 * Reads the device's incomplete reminders from the platform event store, and checks or requests
 * access to them. The store answers through callbacks, so each call shares an Answer with its
 * callback. The callback gives the single result, and the caller blocks in take until that result
 * arrives or the stop token fires. open checks access, turns each store reminder into an item with
 * itemOf, drops untitled items and orders the rest by due time. requestAccess notes a granted
 * request in Grants, which authorized reads while the system is undecided.
 */
#include "VelmoranKit/Engine/EventKitReminders.hpp"

#include <algorithm>
#include <condition_variable>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>

#include "Platform/Device/EventStore.hpp"
#include "Platform/Runtime/Cancelled.hpp"
#include "VelmoranKit/Apps/AppCatalog.hpp"
#include "VelmoranKit/Apps/Grants.hpp"
#include "VelmoranKit/Engine/DeviceParts.hpp"
#include "VelmoranKit/Engine/AccessNeeded.hpp"

namespace velmoran {

namespace {

namespace EventKit = platform::EventKit;

// One answer handed over from the store's thread, waited for on the caller's.
template <class T>
struct Answer {
    std::mutex mutex;
    std::condition_variable_any arrived;
    std::optional<T> value;

    // Only the first answer is kept and any later one is dropped. Waiters are woken after the lock
    // is released.
    void give(T answer) {
        {
            std::lock_guard lock(mutex);
            if (value) return;
            value = std::move(answer);
        }
        arrived.notify_all();
    }

    T take(std::stop_token token) {
        std::unique_lock lock(mutex);
        // Returns once a value is present or the token is stopped. A stop that comes before any
        // value leaves the optional empty, and that becomes Cancelled.
        arrived.wait(lock, token, [&] { return value.has_value(); });
        if (!value) throw platform::Cancelled{};
        return std::move(*value);
    }
};

ReminderItem itemOf(const EventKit::Reminder& reminder) {
    ReminderItem item;
    item.title = reminder.title.value_or("");
    if (reminder.due) {
        item.due = DueDate::date(datePartsOf(*reminder.due));
        item.dueHasTime = reminder.due->hour.has_value();
    }
    item.list = reminder.listTitle.value_or("");
    return item;
}

}  // namespace

bool EventKitReminders::systemAuthorized() {
    return platform::EventStore::open()->authorizationStatus(EventKit::EntityType::reminder) ==
           EventKit::AuthorizationStatus::fullAccess;
}

bool EventKitReminders::authorized() {
    if (AppCatalog::systemAllows("reminders")) return true;
    return AppCatalog::systemUndecided("reminders") && Grants::contains("reminders");
}

bool EventKitReminders::requestAccess(std::stop_token token) {
    // Held by shared pointer so the callback still reaches a live Answer even if take has already
    // thrown Cancelled and this function has returned.
    auto answer = std::make_shared<Answer<bool>>();
    platform::EventStore::open()->requestFullAccess(
        EventKit::EntityType::reminder,
        [answer](bool granted, std::exception_ptr error) { answer->give(granted && !error); });
    const bool granted = answer->take(token);
    if (granted) Grants::note("reminders");
    return granted;
}

std::vector<ReminderItem> EventKitReminders::open(std::stop_token token) {
    if (!authorized()) throw AccessNeeded("reminders");
    platform::checkCancelled(token);
    using Items = std::vector<ReminderItem>;
    auto answer = std::make_shared<Answer<Items>>();
    platform::EventStore::open()->fetchIncompleteReminders(
        [answer](std::optional<std::vector<EventKit::Reminder>> reminders) {
            Items items;
            // If the store gives no list, the result is an empty list rather than an error.
            if (reminders) {
                items.reserve(reminders->size());
                for (const auto& reminder : *reminders) items.push_back(itemOf(reminder));
            }
            answer->give(std::move(items));
        });
    Items items = answer->take(token);
    std::erase_if(items, [](const ReminderItem& item) { return item.title.empty(); });
    // Undated items compare as infinitely late, so they come last. stable_sort keeps the store's
    // order among equal times, such as two undated items or two items due at the same second.
    std::stable_sort(items.begin(), items.end(), [](const ReminderItem& a, const ReminderItem& b) {
        constexpr double never = std::numeric_limits<double>::infinity();
        const double x = a.due ? a.due->secondsSince2001 : never;
        const double y = b.due ? b.due->secondsSince2001 : never;
        return x < y;
    });
    return items;
}

}  // namespace velmoran
