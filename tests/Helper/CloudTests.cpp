#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fstream>
#include <gtest/gtest.h>
#include "Platform/Foundation/Json.hpp"

#include "Platform/Runtime/Clock.hpp"
#include "Platform/Foundation/Defaults.hpp"
#include "VelmoranHelper/Cloud.hpp"
#include "VelmoranHelper/Runs.hpp"
#include "VelmoranKit/Cloud/CloudEngine.hpp"
#include "VelmoranKit/Cloud/CloudSettings.hpp"
#include "VelmoranKit/Cloud/HTTPCloudGateway.hpp"
#include "VelmoranKit/Engine/FakeEngine.hpp"
#include "VelmoranKit/Engine/FoundationModelsEngine.hpp"
#include "tests/support/ScriptedTextModel.hpp"
#include "tests/support/TempHome.hpp"

namespace velmoran::helper {
namespace {

using nlohmann::json;
using platform::ManualClock;
using namespace std::chrono_literals;

// The relay on a manual clock, its "token" messages collected.
class RelayTest : public ::testing::Test {
protected:
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::mutex mutex;
    std::condition_variable asked;
    std::vector<json> sent;
    std::shared_ptr<TokenRelay> relay = TokenRelay::make(clock, [this](std::string_view type, json fields) {
        fields["type"] = std::string(type);
        {
            std::lock_guard lock(mutex);
            sent.push_back(std::move(fields));
        }
        asked.notify_all();
    });

    // Starts a request on its own thread and waits until its "token" is out.
    std::future<std::optional<std::string>> ask() {
        std::size_t before;
        {
            std::lock_guard lock(mutex);
            before = sent.size();
        }
        auto result = std::async(std::launch::async, [this] { return relay->token(); });
        std::unique_lock lock(mutex);
        EXPECT_TRUE(asked.wait_for(lock, 5s, [&] { return sent.size() > before; }));
        return result;
    }
    static bool ready(std::future<std::optional<std::string>>& f) { return f.wait_for(0ms) == std::future_status::ready; }
};

TEST_F(RelayTest, AnAnswerEndsTheRequestAndASecondAnswerIsIgnored) {
    auto request = ask();
    EXPECT_EQ(sent.back(), (json{{"type", "token"}, {"id", 1}}));
    clock->advance(3s);
    EXPECT_FALSE(ready(request));
    relay->answer(1, "secret-token");
    ASSERT_EQ(request.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(request.get(), std::optional<std::string>("secret-token"));
    relay->answer(1, "another");
    EXPECT_EQ(relay->waiting(), 0u);
    EXPECT_EQ(clock->timers(), 0);  // the time limit went with the answer
}

TEST_F(RelayTest, NoAnswerWithinTenSecondsGivesNoTokenAndALateAnswerIsIgnored) {
    auto request = ask();
    clock->advance(9999ms);
    EXPECT_FALSE(ready(request));
    clock->advance(1ms);
    ASSERT_EQ(request.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(request.get(), std::nullopt);
    clock->advance(2s);
    relay->answer(1, "too late");
    EXPECT_EQ(relay->waiting(), 0u);
}

TEST_F(RelayTest, ConcurrentRequestsHaveTheirOwnNumbersAndAnswers) {
    auto first = ask();
    auto second = ask();
    EXPECT_EQ(sent[0]["id"], 1);
    EXPECT_EQ(sent[1]["id"], 2);
    relay->answer(7, "stranger");  // never asked
    relay->answer(2, "two");
    ASSERT_EQ(second.wait_for(5s), std::future_status::ready);
    EXPECT_FALSE(ready(first));
    relay->answer(1, std::nullopt);  // an answer without a token
    ASSERT_EQ(first.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(second.get(), std::optional<std::string>("two"));
    EXPECT_EQ(first.get(), std::nullopt);
    EXPECT_EQ(relay->asked(), 2);
}

TEST_F(RelayTest, AnAskerThatStopsWaitingEndsItsRequest) {
    std::stop_source stop;
    auto request = std::async(std::launch::async, [&] { return relay->token(stop.get_token()); });
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(asked.wait_for(lock, 5s, [&] { return !sent.empty(); }));
    }
    stop.request_stop();
    ASSERT_EQ(request.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(request.get(), std::nullopt);
    EXPECT_EQ(relay->waiting(), 0u);
}

// --- settings ---------------------------------------------------------------------

TEST(CloudConfigure, StoresTheModelAutoCloudAndAgreementInTheHelpersSuite) {
    testing::TempHome home;
    struct Case {
        const char* name;
        json cloud;
        std::optional<std::string> api;
        ModelChoice model;
        bool autoCloud;
        std::optional<double> agreedUnix;
    };
    const std::vector<Case> cases = {
        {"advanced", {{"api", "https://gw.example/v1"}, {"model", "advanced"}, {"agreedAt", 1700000000500.0}},
         "https://gw.example/v1", ModelChoice::advanced, true, 1700000000.5},
        {"standard without agreement", {{"api", "http://127.0.0.1:8080"}, {"model", "standard"}},
         "http://127.0.0.1:8080", ModelChoice::standard, true, std::nullopt},
        {"unknown model", {{"model", "huge"}, {"agreedAt", 1000}}, std::nullopt, ModelChoice::onDevice, false, 1.0},
        {"empty", json::object(), std::nullopt, ModelChoice::onDevice, false, std::nullopt},
        {"wrong types", {{"api", 5}, {"model", true}, {"agreedAt", "1000"}}, std::nullopt, ModelChoice::onDevice,
         false, std::nullopt},
        {"not a URL", {{"api", "not a url"}}, std::nullopt, ModelChoice::onDevice, false, std::nullopt},
        {"credentials in the origin", {{"api", "https://user:pw@gw.example"}}, std::nullopt, ModelChoice::onDevice,
         false, std::nullopt},
    };
    for (const auto& c : cases) {
        Cloud::configure(c.cloud);
        const auto settings = Cloud::settings();
        EXPECT_EQ(Cloud::api(), c.api) << c.name;
        EXPECT_EQ(CloudSettings::modelChoice(settings), c.model) << c.name;
        EXPECT_EQ(CloudSettings::autoCloud(settings), c.autoCloud) << c.name;
        const auto agreed = CloudSettings::cloudAgreedAt(settings);
        EXPECT_EQ(agreed ? std::optional(agreed->unixSeconds()) : std::nullopt, c.agreedUnix) << c.name;
        EXPECT_EQ(Cloud::gateway() != nullptr, c.api.has_value()) << c.name;
    }
    // Where the settings went: the helper's own suite, under their stored keys.
    auto suite = platform::Defaults::suite(Cloud::suiteName);
    ASSERT_NE(suite, nullptr);
    EXPECT_EQ(suite->string("modelChoice"), std::optional<std::string>("onDevice"));
    EXPECT_EQ(suite->integer("cloudTermsVersion"), 0);
    EXPECT_FALSE(suite->object("cloudAgreedAt").has_value());
}

// A crash between separate writes would leave a config half applied: the
// first write anyone can see already holds all of it.
TEST(CloudConfigure, WritesOneConfigInOneWrite) {
    testing::TempHome home;
    auto suite = platform::Defaults::suite(Cloud::suiteName);
    ASSERT_NE(suite, nullptr);
    std::vector<json> seen;
    auto observation = suite->observe("modelChoice", [&] {
        std::ifstream in(suite->file(), std::ios::binary);
        seen.push_back(json::parse(std::string(std::istreambuf_iterator<char>(in), {})));
    });
    Cloud::configure(json{{"model", "advanced"}, {"agreedAt", 1700000000500.0}});
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0]["modelChoice"], "advanced");
    EXPECT_EQ(seen[0]["autoCloud"], true);
    EXPECT_EQ(seen[0]["cloudTermsVersion"], 1);
    EXPECT_TRUE(seen[0].contains("cloudAgreedAt"));

    Cloud::configure(json{{"model", "onDevice"}});
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1], (json{{"autoCloud", false}, {"cloudTermsVersion", 0}, {"modelChoice", "onDevice"}}));
}

TEST(CloudOrigin, AcceptsOnlyHttpUrlsWithAHost) {
    for (const char* good : {"https://gw.example", "http://127.0.0.1:9000/api", "https://[::1]:443", "HTTPS://gw.example"}) {
        EXPECT_TRUE(Cloud::isOrigin(good)) << good;
    }
    for (const char* bad : {"", "gw.example", "ftp://gw.example", "https://", "https:///path", "https://a b",
                            "https://gw.example\n", "https://u@gw.example", "https://:80",
                            "http://gw.example", "http://10.0.0.1:80"}) {
        EXPECT_FALSE(Cloud::isOrigin(bad)) << bad;
    }
}

// --- the cloud engine's availability ------------------------------------------------

TEST(CloudEngineAvailability, AnUnavailableDeviceCountsAsAvailableOnlyWithTheCloudReadyAndAllowed) {
    testing::TempHome home;
    auto model = std::make_shared<velmoran::testing::ScriptedTextModel>();
    model->setAvailability(EngineAvailability::deviceNotEligible());
    auto device = std::make_shared<FoundationModelsEngine>(ToolBox(), model, nullptr);
    auto gateway = std::make_shared<HTTPCloudGateway>("https://gw.example", nullptr);
    const auto settings = Cloud::settings();
    const auto agreed = platform::Date::fromUnix(1700000000);

    struct Case {
        const char* name;
        bool enabled;
        bool withGateway;
        std::optional<platform::Date> agreedAt;
        bool autoCloud;
        bool available;
    };
    const std::vector<Case> cases = {
        {"ready and allowed", true, true, agreed, true, true},
        {"auto-cloud off", true, true, agreed, false, false},
        {"terms not agreed", true, true, std::nullopt, true, false},
        {"no gateway", true, false, agreed, true, false},
        {"disabled", false, true, agreed, true, false},
    };
    for (const auto& c : cases) {
        CloudSettings::setCloudAgreedAt(settings, c.agreedAt);
        CloudSettings::setAutoCloud(settings, c.autoCloud);
        CloudEngine engine(device, c.withGateway ? gateway : nullptr, settings, c.enabled);
        EXPECT_EQ(engine.availability(),
                  c.available ? EngineAvailability::available() : EngineAvailability::deviceNotEligible())
            << c.name;

        // The helper's availability: the engine first, then the device's reason.
        Runs runs(device, [](std::string_view, json) {},
                  [&](const std::shared_ptr<SkillEngine>&) {
                      return std::make_shared<CloudEngine>(device, c.withGateway ? gateway : nullptr, settings,
                                                           c.enabled);
                  });
        const auto availability = runs.availability();
        EXPECT_EQ(availability.ok, c.available) << c.name;
        EXPECT_EQ(availability.why, c.available ? std::nullopt : std::optional<std::string>("device")) << c.name;
    }
}

TEST(CloudEngineRun, ForwardsTheDevicesStreamAndStopsItWithTheReader) {
    auto model = std::make_shared<velmoran::testing::ScriptedTextModel>();
    auto device = std::make_shared<FoundationModelsEngine>(ToolBox(), model, nullptr);
    CloudEngine engine(device, nullptr, KeyboardSettings(nullptr), true);
    RunRequest request;
    request.text = "hi there";
    request.languages = {"en"};
    {
        model->queue(velmoran::testing::ScriptedTextModel::holds({"Hi"}, "Hi there."));
        auto stream = engine.run(request);
        ASSERT_TRUE(model->waitUntilHolding());
        stream.cancel();
    }
    // The held answer was given up: the device's run stopped with the reader.
    for (int i = 0; i < 500 && model->waitUntilHolding(0ms); ++i) std::this_thread::sleep_for(1ms);
    EXPECT_FALSE(model->waitUntilHolding(0ms));

    model->queue(velmoran::testing::ScriptedTextModel::says("Hi there."));
    auto stream = engine.run(request);
    const auto events = stream.collect();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back(), RunEvent::result("Hi there."));
}

}  // namespace
}  // namespace velmoran::helper
