#pragma once
// The run's tools: the device and service sources a run may read, the action
// performers and find sources it may use, and the user's map service; and the
// two questions a run stops with when a tool is missing (a place the user must
// name, an app or permission the run lacks).
//
// The sources are held by pointer to their interfaces, which their own areas
// define; a run only reads the slots that its job needs. A tool box with every
// slot empty is what the helper's runs get: they gather nothing from the
// device or from connected services.
#include <exception>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "VelmoranKit/Engine/AccessNeeded.hpp"
#include "VelmoranKit/Find/MapLinks.hpp"

namespace velmoran {

class KeyboardSettings;

class CalendarSource;
class PlaceSource;
class ContactsSource;
class RemindersSource;
class EventsSource;
class SavedPlaces;
class MapSearch;
class ActionPerformer;
class FindSource;
class MusicSource;
class CloudLookup;
class EventHome;
class Connections;

struct ToolBox {
    std::shared_ptr<CalendarSource> calendar;
    std::shared_ptr<PlaceSource> place;
    std::shared_ptr<ContactsSource> contacts;
    std::shared_ptr<RemindersSource> reminders;
    std::shared_ptr<EventsSource> events;
    std::shared_ptr<SavedPlaces> saved;
    std::shared_ptr<MapSearch> maps;
    std::vector<std::shared_ptr<ActionPerformer>> actions;
    std::vector<std::shared_ptr<FindSource>> finders;
    // Asked each time a link is made, so a change of the setting during a run
    // is seen. Callable from any thread.
    std::function<MapLinks()> mapLinks = [] { return MapLinks::apple; };
    std::shared_ptr<MusicSource> music;
    std::shared_ptr<CloudLookup> cloud;

    // Every source absent, no actions, no finders: the helper's tool box.
    ToolBox() = default;
    // Music and cloud look-ups start absent; the map service is Apple Maps.
    // Without an events source, a calendar source that also reads events
    // fills the events slot.
    ToolBox(std::shared_ptr<CalendarSource> calendar, std::shared_ptr<PlaceSource> place,
            std::shared_ptr<ContactsSource> contacts, std::shared_ptr<RemindersSource> reminders,
            std::shared_ptr<EventsSource> events, std::shared_ptr<SavedPlaces> saved,
            std::shared_ptr<MapSearch> maps, std::vector<std::shared_ptr<ActionPerformer>> actions,
            std::vector<std::shared_ptr<FindSource>> finders);

    // The map service as the tool box says now.
    MapLinks links() const { return mapLinks(); }
    // From now on (in this box and copies made later) the map service is `links`.
    void setLinks(MapLinks links);

    // A copy for a run without the apps in `apps`. Only a calendar merged over
    // the user's connected accounts can leave an account's calendars out; no
    // other source depends on the set, so with any other calendar (or an empty
    // set) the copy is this tool box unchanged.
    ToolBox skipping(const std::set<std::string>& apps) const;

    // A copy that also reaches the user's connected accounts: the hub's
    // performers and finders, Google Calendar as an event home when Google
    // writes are on, and, when an account calendar is available, one
    // calendar merging this box's own (when it reads events) with them.
    ToolBox withAccounts(const std::shared_ptr<Connections>& hub) const;

    // A copy whose event actions also write to `home`, after their own homes;
    // every action keeps its place.
    ToolBox addingEventHome(std::shared_ptr<EventHome> home) const;

    // A copy with the public-data finders appended after its own: the web
    // search, conversions, the weather, travel times and the encyclopedia.
    // The helper never builds it: its runs send nothing to public services.
    ToolBox withPublicData() const;
    // The phone's tool box: map links read from `settings` at each call, the
    // device's reminder and calendar-event actions in place of any others,
    // the saved places, the map search and the music library, then the
    // public data.
    ToolBox withPhone(const KeyboardSettings& settings) const;

    // Whether every source is absent and both lists are empty.
    bool isEmpty() const;
};

}  // namespace velmoran
