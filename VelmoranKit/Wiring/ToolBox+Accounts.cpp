// The tool box reaching the user's connected accounts, and taking some of
// their calendars back out for a run.
#include "VelmoranKit/Apps/Connections.hpp"
#include "VelmoranKit/Apps/GoogleCalendars.hpp"
#include "VelmoranKit/Apps/GoogleEventHome.hpp"
#include "VelmoranKit/Apps/MergedCalendar.hpp"
#include "VelmoranKit/Apps/PhoneEventKeys.hpp"
#include "VelmoranKit/Doing/ActionPerformer.hpp"
#include "VelmoranKit/Engine/Sources.hpp"
#include "VelmoranKit/Engine/Tools.hpp"
#include "VelmoranKit/Find/FindSource.hpp"

namespace velmoran {

ToolBox ToolBox::withAccounts(const std::shared_ptr<Connections>& hub) const {
    ToolBox box = *this;
    if (!hub) return box;
    for (auto& performer : hub->performers()) box.actions.push_back(std::move(performer));
    // The mail finders read a sender among the phone's contacts too.
    for (auto& finder : hub->finders(contacts)) box.finders.push_back(std::move(finder));
    for (auto& finder : hub->meetingFinders()) box.finders.push_back(std::move(finder));
    const std::string google(Connections::calendarApp);
    const bool googleCalendar = hub->isAvailable(google);
    if (hub->config().googleWrites && googleCalendar) box = box.addingEventHome(std::make_shared<GoogleEventHome>(hub));
    if (!googleCalendar && !hub->isAvailable(std::string(Connections::outlookApp))) return box;
    // The phone's part is this box's calendar only when it reads events too.
    std::shared_ptr<CalendarSource> phone = std::dynamic_pointer_cast<EventsSource>(calendar) ? calendar : nullptr;
    auto merged = std::make_shared<MergedCalendar>(std::move(phone), std::make_shared<EventKitKeys>(),
                                                   accountCalendars(hub));
    box.calendar = merged;
    box.events = merged;
    return box;
}

ToolBox ToolBox::skipping(const std::set<std::string>& apps) const {
    if (apps.empty()) return *this;
    const auto merged = std::dynamic_pointer_cast<MergedCalendar>(calendar);
    if (!merged) return *this;
    ToolBox box = *this;
    auto without = merged->without(apps);
    box.calendar = without;
    box.events = without;
    return box;
}

}  // namespace velmoran
