// The device's place from scripted location services on a manual clock.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>

#include "Platform/Device/LocationManager.hpp"
#include "Platform/Runtime/Cancelled.hpp"
#include "Platform/Runtime/Clock.hpp"
#include "Platform/Simulation/ScriptedLocation.hpp"
#include "VelmoranKit/Engine/EngineError.hpp"
#include "VelmoranKit/Engine/Tools.hpp"
#include "VelmoranKit/Find/CoreLocationPlace.hpp"
#include "tests/support/Waiting.hpp"

namespace velmoran {
namespace {

namespace CoreLocation = platform::CoreLocation;
using Status = CoreLocation::AuthorizationStatus;
using namespace std::chrono_literals;

CoreLocation::Location fix(double latitude, double longitude, double accuracy = 10) {
    return CoreLocation::Location{latitude, longitude, accuracy, platform::Date{}};
}

class CoreLocationPlaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        services->setStatus(Status::authorizedAlways);
        services->setAnswer(fix(37.5, 127.03));
        services->setDelay(1s);
        services->setPlacemarks({{"Gangnam Station", "Yeoksam-dong", "Seoul", "KR"}});
        platform::LocationServices::setCurrent(services);
    }
    void TearDown() override { platform::LocationServices::setCurrent(nullptr); }

    // Starts here() on another thread and waits until its request is out.
    std::future<Place> asked(CoreLocationPlace& place, std::stop_token token = {}) {
        const int before = services->requests();
        auto pending = std::async(std::launch::async, [&place, token] { return place.here(token); });
        EXPECT_TRUE(testing::eventually([&] { return services->requests() > before; }));
        return pending;
    }

    std::shared_ptr<platform::ManualClock> clock = std::make_shared<platform::ManualClock>();
    std::shared_ptr<platform::ScriptedLocationServices> services = platform::ScriptedLocationServices::make(clock);
};

TEST_F(CoreLocationPlaceTest, namesThePlaceFromThePlacemark) {
    struct Row {
        CoreLocation::Placemark mark;
        std::string name;
    };
    const Row rows[] = {
        {{"Gangnam Station", "Yeoksam-dong", "Seoul", "KR"}, "Gangnam Station, Yeoksam-dong, Seoul"},
        {{"Gangnam Station", std::nullopt, "Seoul", "KR"}, "Gangnam Station, Seoul"},
        {{"Gangnam Station", "Seoul", "Seoul", "KR"}, "Gangnam Station, Seoul"},
        {{std::nullopt, "Yeoksam-dong", "Seoul", std::nullopt}, "Yeoksam-dong, Seoul"},
    };
    CoreLocationPlace place;
    for (const auto& row : rows) {
        services->setPlacemarks({row.mark});
        auto pending = asked(place);
        clock->advance(1s);
        const Place here = pending.get();
        EXPECT_EQ(here.name, row.name);
        EXPECT_EQ(here.latitude, 37.5);
        EXPECT_EQ(here.longitude, 127.03);
        EXPECT_EQ(here.country, row.mark.isoCountryCode);
        EXPECT_EQ(here.origin, Place::Origin::here);
        EXPECT_EQ(here.address, "");
    }
    services->setPlacemarks({{"Tower", std::nullopt, std::nullopt, std::nullopt}});
    auto pending = asked(place);
    clock->advance(1s);
    EXPECT_EQ(pending.get().name, "Tower");
}

TEST_F(CoreLocationPlaceTest, nothingToNameFailsWithTheSentence) {
    CoreLocationPlace place;
    for (const auto& marks : {std::vector<CoreLocation::Placemark>{},
                              std::vector<CoreLocation::Placemark>{{std::nullopt, "", std::nullopt, "KR"}}}) {
        services->setPlacemarks(marks);
        auto pending = asked(place);
        clock->advance(1s);
        try {
            pending.get();
            ADD_FAILURE() << "a nameless place was named";
        } catch (const EngineError& error) {
            EXPECT_EQ(error.kind(), EngineError::Case::failed);
            EXPECT_EQ(error.text(), "This place has no name to write.");
        }
    }
}

TEST_F(CoreLocationPlaceTest, failuresOfTheServiceAndTheGeocoderComeOut) {
    CoreLocationPlace place;
    services->setAnswer(std::make_exception_ptr(CoreLocation::LocationError("no fix")));
    auto failing = asked(place);
    clock->advance(1s);
    EXPECT_THROW(failing.get(), CoreLocation::LocationError);

    services->setAnswer(fix(1, 2));
    services->setGeocodeFailure(std::make_exception_ptr(CoreLocation::LocationError("no names")));
    auto unnamed = asked(place);
    clock->advance(1s);
    EXPECT_THROW(unnamed.get(), CoreLocation::LocationError);
}

TEST_F(CoreLocationPlaceTest, onlyAlwaysCounts) {
    for (const auto status : {Status::authorizedWhenInUse, Status::denied, Status::notDetermined, Status::restricted}) {
        services->setStatus(status);
        services->setCached(fix(1, 2));
        CoreLocationPlace place;
        try {
            place.currentPlace({});
            ADD_FAILURE() << "read without access";
        } catch (const AccessNeeded& needed) {
            EXPECT_EQ(needed.app, "location");
        }
        EXPECT_EQ(place.lastKnown(), std::nullopt);
    }
    EXPECT_EQ(services->requests(), 0);
}

TEST_F(CoreLocationPlaceTest, lastKnownSkipsAnInvalidFixAndNeverAsks) {
    CoreLocationPlace place;
    EXPECT_EQ(place.lastKnown(), std::nullopt);
    services->setCached(fix(10, 20, -1));
    EXPECT_EQ(place.lastKnown(), std::nullopt);
    services->setCached(fix(10, 20, 0));
    const auto known = place.lastKnown();
    ASSERT_TRUE(known);
    EXPECT_EQ(known->latitude, 10);
    EXPECT_EQ(services->requests(), 0);
}

TEST_F(CoreLocationPlaceTest, aNewerRequestEndsTheOlderOne) {
    CoreLocationPlace place;
    auto first = asked(place);
    auto second = asked(place);
    EXPECT_THROW(first.get(), platform::Cancelled);
    clock->advance(1s);  // both answers arrive; only the waiting request takes one
    EXPECT_EQ(second.get().name, "Gangnam Station, Yeoksam-dong, Seoul");
}

TEST_F(CoreLocationPlaceTest, cancellationEndsAWaitThatWouldNeverEndAndALateFixIsDropped) {
    services->setDelay(std::nullopt);  // the service never answers
    CoreLocationPlace place;
    std::stop_source stop;
    auto pending = asked(place, stop.get_token());
    EXPECT_EQ(pending.wait_for(50ms), std::future_status::timeout);
    stop.request_stop();
    EXPECT_THROW(pending.get(), platform::Cancelled);

    // A fix that comes after its request was cancelled finds nothing waiting.
    services->setDelay(1s);
    std::stop_source again;
    auto late = asked(place, again.get_token());
    again.request_stop();
    EXPECT_THROW(late.get(), platform::Cancelled);
    clock->advance(1s);
    auto next = asked(place);
    clock->advance(1s);
    EXPECT_EQ(next.get().name, "Gangnam Station, Yeoksam-dong, Seoul");

    std::stop_source already;
    already.request_stop();
    const int before = services->requests();
    EXPECT_THROW(place.here(already.get_token()), platform::Cancelled);
    EXPECT_EQ(services->requests(), before);  // no fix asked for
}

}  // namespace
}  // namespace velmoran
