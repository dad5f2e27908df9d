#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include "Platform/Foundation/Json.hpp"

#include "Platform/Foundation/Defaults.hpp"
#include "Platform/Network/Http.hpp"
#include "Platform/Runtime/Clock.hpp"
#include "VelmoranKit/Records/Analytics.hpp"
#include "VelmoranKit/Skills/KeyboardSettings.hpp"
#include "tests/support/TempHome.hpp"
#include "tests/support/TlsServer.hpp"
#include "tests/support/Waiting.hpp"

namespace velmoran {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using Analytics::Value;

// A plain local stand-in for the service's batch endpoint.
struct BatchService {
    BatchService() {
        server.routes().Post("/batch/", [this](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard lock(mutex);
            bodies.push_back(json::parse(request.body));
            contentTypes.push_back(request.get_header_value("Content-Type"));
            response.set_content("{\"status\":1}", "application/json");
        });
        server.routes().Post("/hang/batch/", [this](const httplib::Request&, httplib::Response&) {
            std::unique_lock lock(mutex);
            ++hung;
            released.wait_for(lock, 10s, [this] { return release; });
        });
        server.start();
    }
    ~BatchService() {
        {
            std::lock_guard lock(mutex);
            release = true;
        }
        released.notify_all();
    }
    std::string host(const std::string& path = "") const {
        return "http://127.0.0.1:" + std::to_string(server.port()) + path;
    }
    std::vector<json> received() {
        std::lock_guard lock(mutex);
        return bodies;
    }

    std::mutex mutex;
    std::condition_variable released;
    bool release = false;
    int hung = 0;
    std::vector<json> bodies;
    std::vector<std::string> contentTypes;
    testing::LocalServer server;
};

struct AnalyticsFixture {
    explicit AnalyticsFixture(std::chrono::milliseconds limit = AnalyticsClient::requestLimit)
        : client(AnalyticsClient::Options{clock, nullptr, limit}) {}

    void startWith(const std::string& host) {
        client.start(Analytics::Endpoint{"phc_test", host}, "keyboard", "1.2", "34", settings);
    }
    void captureMany(int count, const std::string& prefix = "e") {
        for (int i = 0; i < count; ++i) client.capture(prefix + std::to_string(i), {});
        (void)client.waiting();
    }
    void advance(std::chrono::milliseconds by) {
        (void)client.waiting();
        clock->advance(by);
        (void)client.waiting();
    }

    testing::TempHome home;
    KeyboardSettings settings = KeyboardSettings::shared();
    std::shared_ptr<platform::ManualClock> clock = std::make_shared<platform::ManualClock>();
    AnalyticsClient client;
};

TEST(AnalyticsClients, anEndpointNeedsTheProjectKeyPrefixAndAWebHost) {
    using Info = std::map<std::string, std::string>;
    const std::pair<Info, bool> cases[] = {
        {{}, false},
        {{{"VLPostHogKey", "phc_k"}}, false},
        {{{"VLPostHogKey", "abc_k"}, {"VLPostHogHost", "https://eu.i.posthog.com"}}, false},
        {{{"VLPostHogKey", "phc_k"}, {"VLPostHogHost", "not a url"}}, false},
        {{{"VLPostHogKey", "phc_k"}, {"VLPostHogHost", "ftp://eu.i.posthog.com"}}, false},
        {{{"VLPostHogKey", "phc_k"}, {"VLPostHogHost", "https://eu.i.posthog.com"}}, true},
    };
    for (const auto& [info, usable] : cases) EXPECT_EQ(Analytics::endpoint(info).has_value(), usable);

    BatchService service;
    AnalyticsFixture off;
    off.client.start(std::nullopt, "app", "1", "2", off.settings);
    off.captureMany(25);
    off.client.flush();
    EXPECT_EQ(off.client.waiting(), 0u);
    EXPECT_EQ(service.server.served(), 0);
}

TEST(AnalyticsClients, sendsAtTheTwentiethEventOrFifteenSecondsAfterTheFirst) {
    BatchService service;
    AnalyticsFixture f;
    f.startWith(service.host());
    f.captureMany(19);
    f.advance(14900ms);
    EXPECT_EQ(f.client.waiting(), 19u);
    f.client.capture("twentieth", {});
    ASSERT_TRUE(testing::eventually([&] { return service.received().size() == 1; }));
    EXPECT_EQ(service.received()[0]["batch"].size(), 20u);
    EXPECT_EQ(f.clock->timers(), 0) << "the batch cancelled the timer";

    f.client.capture("a", {});
    f.advance(10s);
    f.client.capture("b", {});
    f.advance(4900ms);
    EXPECT_EQ(service.received().size(), 1u);
    f.advance(100ms);
    ASSERT_TRUE(testing::eventually([&] { return service.received().size() == 2; }));
    EXPECT_EQ(service.received()[1]["batch"].size(), 2u);
    EXPECT_EQ(service.contentTypes[1], "application/json");
}

TEST(AnalyticsClients, theRequestAndItsEvents) {
    AnalyticsFixture f;
    std::vector<platform::Http::Request> requests;
    f.client.setSend([&requests](const platform::Http::Request& request) { requests.push_back(request); });
    f.startWith("https://eu.i.posthog.com");
    f.client.capture("skill_ran", {{"skill", Value::text(std::string(41, 's'))},
                                   {"emoji", Value::text(std::string(45 * 1, 'x').replace(0, 0, "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD"))},
                                   {"seconds", Value::number(12.5)},
                                   {"out_of_credits", Value::flag(false)},
                                   {"source", Value::text("rail")}});
    f.client.capture("result_inserted", {});
    f.client.flush();
    (void)f.client.waiting();
    ASSERT_EQ(requests.size(), 1u);
    const auto& request = requests[0];
    EXPECT_EQ(request.url, "https://eu.i.posthog.com/batch/");
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.headers, (platform::Http::Headers{{"Content-Type", "application/json"}}));
    EXPECT_EQ(request.timeout, std::chrono::milliseconds(20s));
    const auto body = json::parse(request.body);
    std::vector<std::string> keys;
    for (const auto& [key, value] : body.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"api_key", "batch"}));
    EXPECT_EQ(body["api_key"], "phc_test");
    const auto& first = body["batch"][0];
    EXPECT_EQ(first["event"], "skill_ran");
    EXPECT_EQ(first["distinct_id"], f.settings.analyticsID());
    const auto& properties = first["properties"];
    EXPECT_EQ(properties["skill"], std::string(40, 's'));
    EXPECT_EQ(properties["emoji"].get<std::string>().substr(0, 8), "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD")
        << "characters, not bytes";
    EXPECT_EQ(properties["emoji"].get<std::string>().size(), 8u + 39u);
    EXPECT_EQ(properties["seconds"], 12.5);
    EXPECT_EQ(properties["out_of_credits"], false);
    EXPECT_EQ(properties["source"], "rail");
    EXPECT_EQ(properties["app_version"], "1.2");
    EXPECT_EQ(properties["app_build"], "34");
    EXPECT_EQ(properties["$lib"], "velmoran-ios");
    EXPECT_EQ(properties["$device_model"], AnalyticsClient::model());
    EXPECT_EQ(body["batch"][1]["properties"]["source"], "keyboard") << "the override was that event's only";
    const std::string stamp = first["timestamp"];
    EXPECT_EQ(stamp.size(), 24u);
    EXPECT_EQ(stamp.back(), 'Z');
}

TEST(AnalyticsClients, turningSharingOffDropsWhatWaits) {
    BatchService service;
    AnalyticsFixture f;
    f.startWith(service.host());
    f.captureMany(3);
    f.settings.setShareUsage(false);
    f.captureMany(1);
    EXPECT_EQ(f.client.waiting(), 0u);
    f.advance(15s);
    f.client.flush();
    f.settings.setShareUsage(true);
    f.captureMany(2, "again");
    f.advance(15s);
    ASSERT_TRUE(testing::eventually([&] { return service.received().size() == 1; }));
    EXPECT_EQ(service.received()[0]["batch"].size(), 2u);
    EXPECT_EQ(service.received()[0]["batch"][0]["event"], "again0");
}

TEST(AnalyticsClients, aHangingServiceIsLeftAtTheLimitAndNothingIsRetried) {
    BatchService service;
    AnalyticsFixture f(300ms);
    f.startWith(service.host("/hang"));
    f.captureMany(20, "lost");
    ASSERT_TRUE(testing::eventually([&] {
        std::lock_guard lock(service.mutex);
        return service.hung == 1;
    }));
    EXPECT_TRUE(testing::eventually([&] { return f.client.sending() == 0; }, 3s)) << "the limit ended the send";
    f.startWith(service.host());
    f.captureMany(20, "kept");
    ASSERT_TRUE(testing::eventually([&] { return service.received().size() == 1; }));
    const auto batch = service.received()[0]["batch"];
    EXPECT_EQ(batch.size(), 20u);
    EXPECT_EQ(batch[0]["event"], "kept0");
}

}  // namespace
}  // namespace velmoran
