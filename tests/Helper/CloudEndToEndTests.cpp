// Cloud-written runs over the real binary in test mode: the device's model
// cannot run, the desktop app configures the cloud, and a fake gateway on
// 127.0.0.1 answers in the gateway's own wire format.
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include "Platform/Foundation/Json.hpp"

#include "tests/support/DesktopControl.hpp"
#include "tests/support/TlsServer.hpp"

namespace velmoran::helper {
namespace {

using nlohmann::json;
using testing::LocalServer;
using testing::SimulatedHelper;
using namespace std::chrono_literals;

// The gateway's completion endpoint: a scripted status and NDJSON body, or
// an answer that never comes. Records what it was sent.
class FakeGateway {
public:
    FakeGateway() {
        server.routes().Post("/v1/ai/complete", [this](const httplib::Request& req, httplib::Response& res) {
            {
                std::lock_guard lock(mutex);
                bearers.push_back(req.get_header_value("Authorization"));
                bodies.push_back(json::parse(req.body, nullptr, false));
            }
            if (hang) {
                res.set_chunked_content_provider("application/x-ndjson", [this](size_t, httplib::DataSink& sink) {
                    // Blank lines keep the answer open; a failed write means
                    // the caller has gone.
                    while (sink.write("\n", 1)) std::this_thread::sleep_for(20ms);
                    closed = true;
                    return false;
                });
                return;
            }
            res.status = status;
            res.set_content(body, status == 200 ? "application/x-ndjson" : "application/json");
        });
        server.routes().Post("/v1/tools/weather", [this](const httplib::Request& req, httplib::Response& res) {
            {
                std::lock_guard lock(mutex);
                bearers.push_back(req.get_header_value("Authorization"));
                toolCalls.push_back(json::parse(req.body, nullptr, false));
            }
            res.set_content(weather, "application/json");
        });
        server.start();
    }
    std::string origin() const { return "http://127.0.0.1:" + std::to_string(server.port()); }

    LocalServer server;
    std::atomic<int> status{200};
    std::string body;
    std::atomic<bool> hang{false};
    std::atomic<bool> closed{false};
    std::mutex mutex;
    std::vector<std::string> bearers;
    std::vector<json> bodies;
    std::vector<json> toolCalls;
    std::string weather;
};

// A helper whose device model cannot run, configured for the fake gateway;
// gives the "ready" that follows the configuration.
json configure(SimulatedHelper& helper, const FakeGateway& gateway) {
    helper.control({{"op", "model"}, {"availability", "deviceNotEligible"}});
    helper.send({{"type", "config"},
                 {"cloud", {{"api", gateway.origin()}, {"model", "standard"}, {"agreedAt", 1'700'000'000'000.0}}}});
    for (;;) {
        auto message = helper.next();
        if (message.value("type", "") == "ready") return message;
    }
}

// The "run" messages of run 1 to its "end"; every "token" request on the
// way is answered with `idToken` (none: the answer carries no token).
std::vector<json> polish(SimulatedHelper& helper, const std::optional<std::string>& idToken,
                         const std::string& text = "i has a apple", const std::string& skill = "polish") {
    helper.focus(text);
    helper.holdDown();
    helper.holdUp();
    helper.send({{"type", "run"}, {"skill", skill}});
    std::vector<json> run;
    for (;;) {
        auto message = helper.next(10s);
        if (message.value("type", "") == "token") {
            json answer{{"type", "token"}, {"id", message["id"]}};
            if (idToken) answer["idToken"] = *idToken;
            helper.send(answer);
            continue;
        }
        if (message.value("type", "") != "run") continue;
        run.push_back(message);
        if (message.value("event", "") == "end") return run;
    }
}

std::optional<json> step(const std::vector<json>& run, const std::string& id) {
    std::optional<json> last;
    for (const auto& m : run) {
        if (m.value("event", "") == "step" && m.value("id", "") == id) last = m;
    }
    return last;
}

TEST(CloudEndToEnd, APolishRunWrittenThroughTheGateway) {
    FakeGateway gateway;
    gateway.body = "{\"t\":\"I have\"}\n{\"t\":\" an apple.\"}\n"
                   "{\"done\":true,\"credits\":{\"used\":1,\"left\":2},\"model\":\"m1\"}\n";
    SimulatedHelper helper;
    const auto ready = configure(helper, gateway);
    EXPECT_EQ(ready["skills"], true);
    EXPECT_EQ(ready["skillsWhy"], "");
    EXPECT_EQ(ready["device"], false);

    const auto run = polish(helper, "id-token-1");
    {
        std::lock_guard lock(gateway.mutex);
        ASSERT_EQ(gateway.bodies.size(), 1u);
        EXPECT_EQ(gateway.bearers[0], "Bearer id-token-1");
        EXPECT_EQ(gateway.bodies[0]["tier"], "fast");
        EXPECT_FALSE(gateway.bodies[0].value("runId", "").empty());
        EXPECT_NE(gateway.bodies[0].value("ask", "").find("i has a apple"), std::string::npos);
    }
    std::vector<std::string> partials;
    for (const auto& m : run) {
        if (m["event"] == "partial") partials.push_back(m["text"]);
    }
    EXPECT_FALSE(partials.empty());
    const auto model = step(run, "model");
    ASSERT_TRUE(model);
    EXPECT_EQ((*model)["title"], "Written by Standard");
    EXPECT_EQ((*model)["state"], "done");
    EXPECT_EQ((*model)["detail"], "Apple's model can't run now");
    const auto credits = step(run, "credits");
    ASSERT_TRUE(credits);
    EXPECT_EQ((*credits)["title"], "Credits left: 2");
    ASSERT_GE(run.size(), 2u);
    EXPECT_EQ(run[run.size() - 2], (json{{"type", "run"}, {"run", 1}, {"event", "result"}, {"text", "I have an apple."}}));

    helper.send({{"type", "insert"}, {"text", "I have an apple."}});
    EXPECT_EQ(helper.next(), (json{{"type", "inserted"}, {"ok", true}}));
    EXPECT_EQ(helper.control({{"op", "state"}})["value"], "I have an apple.");
}

TEST(CloudEndToEnd, ACloudFailureWithoutADeviceModelFailsTheRunWithItsLine) {
    struct Case {
        const char* name;
        std::optional<std::string> idToken;
        int status;
        std::string line;
        std::size_t requests;
    };
    const std::vector<Case> cases = {
        {"signed out", std::nullopt, 200, "Signed out: written on this iPhone", 0},
        {"no credits", "id-token-1", 402, "No credits left: written on this iPhone", 1},
    };
    for (const auto& c : cases) {
        FakeGateway gateway;
        gateway.status = c.status;
        gateway.body = c.status == 200 ? "" : "{\"error\":{\"code\":\"no_credits\",\"message\":\"none\"}}";
        SimulatedHelper helper;
        configure(helper, gateway);
        const auto run = polish(helper, c.idToken);
        const auto model = step(run, "model");
        ASSERT_TRUE(model) << c.name;
        EXPECT_EQ((*model)["title"], c.line) << c.name;
        EXPECT_EQ((*model)["state"], "failed") << c.name;
        ASSERT_GE(run.size(), 2u) << c.name;
        EXPECT_EQ(run[run.size() - 2], (json{{"type", "run"}, {"run", 1}, {"event", "error"}, {"code", "failed"}}))
            << c.name;
        std::lock_guard lock(gateway.mutex);
        EXPECT_EQ(gateway.bodies.size(), c.requests) << c.name;
    }
}

TEST(CloudEndToEnd, TheAutomaticSkillLooksUpTheWeatherThroughTheGateway) {
    FakeGateway gateway;
    gateway.weather = json{{"tool", "weather"},
                           {"items", {{{"title", ""},
                                       {"fields", {{"now", true}, {"place", "London, GB"}, {"temperature", 8.0},
                                                   {"condition", "clear"}}}}}},
                           {"source", {{"name", "Weather Co"}}}}
                          .dump();
    SimulatedHelper helper;
    configure(helper, gateway);
    const auto run = polish(helper, "id-token-1", "London weather?", "auto");
    {
        std::lock_guard lock(gateway.mutex);
        ASSERT_EQ(gateway.toolCalls.size(), 1u);
        EXPECT_EQ(gateway.toolCalls[0]["place"], "London");
        EXPECT_EQ(gateway.bearers[0], "Bearer id-token-1");
        EXPECT_TRUE(gateway.bodies.empty());  // nothing was written
    }
    const auto read = step(run, "read");
    ASSERT_TRUE(read);
    EXPECT_EQ((*read)["state"], "done");
    const auto cloud = step(run, "cloud");
    ASSERT_TRUE(cloud);
    EXPECT_EQ((*cloud)["title"], "From Weather Co");
    EXPECT_EQ((*cloud)["state"], "done");
    ASSERT_GE(run.size(), 2u);
    EXPECT_EQ(run[run.size() - 2]["event"], "result");
    EXPECT_EQ(run[run.size() - 2]["text"].get<std::string>().rfind("London: ", 0), 0u) << run[run.size() - 2].dump();
}

TEST(CloudEndToEnd, CancellingAHangingGatewayEndsTheRunWithNothingMore) {
    FakeGateway gateway;
    gateway.hang = true;
    SimulatedHelper helper;
    configure(helper, gateway);
    helper.focus("i has a apple");
    helper.holdDown();
    helper.holdUp();
    helper.send({{"type", "run"}, {"skill", "polish"}});
    const auto token = [&] {
        for (;;) {
            auto message = helper.next();
            if (message.value("type", "") == "token") return message;
        }
    }();
    helper.send({{"type", "token"}, {"id", token["id"]}, {"idToken", "id-token-1"}});
    for (int i = 0; i < 500; ++i) {
        std::lock_guard lock(gateway.mutex);
        if (!gateway.bodies.empty()) break;
        std::this_thread::sleep_for(10ms);
    }
    // What the run said before the cancellation is read first.
    while (helper.helper().readMessage(300ms)) {
    }
    helper.send({{"type", "cancel"}});
    // Nothing of the run follows the cancellation: the next message answers "insert".
    helper.send({{"type", "insert"}, {"text", "x"}});
    for (;;) {
        auto message = helper.next();
        ASSERT_NE(message.value("type", ""), "run") << message.dump();
        if (message.value("type", "") == "inserted") break;
    }
    for (int i = 0; i < 500 && !gateway.closed; ++i) std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(gateway.closed);
}

}  // namespace
}  // namespace velmoran::helper
