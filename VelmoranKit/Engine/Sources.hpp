#pragma once
// The tool interfaces of a run's tool box: what the device stores, the
// connected services and the cloud wrappers offer a run. Every operation that
// reaches a store blocks, may throw (AccessNeeded when the store may not be
// read) and stops with platform::Cancelled once `token` is stopped. Every
// source must be safe to call from concurrent runs.
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/Date.hpp"
#include "VelmoranKit/Engine/CalendarEvent.hpp"
#include "VelmoranKit/Engine/ContactCard.hpp"
#include "VelmoranKit/Engine/DateInterval.hpp"
#include "VelmoranKit/Engine/DueDate.hpp"
#include "VelmoranKit/Find/MapRecords.hpp"
#include "VelmoranKit/Find/Place.hpp"
#include "VelmoranKit/Find/SavedPlace.hpp"

namespace velmoran {

struct Forecast;
struct Patience;
struct Way;
enum class Travel;

// The apps that stand for a calendar.
inline bool isCalendarApp(std::string_view app) {
    return app == "calendar" || app == "google-calendar" || app == "outlook-calendar";
}

class CalendarSource {
public:
    virtual ~CalendarSource() = default;
    // The busy intervals of the user's calendars in a window.
    virtual std::vector<DateInterval> busy(platform::Date from, platform::Date to, std::stop_token token) = 0;
};

class EventsSource {
public:
    virtual ~EventsSource() = default;
    virtual std::vector<CalendarEvent> events(platform::Date from, platform::Date to, std::stop_token token) = 0;
};

// Events with their meeting links filled in when asked.
class LinkedEventsSource : public EventsSource {
public:
    using EventsSource::events;
    virtual std::vector<CalendarEvent> events(platform::Date from, platform::Date to, bool links,
                                              std::stop_token token) = 0;
};

class ContactsSource {
public:
    virtual ~ContactsSource() = default;
    // The cards the name finds, each marked isExact when it matched exactly.
    virtual std::vector<ContactCard> find(const std::string& name, std::stop_token token) = 0;
    // Whether the user shared only some contacts.
    virtual bool isLimited() const { return false; }
};

class RemindersSource {
public:
    virtual ~RemindersSource() = default;
    virtual std::vector<ReminderItem> open(std::stop_token token) = 0;
};

class PlaceSource {
public:
    virtual ~PlaceSource() = default;
    // Where the device is, as one line of text.
    virtual std::string currentPlace(std::stop_token token) = 0;
    // By default a place named by currentPlace(), with nothing else known.
    virtual Place here(std::stop_token token) {
        Place place(currentPlace(token), "");
        place.origin = Place::Origin::here;
        return place;
    }
    virtual std::optional<Coordinate> lastKnown() const { return std::nullopt; }
};

class SavedPlaces {
public:
    virtual ~SavedPlaces() = default;
    // Every saved place, in stored order; never fails.
    virtual std::vector<SavedPlace> all() const = 0;
};

class MapSearch {
public:
    virtual ~MapSearch() = default;
    virtual std::vector<Place> search(const MapQuery& query, std::stop_token token) = 0;
    virtual std::vector<Place> complete(const MapQuery&, std::stop_token) { return {}; }
    // The place's address in its own country's language; never fails.
    virtual std::optional<std::string> local(const Place&, std::stop_token) { return std::nullopt; }
};

// The weather at a point; `country` is the place's two-letter code when known.
// The whole look-up ends by the patience's deadline.
class WeatherSource {
public:
    virtual ~WeatherSource() = default;
    virtual Forecast forecast(const Coordinate& at, const std::optional<std::string>& country,
                              const Patience& patience, std::stop_token token) = 0;
};

// How long the trip from one point to another takes by a way of travelling.
class WaySource {
public:
    virtual ~WaySource() = default;
    virtual Way way(const Coordinate& from, const Coordinate& to, Travel travel, std::stop_token token) = 0;
};

// The euro reference rates at a moment; `stale` when kept rates stand in for
// a fetch that failed.
class RateSource {
public:
    struct Answer;  // the rates and whether they are stale, beside EuroRates
    virtual ~RateSource() = default;
    virtual Answer rates(platform::Date now, std::stop_token token) = 0;
};

}  // namespace velmoran
