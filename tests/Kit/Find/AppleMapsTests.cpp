// The map search over the device's map service, driven on the main queue
// that each test serves.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <limits>
#include <string>
#include <vector>

#include "Platform/Device/MapService.hpp"
#include "Platform/Runtime/Cancelled.hpp"
#include "Platform/Runtime/MainQueue.hpp"
#include "Platform/Simulation/ScriptedMapService.hpp"
#include "VelmoranKit/Find/AppleMaps.hpp"
#include "VelmoranKit/Find/PlaceLookup.hpp"
#include "tests/support/Waiting.hpp"

namespace {

using namespace velmoran;
namespace MapKit = platform::MapKit;
using platform::MainQueue;

// Builds a scripted map item. An empty address leaves fullAddress at its default instead of
// storing an empty string, and the region code defaults to KR.
MapKit::MapItem item(std::string name, double latitude, double longitude, std::string address = "",
                     std::string region = "KR") {
    MapKit::MapItem made;
    made.name = std::move(name);
    made.latitude = latitude;
    made.longitude = longitude;
    if (!address.empty()) made.fullAddress = std::move(address);
    made.regionCode = std::move(region);
    return made;
}

// Each test gets a fresh clock, a fresh scripted service and a fresh maps object. SetUp installs
// the scripted service as the current map service, so every call maps makes reaches the script.
class AppleMapsTest : public ::testing::Test {
protected:
    void SetUp() override { platform::MapService::setCurrent(service); }
    // Drains the main queue before uninstalling the service, so work a test left queued still runs
    // while its service is current.
    void TearDown() override {
        MainQueue::shared().drain();
        platform::MapService::setCurrent(nullptr);
    }

    // Runs the call on another thread while this one serves the main queue.
    template <class F>
    auto served(F call) {
        // std::launch::async forces a real thread. The call has to run off this thread because
        // this thread must keep serving the main queue that the map calls are driven on; run
        // inline, queued work would never be served.
        auto result = std::async(std::launch::async, [call = std::move(call)] {
            return call();
        });
        // A zero wait_for only polls readiness while servedUntil keeps serving. If servedUntil
        // reports false, the expectation fails, and get below still blocks until the call
        // finishes.
        EXPECT_TRUE(velmoran::testing::servedUntil(
            [&] { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
        // future::get rethrows any exception the call threw. searchFailures relies on this to see
        // MapTrouble through EXPECT_THROW.
        return result.get();
    }

    // One manual clock is shared by the scripted service and maps, so delays and timeouts on
    // either side move only when a test advances it.
    std::shared_ptr<platform::ManualClock> clock = std::make_shared<platform::ManualClock>();
    std::shared_ptr<platform::ScriptedMapService> service = std::make_shared<platform::ScriptedMapService>(clock);
    // Fields initialise in declaration order, so clock already holds its object when maps is built
    // from it. Declaring maps first would hand it an empty pointer.
    AppleMaps maps{clock};
};

// A places query asks only for points of interest, inside a region twice the 3000 m radius on each
// side (6000 by 6000). An anything query with no centre also asks for addresses and carries no
// region.
TEST_F(AppleMapsTest, searchAsksWithTypesAndRegion) {
    service->answer("cafe", {item("Cafe Onion", 37.5, 127, "8 Achasan-ro 9-gil\nSeongdong-gu\nSeoul\nSouth Korea")});
    const auto places = served([&] { return maps.search(MapQuery("cafe", Coordinate(37.5, 127), 3000, MapQuery::Kind::places), {}); });
    ASSERT_EQ(places.size(), 1u);
    EXPECT_EQ(places[0].name, "Cafe Onion");
    EXPECT_EQ(places[0].origin, Place::Origin::maps);
    // The country comes from the item's region code, which item() set to KR.
    EXPECT_EQ(places[0].country, "KR");
    EXPECT_FALSE(places[0].address.empty());
    // Only the request this second search records matters, so its result is discarded.
    served([&] { return maps.search(MapQuery("cafe", std::nullopt, 3000, MapQuery::Kind::anything), {}); });

    const auto asked = service->searches();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].resultTypes, unsigned(MapKit::pointOfInterest));
    EXPECT_EQ(asked[0].region, platform::MapService::region(37.5, 127, 6000, 6000));
    EXPECT_EQ(asked[1].resultTypes, unsigned(MapKit::address | MapKit::pointOfInterest));
    EXPECT_EQ(asked[1].region, std::nullopt);
}

// Each row pairs a service failure with search's outcome. Not-found becomes an empty list,
// throttling becomes busy, and a server failure or any non-map exception becomes unreachable.
TEST_F(AppleMapsTest, searchFailures) {
    const MapQuery query("x", std::nullopt, 0, MapQuery::Kind::places);
    struct Row {
        std::exception_ptr error;
        std::optional<MapTrouble::Case> trouble;  // none: an empty answer
    };
    const Row rows[] = {
        {std::make_exception_ptr(MapKit::MapError(MapKit::MapError::Code::placemarkNotFound)), std::nullopt},
        {std::make_exception_ptr(MapKit::MapError(MapKit::MapError::Code::loadingThrottled)), MapTrouble::Case::busy},
        {std::make_exception_ptr(MapKit::MapError(MapKit::MapError::Code::serverFailure)), MapTrouble::Case::unreachable},
        {std::make_exception_ptr(std::runtime_error("socket")), MapTrouble::Case::unreachable},
    };
    for (const auto& row : rows) {
        // A fresh scripted service per row keeps one row's scripted failure from carrying into the
        // next row.
        auto scripted = std::make_shared<platform::ScriptedMapService>(clock);
        platform::MapService::setCurrent(scripted);
        scripted->fail(row.error);
        // Both outcomes are folded into one optional so every row compares alike: an empty list
        // gives nullopt and a MapTrouble gives its kind.
        auto outcome = served([&]() -> std::optional<MapTrouble::Case> {
            try {
                EXPECT_TRUE(maps.search(query, {}).empty());
                return std::nullopt;
            } catch (const MapTrouble& trouble) {
                return trouble.kind;
            }
        });
        EXPECT_EQ(outcome, row.trouble);
    }

    // The machine's own service reaches nothing.
    platform::MapService::setCurrent(nullptr);
    // With no service installed, search and complete differ: search throws MapTrouble, while
    // complete returns an empty list.
    EXPECT_THROW(served([&] { return maps.search(query, {}); }), MapTrouble);
    EXPECT_TRUE(served([&] { return maps.complete(query, {}); }).empty());
}

// The service never answers. Once it has recorded the search, the stop token fires, search must
// throw Cancelled, and the service must see exactly one cancel.
TEST_F(AppleMapsTest, aSilentSearchEndsWithItsCaller) {
    service->silent();
    std::stop_source stop;
    auto result = std::async(std::launch::async, [&] {
        return maps.search(MapQuery("x", std::nullopt, 0, MapQuery::Kind::places), stop.get_token());
    });
    // Waiting for the recorded search makes the stop arrive while the request is outstanding, not
    // before it is sent.
    ASSERT_TRUE(velmoran::testing::servedUntil([&] { return !service->searches().empty(); }));
    stop.request_stop();
    EXPECT_THROW(result.get(), platform::Cancelled);
    // Serving continues after the throw until one cancel is counted, so the cancel need not have
    // reached the service by the time get returned.
    ASSERT_TRUE(velmoran::testing::servedUntil([&] { return service->cancels() == 1; }));
}

TEST_F(AppleMapsTest, completerKeepsFittingSuggestions) {
    // The first suggestion shares no word with the query and "S" is a single character, so neither
    // fits. Station, Tower and Reserve fit, yet only two searches happen, so Reserve is never
    // resolved.
    service->suggest("starbucks gangnam", {{"Coffee Bean", ""},
                                           {"Starbucks Gangnam Station", ""},
                                           {"S", ""},
                                           {"Starbucks Gangnam Tower", ""},
                                           {"Gangnam Starbucks Reserve", ""}});
    service->answer("Starbucks Gangnam Station", {item("Starbucks Gangnam Station", 37.498, 127.028)});
    service->answer("Starbucks Gangnam Tower", {});
    service->answer("Gangnam Starbucks Reserve", {item("Reserve", 37.5, 127.03)});
    const auto places = served([&] {
        return maps.complete(MapQuery("starbucks gangnam", Coordinate(37.5, 127), 1000, MapQuery::Kind::anything), {});
    });
    // Two suggestions resolved at most: the tower found nothing, so one place.
    ASSERT_EQ(places.size(), 1u);
    EXPECT_EQ(places[0].name, "Starbucks Gangnam Station");
    const auto asked = service->searches();
    ASSERT_EQ(asked.size(), 2u);
    // The second recorded search is tied to the Tower suggestion through its completion,
    // confirming resolution follows suggestion order.
    EXPECT_EQ(asked[1].completion->title, "Starbucks Gangnam Tower");

    // Words match regardless of case and order: "gangnam starbucks" fits a title with the words
    // reversed and capitalised.
    EXPECT_TRUE(AppleMaps::shares("gangnam starbucks", "Starbucks Gangnam Station"));
    EXPECT_FALSE(AppleMaps::shares("a b", "ab"));  // no piece longer than one character
    EXPECT_TRUE(AppleMaps::shares("(a+)+$ C++ HQ", "C HQ"));  // only "hq" is long enough to count
}

// Suggestions are scripted to arrive five seconds late on the manual clock. Advancing four seconds
// must end the wait with nothing, and the late report two seconds later must not start any search.
TEST_F(AppleMapsTest, completerWaitEndsAfterFourSeconds) {
    service->delay(std::chrono::seconds(5));
    service->suggest("cafe", {{"Cafe", ""}});
    service->answer("Cafe", {item("Cafe", 1, 1)});
    auto result = std::async(std::launch::async, [&] {
        auto found = maps.complete(MapQuery("cafe", std::nullopt, 0, MapQuery::Kind::places), {});
        return found;
    });
    // Waiting until the service holds a fragment makes sure the completer's wait has begun before
    // the clock moves. Otherwise the advance could happen before the wait starts.
    ASSERT_TRUE(velmoran::testing::servedUntil([&] { return !service->fragments().empty(); }));
    clock->advance(std::chrono::seconds(4));
    ASSERT_TRUE(velmoran::testing::servedUntil(
        [&] { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    EXPECT_TRUE(result.get().empty());
    clock->advance(std::chrono::seconds(2));  // the late report changes nothing
    MainQueue::shared().drain();
    EXPECT_TRUE(service->searches().empty());

    // The delay is reset so the completer's failure arrives at once. A failing completer also
    // yields an empty list rather than an exception.
    service->delay(std::chrono::seconds(0));
    service->completerFails();
    EXPECT_TRUE(served([&] { return maps.complete(MapQuery("cafe", std::nullopt, 0, MapQuery::Kind::places), {}); }).empty());
}

// local keeps a geocoded answer only if it lies near the place, still holds the stored house
// number and is no longer in Hangul. Each row breaks one of these; the 200 m row moves latitude by
// 0.0018 degrees.
TEST_F(AppleMapsTest, localAddressInTheCountrysLanguage) {
    Place tokyo("스타벅스 시부야", "일본 도쿄도 시부야구 진난 1-23-10", 35.6617, 139.7006);
    tokyo.country = "JP";
    const std::string japanese = "〒150-0041 東京都渋谷区神南1丁目23-10";
    struct Row {
        const char* what;
        MapKit::MapItem found;
        bool kept;
    };
    const Row rows[] = {
        {"near, holding the number", item("x", 35.6618, 139.7007, japanese, "JP"), true},
        {"200 m away", item("x", 35.6635, 139.7006, japanese, "JP"), false},
        {"without the stored number", item("x", 35.6618, 139.7007, "東京都渋谷区神南2丁目", "JP"), false},
        {"still in Hangul", item("x", 35.6618, 139.7007, "도쿄도 시부야구 1-23-10", "JP"), false},
    };
    for (const auto& row : rows) {
        // Each row scripts its own geocoding answer for the stored address before asking.
        service->geocoded(tokyo.address, {row.found});
        const auto local = served([&] { return maps.local(tokyo, {}); });
        EXPECT_EQ(local.has_value(), row.kept) << row.what;
    }
    const auto asked = service->geocodes();
    ASSERT_FALSE(asked.empty());
    // A JP country yields the ja_JP locale, and the request is bounded by a 1000 by 1000 m region
    // centred on the place.
    EXPECT_EQ(asked[0].preferredLocale, "ja_JP");
    EXPECT_EQ(asked[0].region, platform::MapService::region(35.6617, 139.7006, 1000, 1000));

    // None without asking: Korean in Korea, no country, Latin letters.
    Place seoul("Cafe", "서울 성동구 아차산로9길 8", 37.5, 127);
    seoul.country = "KR";
    Place nowhere = tokyo;
    nowhere.country.reset();
    Place latin("Cafe", "1 Main St", 35.6617, 139.7006);
    latin.country = "JP";
    // The geocode count taken before and compared after proves these three places return nullopt
    // without any request.
    const auto before = service->geocodes().size();
    // local is called here without served: no geocode is made, so nothing needs the main queue and
    // the call returns directly.
    for (const auto& place : {seoul, nowhere, latin}) EXPECT_EQ(maps.local(place, {}), std::nullopt);
    EXPECT_EQ(service->geocodes().size(), before);
}

// 1000 distinct items, 40 identical ones and a nameless item at infinite latitude give 1041
// places. Duplicates are not merged, and the bad coordinate still yields a place, one that is off
// the map.
TEST_F(AppleMapsTest, oddAnswersAndWords) {
    const std::string long4000(4000, 'w');
    std::vector<MapKit::MapItem> many;
    for (int i = 0; i < 1000; ++i) many.push_back(item("Cafe " + std::to_string(i), 37 + i * 1e-4, 127));
    for (int i = 0; i < 40; ++i) many.push_back(item("Same", 37.5, 127));
    MapKit::MapItem nameless;
    nameless.latitude = std::numeric_limits<double>::infinity();
    many.push_back(nameless);
    service->answer(long4000, many);
    const auto places = served([&] { return maps.search(MapQuery(long4000, std::nullopt, 0, MapQuery::Kind::anything), {}); });
    ASSERT_EQ(places.size(), 1041u);
    EXPECT_FALSE(places.back().isOnMap());
    // The 4000-character query reaches the service uncut.
    EXPECT_EQ(service->searches().front().query.size(), 4000u);
    // Pattern syntax in the words is only text to the completer's test.
    EXPECT_FALSE(AppleMaps::shares("a\\E(b (a+)+$", "ab"));
    // A query made only of pattern syntax completes to an empty list instead of failing.
    EXPECT_TRUE(served([&] { return maps.complete(MapQuery("(a+)+$", std::nullopt, 0, MapQuery::Kind::places), {}); }).empty());
}

// The direction-override character and line break between the words collapse to one space, and
// outer spaces are trimmed. Phone and url pass through unchanged.
TEST(AppleMapsPlace, itemsBecomePlaces) {
    auto made = item("  Cafe\u202E\nOnion ", 37.5, 127, "", "KR");
    made.phone = "+82 2-1234-5678";
    made.url = "https://cafe.example/";
    const auto place = AppleMaps::place(made);
    EXPECT_EQ(place.name, "Cafe Onion");
    EXPECT_EQ(place.latitude, 37.5);
    EXPECT_EQ(place.phone, "+82 2-1234-5678");
    EXPECT_EQ(place.url, "https://cafe.example/");

    MapKit::MapItem nameless;
    // Latitude 200 with a NaN longitude gives a place that is off the map. With no name and no
    // region code set, the name is empty and the country nullopt.
    nameless.latitude = 200;
    nameless.longitude = std::numeric_limits<double>::quiet_NaN();
    const auto odd = AppleMaps::place(nameless);
    EXPECT_EQ(odd.name, "");
    EXPECT_FALSE(odd.isOnMap());
    EXPECT_EQ(odd.country, std::nullopt);
    // Names are cut to 120 characters; this name is ASCII, so that is also 120 bytes.
    EXPECT_EQ(AppleMaps::place(item(std::string(4000, 'a'), 1, 1)).name.size(), 120u);
}

// PlaceLookup first searches the text without the area name ("pizza"), which finds nothing, then
// the whole text. The first search carries a region 6000 m tall.
TEST_F(AppleMapsTest, lookupOverTheMapService) {
    service->answer("pizza", {});
    service->answer("pizza near soho", {item("Pizza", 51.51, -0.13)});
    const auto places = served([&] { return PlaceLookup::search("pizza near soho", {}, maps); });
    ASSERT_EQ(places.size(), 1u);
    EXPECT_EQ(places[0].name, "Pizza");
    const auto asked = service->searches();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].query, "pizza");
    EXPECT_EQ(asked[1].query, "pizza near soho");
    EXPECT_EQ(asked[0].region->northSouthMetres, 6000);
}

}  // namespace
