/*
 * Builds the tool box for on-device runs, backed by new device calendar, place, contacts and
 * reminders objects.
 */
#include "VelmoranKit/Engine/DeviceTools.hpp"

#include <memory>

#include "VelmoranKit/Engine/AddressBook.hpp"
#include "VelmoranKit/Engine/EventKitCalendar.hpp"
#include "VelmoranKit/Engine/EventKitReminders.hpp"
#include "VelmoranKit/Find/CoreLocationPlace.hpp"

namespace velmoran {

ToolBox deviceToolBox() {
    // One calendar object fills two slots, so both share the one object and its kept store.
    auto calendar = std::make_shared<EventKitCalendar>();
    return ToolBox(calendar, std::make_shared<CoreLocationPlace>(), std::make_shared<AddressBook>(),
                   std::make_shared<EventKitReminders>(), calendar, nullptr, nullptr, {}, {});
}

}  // namespace velmoran
