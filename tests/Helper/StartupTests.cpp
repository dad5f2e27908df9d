// Start-up, "ready" and the dispatcher, over the real binary: without test
// mode it tells the truth about this machine; in test mode the simulated
// desktop stands in for a trusted session.
#include <chrono>
#include <source_location>
#include <stdexcept>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include "Platform/Foundation/Json.hpp"

#include "Platform/Runtime/Clock.hpp"
#include "Platform/Desktop/Desktop.hpp"
#include "Platform/Runtime/MainQueue.hpp"
#include "Platform/Simulation/SimulatedDesktop.hpp"
#include "VelmoranHelper/Diagnostics.hpp"
#include "VelmoranHelper/Pipe.hpp"
#include "VelmoranHelper/Startup.hpp"
#include "VelmoranHelper/TestMode.hpp"
#include "tests/support/DesktopControl.hpp"
#include "tests/support/HelperProcess.hpp"
#include "tests/support/TempHome.hpp"

namespace velmoran::helper {
namespace {

using nlohmann::json;
using testing::HelperProcess;
using testing::SimulatedHelper;
using namespace std::chrono_literals;

json readyWith(bool accessibility, bool keys, bool skills, std::string why, bool device, int fnUsage) {
    return json{{"type", "ready"}, {"accessibility", accessibility}, {"keys", keys}, {"skills", skills},
                {"skillsWhy", why}, {"device", device}, {"fnUsage", fnUsage}};
}

TEST(Startup, ThisMachineIsReportedTruthfully) {
    testing::TempHome home;
    HelperProcess helper({{"VELMORAN_HOME", home.path().string()}, {"VELMORAN_SIMULATION", ""}});
    const json truth = readyWith(false, false, false, "device", false, -1);
    EXPECT_EQ(helper.readMessage(), truth);
    helper.send({{"type", "start"}});
    EXPECT_EQ(helper.readMessage(), truth);
    // Nothing answers these: unknown commands, languages left alone, a
    // config without "cloud", and a hold-less run's own refusal comes first.
    helper.send({{"type", "nonsense"}});
    helper.send({{"type", "config"}, {"languages", json::array()}, {"voice", "de-DE"}});
    helper.send({{"type", "run"}, {"skill", "polish"}});
    EXPECT_EQ(helper.readMessage(), (json{{"type", "run"}, {"event", "error"}, {"code", "no_field"}}));
    helper.send({{"type", "config"}, {"cloud", json::object()}});
    EXPECT_EQ(helper.readMessage(), truth);
    helper.send({{"type", "quit"}});
    EXPECT_EQ(helper.readToEnd(), std::optional<std::string>(""));
    EXPECT_EQ(helper.waitExit(), std::optional(0));
}

TEST(Startup, TrustIsAskedAgainAtEachStartAndTheTapIsInstalledOnce) {
    SimulatedHelper helper;
    EXPECT_EQ(helper.firstReady(), readyWith(true, true, true, "", true, -1));
    helper.control({{"op", "trust"}, {"on", false}});
    helper.send({{"type", "start"}});
    EXPECT_EQ(helper.next(), readyWith(false, false, true, "", true, -1));

    helper.control({{"op", "trust"}, {"on", true}});
    helper.send({{"type", "start"}});
    EXPECT_EQ(helper.next(), readyWith(true, true, true, "", true, -1));
    helper.send({{"type", "start"}});
    EXPECT_EQ(helper.next(), readyWith(true, true, true, "", true, -1));
    EXPECT_EQ(helper.control({{"op", "state"}})["taps"], 1);
}

TEST(Startup, ReadyReportsTheModelTheCloudAndTheFnSetting) {
    SimulatedHelper helper;
    helper.control({{"op", "model"}, {"availability", "modelNotReady"}});
    helper.control({{"op", "defaults"}, {"suite", "com.apple.HIToolbox"}, {"key", "AppleFnUsageType"}, {"value", 2}});
    helper.send({{"type", "start"}});
    EXPECT_EQ(helper.next(), readyWith(true, true, false, "model_not_ready", false, 2));

    // A ready cloud with a cloud model lets skills run without the device.
    helper.send({{"type", "config"},
                 {"cloud", {{"api", "https://gateway.invalid"}, {"model", "advanced"}, {"agreedAt", 1.7e12}}}});
    EXPECT_EQ(helper.next(), readyWith(true, true, true, "", false, 2));
    // Without the agreement it cannot.
    helper.send({{"type", "config"}, {"cloud", {{"api", "https://gateway.invalid"}, {"model", "advanced"}}}});
    EXPECT_EQ(helper.next(), readyWith(true, true, false, "model_not_ready", false, 2));

    helper.control({{"op", "defaults"}, {"suite", "com.apple.HIToolbox"}, {"key", "AppleFnUsageType"},
                    {"value", "2"}});
    helper.send({{"type", "start"}});
    EXPECT_EQ(helper.next()["fnUsage"], -1);
}

TEST(Startup, AHoldWithoutAFieldForgetsTheOneBefore) {
    SimulatedHelper helper;
    helper.focus("held words");
    EXPECT_TRUE(helper.holdDown().contains("field"));
    helper.holdUp();
    helper.control({{"op", "field"}, {"none", true}});
    EXPECT_EQ(helper.holdDown(), (json{{"type", "hold"}, {"event", "down"}}));
    helper.holdUp();
    helper.send({{"type", "run"}, {"skill", "polish"}});
    EXPECT_EQ(helper.next(), (json{{"type", "run"}, {"event", "error"}, {"code", "no_field"}}));
}

TEST(Startup, CopyReplacesThePasteboardWithPlainText) {
    SimulatedHelper helper;
    helper.control({{"op", "pasteboard"}, {"items", {{{"public.html", "<b>old</b>"}}}}});
    helper.send({{"type", "copy"}});  // no text: nothing happens
    helper.send({{"type", "copy"}, {"text", "copied/text"}});
    helper.send({{"type", "insert"}});  // answered, so both copies have been handled
    EXPECT_EQ(helper.next(), (json{{"type", "inserted"}, {"ok", false}}));
    EXPECT_EQ(helper.control({{"op", "state"}})["pasteboard"],
              (json{{{"public.utf8-plain-text", "copied/text"}}}));
}

// --- the key watcher's callbacks as messages, in process on a manual clock ----

class HelperWiring : public ::testing::Test {
protected:
    void SetUp() override {
        platform::MainQueue::shared().drain();
        platform::MainQueue::shared().setClock(clock);
        ASSERT_EQ(::pipe(fds), 0);
        ::fcntl(fds[0], F_SETFL, O_NONBLOCK);
        previous = Pipe::setOutput(fds[1]);
        platform::Desktop::useSimulation(desktop);
        desktop->setApplication("Notes", 501);
        platform::SimulatedField field;
        field.value = "words";
        desktop->setField(field);
    }
    void TearDown() override {
        platform::MainQueue::shared().drain();
        Pipe::setOutput(previous);
        ::close(fds[0]);
        ::close(fds[1]);
        platform::Desktop::useDefault();
        platform::MainQueue::shared().setClock(nullptr);
    }
    void key(platform::EventType type, std::int64_t code, std::uint64_t flags = 0) {
        auto passed = desktop->injectKey({type, code, flags, false});
        platform::MainQueue::shared().drain();
        passed.get();
    }
    void advance(std::chrono::milliseconds d) {
        clock->advance(d);
        platform::MainQueue::shared().drain();
    }
    std::vector<json> read() {
        std::vector<json> messages;
        EXPECT_TRUE(Pipe::flush());  // messages leave through the writer thread
        char buffer[4096];
        for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) {
            pending.append(buffer, static_cast<std::size_t>(n));
        }
        for (std::size_t nl; (nl = pending.find('\n')) != std::string::npos;) {
            messages.push_back(json::parse(pending.substr(0, nl)));
            pending.erase(0, nl + 1);
        }
        return messages;
    }

    testing::TempHome home;
    std::shared_ptr<platform::ManualClock> clock = std::make_shared<platform::ManualClock>();
    std::shared_ptr<platform::SimulatedDesktop> desktop = platform::SimulatedDesktop::make();
    int fds[2] = {-1, -1};
    int previous = -1;
    std::string pending;
};

TEST_F(HelperWiring, HoldGesturesAndCapturedKeysBecomeTheirMessages) {
    using platform::EventType;
    constexpr std::uint64_t option = platform::EventFlags::option;
    Helper helper;
    helper.dispatch({{"type", "start"}});
    helper.dispatch({{"type", "capture"}, {"keys", {"tab"}}});
    ASSERT_EQ(read().at(0)["keys"], true);

    struct Case {
        std::chrono::milliseconds held;
        std::int64_t endKey;  // space released, or escape pressed
        json up;
    };
    const Case cases[] = {
        {259ms, 49, {{"type", "hold"}, {"event", "up"}, {"ms", 259.0}, {"cancelled", false}, {"tap", true}}},
        {260ms, 49, {{"type", "hold"}, {"event", "up"}, {"ms", 260.0}, {"cancelled", false}, {"tap", false}}},
        {1500ms, 53, {{"type", "hold"}, {"event", "up"}, {"ms", 1500.0}, {"cancelled", true}, {"tap", false}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.held.count());
        key(EventType::flagsChanged, 58, option);
        key(EventType::keyDown, 49, option);
        key(EventType::keyDown, 125, option);
        key(EventType::keyDown, 126, option);
        key(EventType::keyDown, 12, option);  // q
        key(EventType::keyDown, 18, option);  // 1: no letter, no message
        advance(c.held);
        key(c.endKey == 49 ? EventType::keyUp : EventType::keyDown, c.endKey, option);
        key(EventType::flagsChanged, 58, 0);
        const auto messages = read();
        ASSERT_EQ(messages.size(), 5u);
        EXPECT_EQ(messages[0]["event"], "down");
        EXPECT_EQ(messages[0]["field"]["length"], 5);
        EXPECT_EQ(messages[1], (json{{"type", "hold"}, {"event", "move"}, {"by", 1}}));
        EXPECT_EQ(messages[2], (json{{"type", "hold"}, {"event", "move"}, {"by", -1}}));
        EXPECT_EQ(messages[3], (json{{"type", "hold"}, {"event", "letter"}, {"key", "q"}}));
        EXPECT_EQ(messages[4], c.up);
    }

    key(EventType::keyDown, 48);
    key(EventType::keyDown, 36);  // not asked for: passes, no message
    EXPECT_EQ(read(), (std::vector<json>{{{"type", "key"}, {"key", "tab"}}}));
}

// --- the control socket ---------------------------------------------------------

TEST(TestModeSocket, IsTheUsersAloneAndAnswersEveryLine) {
    SimulatedHelper helper;
    struct stat info {};
    ASSERT_EQ(::stat((helper.directory() / "desktop.sock").c_str(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    auto& desktop = helper.desktop();
    for (const char* line : {"", "not json", "[1,2]", R"({"no":"op"})", R"({"op":"nope"})",
                             R"({"op":"trust","on":"yes"})", R"({"op":"key","type":"down"})",
                             R"({"op":"model","availability":"sometimes"})", R"({"op":"model","error":"oops"})",
                             R"({"op":"mic","permission":"maybe"})", R"({"op":"defaults","key":"k"})",
                             R"({"op":"token"})"}) {
        const auto answer = desktop.request(line);
        ASSERT_TRUE(answer.has_value()) << line;
        const auto parsed = json::parse(*answer);
        EXPECT_EQ(parsed["ok"], false) << line;
        EXPECT_TRUE(parsed["error"].is_string()) << line;
    }
    for (const json& line : {json{{"op", "mic"}, {"permission", "denied"}, {"file", nullptr}, {"fails", true}},
                             json{{"op", "speech"}, {"ready", false}, {"transcript", "hi"}},
                             json{{"op", "model"}, {"languages", {"en", "ko"}}, {"error", "refusal"}},
                             json{{"op", "model"}, {"error", nullptr}},
                             json{{"op", "defaults"}, {"suite", "app.velmoran"}, {"key", "k"}, {"value", {1, "a"}}},
                             json{{"op", "defaults"}, {"suite", "app.velmoran"}, {"key", "k"}, {"value", nullptr}}}) {
        EXPECT_EQ(helper.control(line)["ok"], true);
    }
}

TEST(TestModeState, ListsTheFailuresReported) {
    testing::PrivateDirectory directory;
    testing::TempHome home;
    auto mode = TestMode::open(directory.path());
    ASSERT_TRUE(mode);
    EXPECT_EQ(mode->handle({{"op", "state"}})["failures"], json::array());
    Diagnostics::install();
    platform::reportFailure({platform::Failure::Kind::threw,
                             std::make_exception_ptr(std::logic_error("a reader's fault")),
                             std::source_location::current()});
    const auto failures = mode->handle({{"op", "state"}})["failures"];
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0]["kind"], "threw");
    EXPECT_NE(failures[0]["what"].get<std::string>().find("a reader's fault"), std::string::npos);
    EXPECT_NE(failures[0]["file"].get<std::string>().find("StartupTests.cpp"), std::string::npos);
    platform::setFailureObserver(nullptr);
}

TEST(TestModeSocket, ADirectoryOthersMayWriteIsRefused) {
    testing::PrivateDirectory directory;
    ASSERT_EQ(::chmod(directory.path().c_str(), 0777), 0);
    testing::TempHome home;
    HelperProcess helper({{"VELMORAN_HOME", home.path().string()},
                          {"VELMORAN_SIMULATION", directory.path().string()}});
    EXPECT_EQ(helper.readToEnd(), std::optional<std::string>(""));
    EXPECT_EQ(helper.waitExit(), std::optional(78));
    EXPECT_FALSE(std::filesystem::exists(directory.path() / "desktop.sock"));
}

}  // namespace
}  // namespace velmoran::helper
