// The weather and travel-time finders: their sentences, and their look-ups
// over scripted places, maps, forecasts and the device's map service.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <limits>
#include <unicode/locid.h>

#include "Platform/Runtime/Cancelled.hpp"
#include "Platform/Runtime/MainQueue.hpp"
#include "Platform/Simulation/ScriptedMapService.hpp"
#include "VelmoranKit/Doing/AskedDraft.hpp"
#include "VelmoranKit/Engine/EngineError.hpp"
#include "VelmoranKit/Engine/Tools.hpp"
#include "VelmoranKit/Find/AppleWays.hpp"
#include "VelmoranKit/Find/RouteFinder.hpp"
#include "VelmoranKit/Find/WeatherFinder.hpp"
#include "tests/support/InLocale.hpp"
#include "tests/support/ToolDoubles.hpp"
#include "tests/support/Waiting.hpp"

namespace velmoran {
namespace {

using Kind = FoundItem::Form::Kind;
using testing::InLocale;


const platform::Date tuesday = platform::Date::fromUnix(1797325200);  // 2026-12-15 09:00 UTC
const platform::Calendar utc{"gregorian", "UTC", "en_US"};

// Builds a forecast day dated a whole number of 86400-second days after tuesday, so day(1) is
// tomorrow and day(3) falls three days later; rain is an optional chance between 0 and 1.
Forecast::Day day(int after, double high, double low, std::string condition, std::optional<double> rain = {}) {
    return Forecast::Day{tuesday.adding(after * 86400.0), high, low, std::move(condition), rain};
}

// Seven days starting with tuesday at index 0, so index 4 and 5 are Saturday and Sunday for the
// weekend rows, index 2 is the sunny Thursday the weekly sentence checks, and index 1 carries the
// 0.8 chance that reads as 80%.
Forecast week() {
    Forecast forecast;
    forecast.now = Forecast::Now{21.2, "Mostly Cloudy"};
    forecast.days = {day(0, 25, 16, "Mostly Cloudy"), day(1, 14.4, 8.6, "Light Rain", 0.8),
                     day(2, 10, 2, "Sunny"),          day(3, 11, 3, "Sunny"),
                     day(4, 12, 4, "Cloudy"),         day(5, 13, 5, "Sunny", 0.1),
                     day(6, 14, 6, "Rain", 0.6)};
    return forecast;
}

// The en_GB locale makes every temperature read in Celsius; the Korean rows keep each condition
// exactly as the forecast spells it, while the English rows lower it.
TEST(WeatherSentences, everySpanInBothLanguages) {
    InLocale locale("en_GB");
    const auto forecast = week();
    struct Row {
        WeatherWhen when;
        bool korean;
        std::string expected;
    };
    // An empty when means now followed by today; highs and lows are rounded, so 14.4 and 8.6 read
    // as 14°C and 9°C, and day 3 reads as a weekday with its date instead of a relative word.
    const Row rows[] = {
        {{}, false, "Paris: 21°C and mostly cloudy now. Today: mostly cloudy, high 25°C, low 16°C."},
        {{}, true, "Paris: 지금 21°C, Mostly Cloudy. 오늘 Mostly Cloudy, 최고 25°C, 최저 16°C."},
        {{WeatherWhen::Span::today}, false, "Today in Paris: Mostly cloudy, high 25°C, low 16°C."},
        {WeatherWhen::day(1), false, "Tomorrow in Paris: Light rain, high 14°C, low 9°C, 80% chance of rain."},
        {WeatherWhen::day(1), true, "내일 Paris: Light Rain, 최고 14°C, 최저 9°C, 강수 확률 80%."},
        {WeatherWhen::day(3), false, "Friday (Dec 18) in Paris: Sunny, high 11°C, low 3°C."},
        {{WeatherWhen::Span::tonight}, false, "Tonight in Paris: Mostly cloudy, around 16°C."},
        {{WeatherWhen::Span::tonight}, true, "오늘 밤 Paris: Mostly Cloudy, 16°C."},
        {{WeatherWhen::Span::weekend}, false, "This weekend in Paris: Sat cloudy, 12°C/4°C; Sun sunny, 13°C/5°C."},
        {{WeatherWhen::Span::weekend}, true, "이번 주말 Paris: 토요일 Cloudy, 12°C/4°C; 일요일 Sunny, 13°C/5°C."},
    };
    // The reference time and the UTC calendar passed in decide which day is today and how weekdays
    // are named, so the sentences do not depend on the machine's clock or zone.
    for (const auto& row : rows)
        EXPECT_EQ(WeatherFinder::say(forecast, row.when, "Paris", row.korean, tuesday, utc), row.expected);

    // The week span puts a heading line and then one line per day, starting with Tuesday, and ends
    // without a full stop.
    const auto weekly = WeatherFinder::say(forecast, {WeatherWhen::Span::week}, "Seoul", false, tuesday, utc);
    EXPECT_EQ(weekly.substr(0, 21), "This week in Seoul:\nT");
    EXPECT_NE(weekly.find("\nThu: sunny, 10°C/2°C\n"), std::string::npos);
    EXPECT_NE(weekly.back(), '.');
    // With no place name the sentence loses its leading "Paris: " and keeps the rest unchanged.
    EXPECT_EQ(WeatherFinder::say(forecast, {}, std::nullopt, false, tuesday, utc),
              "21°C and mostly cloudy now. Today: mostly cloudy, high 25°C, low 16°C.");

    // The national service has no conditions now: now reads as today.
    Forecast national = forecast;
    // Dropping the current reading makes the default span produce exactly the today sentence.
    national.now.reset();
    EXPECT_EQ(WeatherFinder::say(national, {}, "Boston", false, tuesday, utc),
              WeatherFinder::say(national, {WeatherWhen::Span::today}, "Boston", false, tuesday, utc));
    // Days the forecast lacks say nothing.
    Forecast short3 = forecast;
    // Three days cover Tuesday to Thursday only, so day 5 and the weekend (days 4 and 5) both come
    // back as an empty string.
    short3.days.resize(3);
    EXPECT_EQ(WeatherFinder::say(short3, WeatherWhen::day(5), "Paris", false, tuesday, utc), "");
    EXPECT_EQ(WeatherFinder::say(short3, {WeatherWhen::Span::weekend}, "Paris", false, tuesday, utc), "");
}

// Chances are shown in whole tens: 0.2 and 0.24 read 20%, 0.25 reads 30%, 0.15 gives no phrase,
// and a missing chance gives none.
TEST(WeatherSentences, partsAndUnits) {
    for (const auto& [chance, said] : std::vector<std::pair<double, std::optional<std::string>>>{
             {0.15, std::nullopt}, {0.2, "20% chance of rain"}, {0.24, "20% chance of rain"}, {0.25, "30% chance of rain"}})
        EXPECT_EQ(WeatherFinder::rain(chance, false), said) << chance;
    EXPECT_EQ(WeatherFinder::rain(0.4, true), "강수 확률 40%");
    EXPECT_EQ(WeatherFinder::rain(std::nullopt, false), std::nullopt);

    // Phrases whose words are all capital-then-lowercase are lowered; a phrase holding a lowercase
    // word or an all-capital word stays as given, as does empty text.
    for (const auto& [text, lowered] : std::vector<std::pair<std::string, std::string>>{
             {"Mostly Cloudy", "mostly cloudy"}, {"Sunny", "sunny"}, {"Chance of Rain", "Chance of Rain"},
             {"UV Alert", "UV Alert"}, {"light rain", "light rain"}, {"", ""}})
        EXPECT_EQ(WeatherFinder::lowercasedFirst(text, false), lowered);
    // With the Korean flag the condition is never lowered.
    EXPECT_EQ(WeatherFinder::lowercasedFirst("Sunny", true), "Sunny");

    {
        // The en_US locale picks Fahrenheit whatever the language flag: 21.7°C is 71.06°F, shown
        // as 71°F.
        InLocale locale("en_US");
        EXPECT_EQ(WeatherFinder::degrees(21.7, false), "71°F");
        EXPECT_EQ(WeatherFinder::degrees(21.7, true), "71°F");
    }
    {
        // Under ko_KR readings stay in Celsius and round to the nearest whole degree, with -2.5
        // going to -3.
        InLocale locale("ko_KR");
        EXPECT_EQ(WeatherFinder::degrees(21.7, true), "22°C");
        EXPECT_EQ(WeatherFinder::degrees(-2.5, false), "-3°C");
        // Readings that are no number are shown as unknown, never invented.
        EXPECT_EQ(WeatherFinder::degrees(std::numeric_limits<double>::quiet_NaN(), false), "–°C");
        // A reading too large to show is treated like NaN and prints the unknown mark.
        EXPECT_EQ(WeatherFinder::degrees(1e308, false), "–°C");
    }

    // A saved place is named by the last comma-separated part of its name; a place from a map
    // search keeps its whole name.
    Place saved("Home, 12 Main St, Springfield", "");
    saved.origin = Place::Origin::saved;
    EXPECT_EQ(WeatherFinder::city(saved), "Springfield");
    Place mapped = saved;
    mapped.origin = Place::Origin::maps;
    EXPECT_EQ(WeatherFinder::city(mapped), "Home, 12 Main St, Springfield");
}

// A weather source that answers one forecast, or fails.
class FixedSky : public WeatherSource {
public:
    // Records the country it was given before throwing the stored error or returning the answer,
    // so a test can check the country even when the call fails.
    Forecast forecast(const Coordinate&, const std::optional<std::string>& country, const Patience&,
                      std::stop_token) override {
        countries.push_back(country);
        if (error) std::rethrow_exception(error);
        return answer;
    }
    Forecast answer = week();
    std::exception_ptr error;
    std::vector<std::optional<std::string>> countries;
};

// Where the device is: a whole place.
class Here : public PlaceSource {
public:
    // Answers all three questions from one fixed place: its name, the place itself, and its
    // coordinate as the last known position.
    explicit Here(Place place) : place_(std::move(place)) {}
    std::string currentPlace(std::stop_token) override { return place_.name; }
    Place here(std::stop_token) override { return place_; }
    std::optional<Coordinate> lastKnown() const override { return place_.coordinate(); }

private:
    Place place_;
};

// Its "here" origin makes the weather title the last part of the name, "Seoul".
Place seoulHere() {
    Place place("Jung-gu, Seoul", "", 37.5665, 126.978);
    place.origin = Place::Origin::here;
    return place;
}

// Fixing now and the calendar lets words such as "tomorrow" resolve against tuesday in UTC.
AskedDraft draftOf(std::string text, std::string language) {
    AskedDraft draft;
    draft.text = std::move(text);
    draft.language = std::move(language);
    draft.now = tuesday;
    draft.calendar = utc;
    return draft;
}

// Returns "(none)" when the item lacks that form, so a missing form shows up as a failed
// comparison.
std::string formOf(const FoundItem& item, Kind kind) {
    const auto* form = item.form(kind);
    return form ? form->text : "(none)";
}

// Turns each of the three refusal kinds into a comparable string and returns "no error" if the
// call finishes; any other exception escapes and fails the test.
std::string refusalOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const EngineError& error) {
        return error.text();
    } catch (const PlaceNeeded& needed) {
        return "place needed: " + needed.word;
    } catch (const AccessNeeded& needed) {
        return "access needed: " + needed.app;
    }
    return "no error";
}

TEST(WeatherFinderFind, placesFormsAndFailures) {
    InLocale locale("en_GB");
    auto sky = std::make_shared<FixedSky>();
    auto maps = std::make_shared<testing::ScriptedMaps>();
    Place paris("Paris", "Paris, France", 48.8566, 2.3522, std::nullopt, std::nullopt, "FR", Place::Origin::maps);
    maps->answer("Paris", {paris});
    WeatherFinder finder(std::make_shared<Here>(seoulHere()), std::make_shared<testing::MemorySavedPlaces>(), maps, sky);

    const AskedDraft draft = draftOf("weather in Paris tomorrow", "en");
    // reads picks out the place words and the app; a draft that is not about weather gives
    // nullopt.
    const auto ask = finder.reads(draft);
    ASSERT_TRUE(ask);
    EXPECT_EQ(ask->words, "Paris");
    EXPECT_EQ(ask->app, "weather");
    EXPECT_EQ(finder.reads(draftOf("what time is it", "en")), std::nullopt);

    // "tomorrow" selects day 1, the id is built from the place's coordinate, the place's country
    // "FR" is handed to the weather source, and the map search asks with a radius of 2000000.
    const auto items = finder.find(*ask, tuesday, {});
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].id, "weather/48.8566,2.3522");
    EXPECT_EQ(items[0].subtitle, "Weather");
    EXPECT_EQ(formOf(items[0], Kind::whole), "Tomorrow in Paris: Light rain, high 14°C, low 9°C, 80% chance of rain.");
    EXPECT_EQ(formOf(items[0], Kind::text), "Light rain, high 14°C, low 9°C, 80% chance of rain.");
    EXPECT_EQ(sky->countries.back(), "FR");
    EXPECT_EQ(maps->asked().back().query.radius, 2000000);

    // Here, by the last part of the device's place name; a whole coordinate keeps its ".0".
    FindAsk here = *finder.reads(draftOf("what's the weather", "en"));
    // With no place words the device's place is used and titled by the last part of its name.
    EXPECT_EQ(finder.find(here, tuesday, {})[0].title, "Seoul");
    // Switching the forecast's source changes the subtitle, and the integer coordinate 40, -75
    // keeps one decimal each in the id.
    sky->answer.source = Forecast::Source::nws;
    Place whole("Camp", "", 40, -75);
    whole.origin = Place::Origin::here;
    // No saved places and no map search are needed when the device's own place answers.
    WeatherFinder atWhole(std::make_shared<Here>(whole), nullptr, nullptr, sky);
    const auto national = atWhole.find(here, tuesday, {})[0];
    EXPECT_EQ(national.id, "weather/40.0,-75.0");
    EXPECT_EQ(national.subtitle, "National Weather Service");

    FindAsk far = *ask;
    far.draft = "weather in Paris on Sunday in a month";
    far.words = "Paris";
    struct Row {
        std::shared_ptr<PlaceSource> place;
        std::shared_ptr<MapSearch> maps;
        std::string words;
        std::string draft;
        std::string refusal;
    };
    // Each row removes one piece: no place source and no words needs location access, "home" with
    // no saved places needs that place, no map search cannot look places up, an unknown name is
    // reported, and Saturday is past the forecast.
    const Row rows[] = {
        {nullptr, maps, "", "what's the weather", "access needed: location"},
        {nullptr, maps, "home", "weather at home", "place needed: home"},
        {nullptr, nullptr, "Lyon", "weather in Lyon", "Velmoran can't look up places on this iPhone."},
        {nullptr, maps, "Atlantis", "weather in Atlantis", "Apple Maps has no “Atlantis”."},
        {nullptr, maps, "Paris", "weather in Paris next saturday", "There's no forecast for that day yet."},
    };
    // Cutting the forecast to three days is what makes "next saturday" (day 4) have no forecast.
    sky->answer.days.resize(3);
    for (const auto& row : rows) {
        WeatherFinder failing(row.place, nullptr, row.maps, sky);
        FindAsk asked = *ask;
        asked.words = row.words;
        asked.draft = row.draft;
        EXPECT_EQ(refusalOf([&] { failing.find(asked, tuesday, {}); }), row.refusal) << row.draft;
    }
    // The weather source's own refusal passes as it is.
    sky->error = std::make_exception_ptr(EngineError::refused("Weather isn't on in this version of Velmoran yet."));
    EXPECT_EQ(refusalOf([&] { finder.find(*ask, tuesday, {}); }), "Weather isn't on in this version of Velmoran yet.");
    sky->error = std::make_exception_ptr(NetError(NetError::offline));
    EXPECT_EQ(refusalOf([&] { finder.find(*ask, tuesday, {}); }),
              "Weather couldn't be reached. Check the connection and try again.");
}

// Minutes round to the nearest whole and never drop below one: 30 and 89 seconds read 1 min, 90
// reads 2, and 3720 reads 1 hr 2 min.
TEST(RouteSentences, durationsDistancesAndLinks) {
    struct Row {
        const char* locale;
        Way way;
        Travel travel;
        bool korean;
        std::string expected;
    };
    // Distances under 10 km keep one decimal (9400 is 9.4 km, 9999 is 10.0 km), longer ones are
    // whole (12345 is 12 km); en_US shows 1609.344 m as 1.0 mi, the Korean form stays in km, and
    // negative values read as 1 min with no distance.
    const Row rows[] = {
        {"en_GB", {30, std::nullopt, std::nullopt}, Travel::car, false, "About 1 min by car."},
        {"en_GB", {89, std::nullopt, std::nullopt}, Travel::car, false, "About 1 min by car."},
        {"en_GB", {90, 9400, std::nullopt}, Travel::foot, false, "About 2 min on foot (9.4 km)."},
        {"en_GB", {3600, 12345, std::nullopt}, Travel::car, false, "About 1 hr by car (12 km)."},
        {"en_GB", {3720, 9999, std::nullopt}, Travel::transit, false, "About 1 hr 2 min by transit (10.0 km)."},
        {"en_GB", {3720, std::nullopt, std::nullopt}, Travel::car, true, "차로 약 1시간 2분"},
        {"en_US", {600, 1609.344, std::nullopt}, Travel::car, false, "About 10 min by car (1.0 mi)."},
        {"en_US", {600, 1609.344, std::nullopt}, Travel::car, true, "차로 약 10분 (1.6 km)"},
        {"en_GB", {-5, -3, std::nullopt}, Travel::car, false, "About 1 min by car."},
    };
    // The locale is set per row because it alone decides between kilometres and miles.
    for (const auto& row : rows) {
        InLocale locale(row.locale);
        EXPECT_EQ(RouteFinder::say(row.way, std::nullopt, row.travel, row.korean, utc), row.expected);
    }
    InLocale locale("ko_KR");
    // The arrival time is formatted through the UTC calendar, giving "3:15 PM" in English and the
    // 오후 form in Korean; the ko_KR locale does not turn an English sentence Korean.
    const Way way{1500, 12000, tuesday.adding(6 * 3600.0 + 15 * 60)};  // there at 15:15
    EXPECT_EQ(RouteFinder::say(way, "Gangnam Station", Travel::car, false, utc),
              "About 25 min by car to Gangnam Station (12 km), there around 3:15 PM.");
    EXPECT_EQ(RouteFinder::say(way, std::nullopt, Travel::car, true, utc), "차로 약 25분 (12 km), 오후 3시 15분쯤 도착");
    EXPECT_EQ(RouteFinder::say(way, "강남역", Travel::transit, true, utc),
              "강남역까지 대중교통으로 약 25분 (12 km), 오후 3시 15분쯤 도착");

    // The link carries the destination with six decimals and a mode word per travel kind: driving
    // for car, walking for foot.
    EXPECT_EQ(RouteFinder::link(Coordinate(37.4979, 127.0276), std::nullopt, Travel::car),
              "https://maps.apple.com/directions?destination=37.497900,127.027600&mode=driving");
    EXPECT_TRUE(RouteFinder::link(Coordinate(37.4979, 127.0276), std::nullopt, Travel::foot)->ends_with("&mode=walking"));
}

// Each test installs the scripted map service as current; TearDown drains the main queue before
// clearing it so no queued work runs against a missing service.
class RouteFinderTest : public ::testing::Test {
protected:
    void SetUp() override { platform::MapService::setCurrent(service); }
    void TearDown() override {
        platform::MainQueue::shared().drain();
        platform::MapService::setCurrent(nullptr);
    }

    // Runs the look-up on another thread while this one serves the main queue.
    std::vector<FoundItem> served(RouteFinder& finder, const std::string& draft, std::stop_token token = {}) {
        // The draft's language is chosen by whether it contains the Korean "까지".
        const auto ask = finder.reads(draftOf(draft, draft.find("까지") != std::string::npos ? "ko" : "en"));
        EXPECT_TRUE(ask) << draft;
        if (!ask) return {};
        // find blocks until the estimate answers, so it runs on another thread while servedUntil
        // keeps this thread serving the main queue and polls the future with zero wait.
        auto result = std::async(std::launch::async, [&] {
            return finder.find(*ask, tuesday, token);
        });
        EXPECT_TRUE(testing::servedUntil(
            [&] { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
        // get rethrows any exception from find, which is how refusalOf sees the refusals.
        return result.get();
    }

    std::shared_ptr<platform::ScriptedMapService> service = std::make_shared<platform::ScriptedMapService>();
    std::shared_ptr<testing::ScriptedMaps> maps = std::make_shared<testing::ScriptedMaps>();
};

TEST_F(RouteFinderTest, fromHereToASavedOrMappedPlace) {
    InLocale locale("en_GB");
    // The saved place's gym kind is what lets "the gym" resolve without a map search.
    SavedPlace gym{"B", SavedPlace::Kind::gym, "Gym", Place("Iron Gym", "1 Lift St", 37.5, 127.0)};
    auto saved = std::make_shared<testing::MemorySavedPlaces>(std::vector<SavedPlace>{gym});
    Place station("Gangnam Station", "396 Gangnam-daero", 37.4979, 127.0276);
    station.origin = Place::Origin::maps;
    maps->answer("Gangnam Station", {station});
    // Walking answers 1500 s and 12000 m arriving an hour after tuesday (read as "10 AM"); driving
    // answers zero metres and a NaN arrival, so its sentence has neither distance nor arrival
    // time.
    service->eta(platform::MapKit::TransportType::walking, {1500, 12000, tuesday.adding(3600)});
    service->eta(platform::MapKit::TransportType::automobile, {600, 0, platform::Date{std::numeric_limits<double>::quiet_NaN()}});
    RouteFinder finder(std::make_shared<Here>(seoulHere()), saved, maps, std::make_shared<AppleWays>());

    const auto walk = served(finder, "how long to walk to Gangnam Station");
    ASSERT_EQ(walk.size(), 1u);
    EXPECT_EQ(walk[0].id, "way/37.4979,127.0276/foot");
    EXPECT_EQ(walk[0].title, "Gangnam Station");
    EXPECT_EQ(walk[0].subtitle, "396 Gangnam-daero");
    EXPECT_EQ(formOf(walk[0], Kind::whole), "About 25 min on foot to Gangnam Station (12 km), there around 10 AM.");
    EXPECT_EQ(formOf(walk[0], Kind::link), "https://maps.apple.com/directions?destination=37.497900,127.027600&mode=walking");
    // Route searches ask with radius 80000, far smaller than the weather search's.
    EXPECT_EQ(maps->asked().back().query.radius, 80000);
    // Exactly one estimate is made, from the device's Seoul coordinate to the station.
    const auto asked = service->estimates();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].fromLatitude, 37.5665);
    EXPECT_EQ(asked[0].toLongitude, 127.0276);

    // A saved place needs no map search; a way of no metres has no distance.
    const auto searches = maps->asked().size();
    // With no travel word the trip is by car.
    const auto drive = served(finder, "how long to the gym");
    EXPECT_EQ(formOf(drive[0], Kind::whole), "About 10 min by car to Iron Gym.");
    EXPECT_EQ(maps->asked().size(), searches);
}

TEST_F(RouteFinderTest, everyFailureSaysWhy) {
    InLocale locale("en_GB");
    Place station("Gangnam Station", "", 37.4979, 127.0276);
    // This place has no coordinate, giving the "no point on the map" refusal.
    Place pointless("Nowhere Cafe", "");
    maps->answer("Gangnam Station", {station});
    maps->answer("Nowhere Cafe", {pointless});
    Place lost("Somewhere", "");
    const auto here = std::make_shared<Here>(seoulHere());
    const auto ways = std::make_shared<AppleWays>();
    struct Row {
        std::shared_ptr<PlaceSource> place;
        std::shared_ptr<MapSearch> maps;
        std::string draft;
        std::string refusal;
    };
    // The service here has no estimates scripted, so a known destination fails as no transit when
    // "by bus" is asked and as no way there otherwise; a place source without a coordinate gives
    // the "doesn't know where it is" refusal.
    const Row rows[] = {
        {nullptr, maps, "how long to Gangnam Station", "access needed: location"},
        {std::make_shared<Here>(lost), maps, "how long to Gangnam Station", "This iPhone doesn't know where it is just now."},
        {here, maps, "how long to home", "place needed: home"},
        {here, nullptr, "how long to Gangnam Station", "Velmoran can't look up places on this iPhone."},
        {here, maps, "how long to Atlantis", "Apple Maps has no “Atlantis”."},
        {here, maps, "how long to Nowhere Cafe", "That place has no point on the map."},
        {here, maps, "how long to Gangnam Station by bus", "Apple Maps has no transit for that trip."},
        {here, maps, "how long to Gangnam Station", "Apple Maps has no way there."},
    };
    for (const auto& row : rows) {
        RouteFinder finder(row.place, nullptr, row.maps, ways);
        EXPECT_EQ(refusalOf([&] { served(finder, row.draft); }), row.refusal) << row.draft;
    }

    RouteFinder finder(here, nullptr, maps, ways);
    // A throttled map error and an unrelated exception from the estimate both become the same
    // try-again message.
    service->etaFails(std::make_exception_ptr(platform::MapKit::MapError(platform::MapKit::MapError::Code::loadingThrottled)));
    EXPECT_EQ(refusalOf([&] { served(finder, "how long to Gangnam Station"); }),
              "Apple Maps couldn't answer just now. Try again in a moment.");
    service->etaFails(std::make_exception_ptr(std::runtime_error("the estimate broke")));
    EXPECT_EQ(refusalOf([&] { served(finder, "how long to Gangnam Station"); }),
              "Apple Maps couldn't answer just now. Try again in a moment.");

    // Stopped during the estimate: the request is cancelled and the stop passes through.
    auto silent = std::make_shared<platform::ScriptedMapService>();
    // The silent service never answers, so find waits until the stop is requested.
    silent->etaSilent();
    platform::MapService::setCurrent(silent);
    std::stop_source stop;
    const auto ask = finder.reads(draftOf("how long to Gangnam Station", "en"));
    auto result = std::async(std::launch::async, [&] { return finder.find(*ask, tuesday, stop.get_token()); });
    // Stopping only after the estimate has been recorded ensures the cancel reaches a request in
    // flight, which must be cancelled exactly once while find throws Cancelled.
    ASSERT_TRUE(testing::servedUntil([&] { return !silent->estimates().empty(); }));
    stop.request_stop();
    EXPECT_THROW(result.get(), platform::Cancelled);
    EXPECT_TRUE(testing::servedUntil([&] { return silent->cancels() == 1; }));
}

}  // namespace
}  // namespace velmoran
