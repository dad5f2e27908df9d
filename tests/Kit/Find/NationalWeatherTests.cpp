// The US national weather service against a local server under its own
// name, and the reading of its forecast periods.
#include <chrono>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include <gtest/gtest.h>

#include <httplib.h>
#include "Platform/Foundation/Json.hpp"

#include "Platform/Simulation/ScriptedWeatherService.hpp"
#include "VelmoranKit/Engine/EngineError.hpp"
#include "VelmoranKit/Find/Forecast.hpp"
#include "VelmoranKit/Find/PublicNet.hpp"
#include "tests/support/Waiting.hpp"
#include "tests/support/TlsServer.hpp"

namespace velmoran {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// Converts Fahrenheit to Celsius, the unit read stores: 50°F gives (50 − 32) × 5 / 9 = 10.
double fahrenheit(double f) { return (f - 32) * 5 / 9; }

// Builds one period in the service's form; isDaytime is left out when day is unset, and the
// precipitation value is JSON null when percent is unset.
json period(std::optional<bool> day, double f, std::string condition, std::optional<int> percent,
            std::string start = "2026-05-01T06:00:00-04:00") {
    json p{{"temperature", f}, {"temperatureUnit", "F"}, {"shortForecast", condition}, {"startTime", start}};
    if (day) p["isDaytime"] = *day;
    p["probabilityOfPrecipitation"] = {{"unitCode", "wmoUnit:percent"}, {"value", percent ? json(*percent) : json()}};
    return p;
}

// The mainland, Hawaii, Alaska, Puerto Rico and Guam are covered, London and Seoul are not, and
// Toronto also counts as covered, so coverage follows these coordinates rather than the national
// border.
TEST(NationalWeather, covers) {
    const std::pair<Coordinate, bool> cases[] = {
        {{40.7128, -74.0060}, true},  {{21.3069, -157.8583}, true}, {{61.2181, -149.9003}, true},
        {{18.4655, -66.1057}, true},  {{13.4443, 144.7937}, true},  {{51.5074, -0.1278}, false},
        {{37.5665, 126.9780}, false}, {{43.6532, -79.3832}, true},
    };
    for (const auto& [point, covered] : cases)
        EXPECT_EQ(NationalWeather::covers(point), covered) << point.latitude << "," << point.longitude;
}

TEST(NationalWeather, readsPeriods) {
    // The start of the evening period, the date tonight is expected to carry.
    const auto start = *platform::iso8601::parse("2026-05-01T18:00:00-04:00", false);
    {
        // A leading night becomes tonight: 50°F gives 10 for both high and low and 10% gives 0.1;
        // the day after pairs with the next night, high 70°F, low 52°F and rain 0.3 from the
        // night's 30% since the day has none.
        const auto f = NationalWeather::read(json::array({period(false, 50, "Mostly Clear", 10,
                                                                 "2026-05-01T18:00:00-04:00"),
                                                          period(true, 70, "Sunny", std::nullopt),
                                                          period(false, 52, "Clear", 30)}));
        EXPECT_EQ(f.source, Forecast::Source::nws);
        // Periods carry no present reading, so now stays unset.
        EXPECT_FALSE(f.now);
        ASSERT_TRUE(f.tonight);
        EXPECT_EQ(*f.tonight, (Forecast::Day{start, 10, 10, "Mostly Clear", 0.1}));
        ASSERT_EQ(f.days.size(), 1u);
        EXPECT_NEAR(f.days[0].high, fahrenheit(70), 1e-9);
        EXPECT_NEAR(f.days[0].low, fahrenheit(52), 1e-9);
        EXPECT_EQ(f.days[0].condition, "Sunny");
        EXPECT_EQ(f.days[0].rain, 0.3);
    }
    {
        // The first day pairs with the following night, taking its low of 55°F and its 40% rain,
        // and that night is also tonight on the same date; five periods give four days.
        const auto f = NationalWeather::read(
            json::array({period(true, 75, "Sunny", 20), period(false, 55, "Showers", 40), period(true, 60, "Rain", 90),
                         period(true, 61, "Fog", 5), period(std::nullopt, 20, "Cold", std::nullopt)}));
        ASSERT_EQ(f.days.size(), 4u);
        EXPECT_NEAR(f.days[0].low, fahrenheit(55), 1e-9);
        EXPECT_EQ(f.days[0].rain, 0.4);
        ASSERT_TRUE(f.tonight);
        EXPECT_EQ(f.tonight->date, f.days[0].date);
        EXPECT_EQ(f.tonight->condition, "Showers");
        EXPECT_EQ(f.days[1].low, f.days[1].high);  // two days in a row: its own low and rain
        EXPECT_EQ(f.days[1].rain, 0.9);
        EXPECT_EQ(f.days[3].condition, "Cold");  // no isDaytime counts as daytime
    }
    {
        // A "C" period is kept as 21; any other unit is read as Fahrenheit; a period without a
        // temperature, with an unreadable start, with 1e308 degrees, with every value of the wrong
        // type, or not an object at all gives no day.
        json metric = period(true, 21, "Sunny", 0);
        metric["temperatureUnit"] = "C";
        json kelvin = period(true, 300, "Odd", 0);
        kelvin["temperatureUnit"] = "K";  // not "C": read as Fahrenheit
        json noTemperature = period(true, 0, "Hazy", 0);
        noTemperature.erase("temperature");
        json badStart = period(true, 70, "Sunny", 0, "tomorrow morning");
        json huge = period(true, 1e308, "Hot", 0);
        json wrongTypes{{"isDaytime", "yes"}, {"temperature", "70"}, {"shortForecast", 3}, {"startTime", 5}};
        const auto f = NationalWeather::read(json::array({metric, kelvin, noTemperature, badStart, huge, wrongTypes, 7}));
        ASSERT_EQ(f.days.size(), 2u);  // no day from a period without a temperature or a readable start
        EXPECT_EQ(f.days[0].high, 21);
        EXPECT_NEAR(f.days[1].high, fahrenheit(300), 1e-9);
        // An empty array gives an empty forecast that still names the national service; an object
        // in place of the array gives no days.
        EXPECT_EQ(NationalWeather::read(json::array()), (Forecast{std::nullopt, {}, std::nullopt, Forecast::Source::nws}));
        EXPECT_TRUE(NationalWeather::read(json::object()).days.empty());
    }
    {
        // Ten thousand alternating periods pair into 5000 days, so the days are not capped.
        json many = json::array();
        for (int i = 0; i < 10000; ++i) many.push_back(period(i % 2 == 0, 60, "Fair", 10));
        EXPECT_EQ(NationalWeather::read(many).days.size(), 5000u);
    }
}

// "/points/" and two degrees, each with at most four decimals and none of
// them a trailing zero.
bool isCanonical(std::string_view path) {
    // For example "/points/38.9,-77.03" passes, while "38.88944" fails for five decimals and
    // "38.90" for its trailing zero.
    if (!path.starts_with("/points/")) return false;
    path.remove_prefix(8);
    const auto comma = path.find(',');
    if (comma == std::string_view::npos) return false;
    for (auto degree : {path.substr(0, comma), path.substr(comma + 1)}) {
        // One leading minus is allowed on each degree.
        if (degree.starts_with('-')) degree.remove_prefix(1);
        const auto dot = degree.find('.');
        const auto whole = degree.substr(0, dot);
        // The whole part must be digits and cannot be empty, so ".5" fails.
        if (whole.empty() || whole.find_first_not_of("0123456789") != std::string_view::npos) return false;
        // A degree without a dot, such as "40", is already in form.
        if (dot == std::string_view::npos) continue;
        const auto decimals = degree.substr(dot + 1);
        if (decimals.empty() || decimals.size() > 4 || decimals.back() == '0' ||
            decimals.find_first_not_of("0123456789") != std::string_view::npos)
            return false;
    }
    return true;
}

// One set of certificates for both host names, made once and shared by every test, lets the local
// server answer as either host.
const testing::TlsCertificates& certificates() {
    static const testing::TlsCertificates shared({"api.weather.gov", "elsewhere.example"});
    return shared;
}

class WeatherService : public ::testing::Test {
protected:
    void SetUp() override {
        // Records the path and Accept header of each points request so the tests can check what
        // was sent.
        server.routes().Get(R"(/points/(.*))", [this](const httplib::Request& req, httplib::Response& res) {
            pointsPath = req.path;
            accept = req.get_header_value("Accept");
            // The service redirects a point not in its own form (more than
            // four decimals, trailing zeros) to that form.
            if (!isCanonical(req.path) || redirecting) {
                // The Location is in form, but the tests check that it is never followed.
                res.status = 301;
                res.set_header("Location", "https://api.weather.gov/points/38.9,-77.03");
                res.set_content(R"({"status":301})", "application/problem+json");
                return;
            }
            res.set_content(pointsBody, "application/geo+json");
        });
        server.routes().Get("/gridpoints/LWX/96,70/forecast", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(forecastBody, "application/geo+json");
        });
        // The server must be running before its port is read and given to the network.
        server.start();
        const int port = server.port();
        // Both host names are routed to the local port and its test authorities are trusted; the
        // network is shared, so TearDown clears it again.
        PublicNet::setNet(PublicNet::make([port](platform::Http::Configuration& settings) {
            settings.extraAuthorities = certificates().authorityFile();
            settings.loopbackPorts["api.weather.gov"] = port;
            settings.loopbackPorts["elsewhere.example"] = port;
        }));
    }
    void TearDown() override { PublicNet::setNet(nullptr); }

    testing::LocalServer server{&certificates()};
    std::string pointsPath, accept;
    bool redirecting = false;
    // The tests overwrite these bodies to feed broken answers.
    std::string pointsBody =
        R"({"properties":{"forecast":"https://api.weather.gov/gridpoints/LWX/96,70/forecast"}})";
    // One day and one night, which read turns into a single day called "Sunny".
    std::string forecastBody = json{{"properties", {{"periods", json::array({period(true, 75, "Sunny", 20),
                                                                            period(false, 55, "Clear", 0)})}}}}
                                   .dump();
};

// 38.88944,-77.03524 goes out with four decimals as 38.8894,-77.0352.
TEST_F(WeatherService, pointsThenForecast) {
    const auto f = NationalWeather::forecast(Coordinate(38.88944, -77.03524), Patience(5s));
    EXPECT_EQ(pointsPath, "/points/38.8894,-77.0352");
    // The point in the service's own form: no trailing zeros.
    const std::pair<Coordinate, std::string> points[] = {
        {Coordinate(38.9, -77.03), "/points/38.9,-77.03"},
        {Coordinate(40, -100), "/points/40,-100"},
        {Coordinate(21.30694, -157.85833), "/points/21.3069,-157.8583"},
        {Coordinate(19.00004, -155.99996), "/points/19,-156"},
    };
    for (const auto& [at, path] : points) {
        EXPECT_NO_THROW(NationalWeather::forecast(at, Patience(5s))) << path;
        EXPECT_EQ(pointsPath, path);
    }
    // The points request asks for GeoJSON.
    EXPECT_EQ(accept, "application/geo+json");
    ASSERT_EQ(f.days.size(), 1u);
    EXPECT_EQ(f.days[0].condition, "Sunny");
    EXPECT_EQ(f.source, Forecast::Source::nws);
}

// A forecast link on another host or over plain http is not allowed; a link that is not text, null
// properties, periods that are not an array or an array of bare numbers count as broken.
TEST_F(WeatherService, refusesOtherHostsAndBrokenAnswers) {
    struct Case {
        std::string points, forecast;
        NetError::Case error;
    };
    const std::string good = forecastBody;
    const Case cases[] = {
        {R"({"properties":{"forecast":"https://elsewhere.example/gridpoints/LWX/96,70/forecast"}})", good,
         NetError::notAllowed},
        {R"({"properties":{"forecast":"http://api.weather.gov/gridpoints/LWX/96,70/forecast"}})", good,
         NetError::notAllowed},
        {R"({"properties":{"forecast":7}})", good, NetError::broken},
        {R"({"properties":null})", good, NetError::broken},
        {pointsBody, R"({"properties":{"periods":{}}})", NetError::broken},
        {pointsBody, R"({"properties":{"periods":[1,2]}})", NetError::broken},
    };
    for (const auto& c : cases) {
        pointsBody = c.points;
        forecastBody = c.forecast;
        try {
            NationalWeather::forecast(Coordinate(38.8894, -77.0352), Patience(5s));
            // ADD_FAILURE rather than FAIL keeps the loop going over the other cases.
            ADD_FAILURE() << c.points << " " << c.forecast;
        } catch (const NetError& e) {
            EXPECT_EQ(e.value, c.error) << c.points << " " << c.forecast;
        }
    }
    // A redirection, even to the service's own host, is not followed.
    pointsBody = R"({"properties":{"forecast":"https://api.weather.gov/gridpoints/LWX/96,70/forecast"}})";
    forecastBody = good;
    // Now even a points path in form gets the 301.
    redirecting = true;
    const int before = server.served();
    try {
        NationalWeather::forecast(Coordinate(38.8894, -77.0352), Patience(5s));
        ADD_FAILURE() << "a redirection was followed";
    } catch (const NetError& e) {
        EXPECT_EQ(e.value, NetError::redirected);
    }
    // Only the points request reached the server, so the Location was never fetched.
    EXPECT_EQ(server.served(), before + 1);
}

TEST(AppleWeather, limitIsOneToFourSeconds) {
    auto clock = std::make_shared<platform::ManualClock>();
    EXPECT_EQ(AppleWeather::limit(Patience(10s, clock)), 4s);
    EXPECT_EQ(AppleWeather::limit(Patience(2700ms, clock)), 2s);
    EXPECT_EQ(AppleWeather::limit(Patience(0s, clock)), 1s);
}

// Adds a scripted device weather service on a manual clock in front of the local national service,
// and removes it again before the network is cleared.
class SkyWeatherTest : public WeatherService {
protected:
    void SetUp() override {
        WeatherService::SetUp();
        platform::WeatherService::setShared(device);
    }
    void TearDown() override {
        platform::WeatherService::setShared(nullptr);
        WeatherService::TearDown();
    }
    std::shared_ptr<platform::ManualClock> clock = std::make_shared<platform::ManualClock>();
    std::shared_ptr<platform::ScriptedWeatherService> device =
        std::make_shared<platform::ScriptedWeatherService>(clock);
};

// Ten daily reports from the device come back as eight days, with now taken from the current
// reading and no tonight.
TEST_F(SkyWeatherTest, deviceFirstThenTheNationalServiceInItsArea) {
    const Coordinate toronto(43.6532, -79.3832), london(51.5074, -0.1278);
    platform::WeatherReport report;
    report.current = {12.5, "Mostly Cloudy"};
    for (int i = 0; i < 10; ++i) report.daily.push_back({platform::Date::fromUnix(1.8e9 + i * 86400), 15, 5, "Fair", 0.1});
    device->answer(report);
    SkyWeather sky;
    const auto apple = sky.forecast(london, "GB", Patience(10s, clock), {});
    EXPECT_EQ(apple.source, Forecast::Source::apple);
    EXPECT_EQ(apple.days.size(), 8u);
    EXPECT_EQ(apple.now, (Forecast::Now{12.5, "Mostly Cloudy"}));
    EXPECT_FALSE(apple.tonight);

    // With the device failing, a CA country gives an error though Toronto lies within the coverage
    // area, and the national service is not asked.
    device->fail(std::make_exception_ptr(platform::WeatherError("down")));
    try {
        sky.forecast(toronto, "CA", Patience(10s, clock), {});
        FAIL() << "the country decides, not the box";
    } catch (const EngineError& e) {
        EXPECT_EQ(e.text(), "Weather isn't on in this version of Velmoran yet.");
    }
    EXPECT_TRUE(pointsPath.empty());
    // With no country the coordinates decide and Toronto is sent to the national service; a US
    // country sends even London there, while London without a country is refused.
    EXPECT_EQ(sky.forecast(toronto, std::nullopt, Patience(10s, clock), {}).source, Forecast::Source::nws);
    EXPECT_EQ(pointsPath, "/points/43.6532,-79.3832");
    EXPECT_EQ(sky.forecast(london, "US", Patience(10s, clock), {}).source, Forecast::Source::nws);
    EXPECT_THROW(sky.forecast(london, std::nullopt, Patience(10s, clock), {}), EngineError);

    // A device that never answers: the limit ends it and the national service answers.
    device->hang();
    std::optional<Forecast> late;
    {
        // The limits of the earlier answers were called off; this call adds its limit and the device.
        ASSERT_TRUE(testing::eventually([&] { return clock->sleepers() == 0; }));
        // The jthread is joined when this block ends, so late is set by the time it is read.
        std::jthread asking([&] { late = sky.forecast(toronto, "US", Patience(10s, clock), {}); });
        ASSERT_TRUE(clock->waitForSleepers(2));
        // Four seconds is the device limit for a patience of 10s, so the device wait ends here.
        clock->advance(4s);
    }
    ASSERT_TRUE(late);
    EXPECT_EQ(late->source, Forecast::Source::nws);
}

}  // namespace
}  // namespace velmoran
