/*
 * Builds and copies the run's tool box. The constructor stores each source and, without an events
 * source, takes the calendar when it also reads events. setLinks pins the map service,
 * addingEventHome returns a copy whose event actions write to one more home, and isEmpty checks
 * the slots.
 */
#include "VelmoranKit/Engine/Tools.hpp"

#include "VelmoranKit/Doing/EventAction.hpp"
#include "VelmoranKit/Engine/Sources.hpp"

namespace velmoran {

ToolBox::ToolBox(std::shared_ptr<CalendarSource> calendar, std::shared_ptr<PlaceSource> place,
                 std::shared_ptr<ContactsSource> contacts, std::shared_ptr<RemindersSource> reminders,
                 std::shared_ptr<EventsSource> events, std::shared_ptr<SavedPlaces> saved,
                 std::shared_ptr<MapSearch> maps, std::vector<std::shared_ptr<ActionPerformer>> actions,
                 std::vector<std::shared_ptr<FindSource>> finders)
    : calendar(std::move(calendar)),
      place(std::move(place)),
      contacts(std::move(contacts)),
      reminders(std::move(reminders)),
      events(std::move(events)),
      saved(std::move(saved)),
      maps(std::move(maps)),
      actions(std::move(actions)),
      finders(std::move(finders)) {
    // dynamic_pointer_cast gives null when the calendar is not an EventsSource, so the events slot
    // then stays empty.
    if (!this->events) this->events = std::dynamic_pointer_cast<EventsSource>(this->calendar);
}

void ToolBox::setLinks(MapLinks links) {
    // The lambda holds its own copy of `links`, replacing whatever callable was there; copies of
    // the box made afterwards carry the same fixed value.
    mapLinks = [links] { return links; };
}

ToolBox ToolBox::addingEventHome(std::shared_ptr<EventHome> home) const {
    ToolBox copy = *this;
    for (auto& action : copy.actions)
        if (const auto event = std::dynamic_pointer_cast<EventAction>(action)) action = event->adding(home);
    return copy;
}

bool ToolBox::isEmpty() const {
    return !calendar && !place && !contacts && !reminders && !events && !saved && !maps && actions.empty() &&
           finders.empty() && !music && !cloud;
}

}  // namespace velmoran
