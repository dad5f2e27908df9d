// The phone's tool box: the device's calendars, reminders, saved places,
// map search and music, and the public data finders (web search,
// conversions, weather, travel times, encyclopedia), put together here.
#include <memory>

#include "Platform/Foundation/Calendar.hpp"
#include "Platform/Foundation/Locale.hpp"
#include "VelmoranKit/Doing/EventAction.hpp"
#include "VelmoranKit/Doing/ReminderAction.hpp"
#include "VelmoranKit/Engine/PhoneCalendars.hpp"
#include "VelmoranKit/Engine/RunRequest.hpp"
#include "VelmoranKit/Engine/Tools.hpp"
#include "VelmoranKit/Find/AppleMaps.hpp"
#include "VelmoranKit/Find/AppleWays.hpp"
#include "VelmoranKit/Find/ConvertFinder.hpp"
#include "VelmoranKit/Find/Forecast.hpp"
#include "VelmoranKit/Find/GoogleSearch.hpp"
#include "VelmoranKit/Find/MusicFinder.hpp"
#include "VelmoranKit/Find/PhoneMusic.hpp"
#include "VelmoranKit/Find/PlaceStore.hpp"
#include "VelmoranKit/Find/RouteFinder.hpp"
#include "VelmoranKit/Find/WeatherFinder.hpp"
#include "VelmoranKit/Find/WikipediaFinder.hpp"
#include "VelmoranKit/Skills/KeyboardSettings.hpp"

namespace velmoran {

// Appends five finders after any already in the box. The weather and route finders get this box's
// place, saved and maps values as they are at the time of the call, so those must be set first.
ToolBox ToolBox::withPublicData() const {
    ToolBox box = *this;
    box.finders.push_back(std::make_shared<GoogleSearch>());
    // The conversion finder uses the current calendar's locale, together with a calendar from
    // RunRequest::newCalendar.
    box.finders.push_back(std::make_shared<ConvertFinder>(std::make_shared<ECBRates>(),
                                                          platform::Locale{platform::Calendar::current().locale},
                                                          RunRequest::newCalendar()));
    box.finders.push_back(std::make_shared<WeatherFinder>(place, saved, maps, std::make_shared<SkyWeather>()));
    box.finders.push_back(std::make_shared<RouteFinder>(place, saved, maps, std::make_shared<AppleWays>()));
    box.finders.push_back(std::make_shared<WikipediaFinder>());
    return box;
}

// Assigning actions replaces any earlier ones, while finders keep what the box already had.
ToolBox ToolBox::withPhone(const KeyboardSettings& settings) const {
    ToolBox box = *this;
    // Captures settings by value and asks for mapLinks on each call, not once.
    box.mapLinks = [settings] { return settings.mapLinks(); };
    box.actions = {std::make_shared<ReminderAction>(std::make_shared<PhoneReminders>()),
                   std::make_shared<EventAction>(std::vector<std::shared_ptr<EventHome>>{std::make_shared<PhoneCalendars>()})};
    // saved and maps are set here, before withPublicData, because the weather and route finders it
    // adds read them.
    box.saved = PlaceStore::shared();
    box.maps = std::make_shared<AppleMaps>();
    // The same PhoneMusic object serves as box.music and feeds the MusicFinder.
    auto music = std::make_shared<PhoneMusic>();
    box.music = music;
    box.finders.push_back(std::make_shared<MusicFinder>(music));
    return box.withPublicData();
}

}  // namespace velmoran
