#pragma once
// The device's open reminders as the run's reminders source: every list's
// incomplete reminders, titled ones only, soonest due first and undated last.
#include <stop_token>
#include <vector>

#include "VelmoranKit/Engine/Sources.hpp"

namespace velmoran {

class EventKitReminders : public RemindersSource {
public:
    // The system gives full access to reminders.
    static bool systemAuthorized();
    // The system allows reminders; or, while it has not decided, the user
    // granted them inside the product.
    static bool authorized();

    // Asks the system for full access; notes the grant when it is given.
    // Never throws: a failed request is a no. Waits until the store answers
    // or `token` is stopped (then Cancelled).
    bool requestAccess(std::stop_token token = {});
    // Throws AccessNeeded("reminders") without access; waits for the store's
    // answer until `token` is stopped (then Cancelled).
    std::vector<ReminderItem> open(std::stop_token token) override;
};

}  // namespace velmoran
