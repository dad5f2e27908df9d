// The whole phone keyboard in the scripted host: fingers on the keys, a run
// from the space-bar rail with a scripted reply, the result put in and taken
// back again.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Platform/Runtime/Clock.hpp"
#include "Platform/Runtime/MainQueue.hpp"
#include "Platform/Runtime/Uptime.hpp"
#include "VelmoranKit/Engine/FakeEngine.hpp"
#include "VelmoranKit/Keyboard/RunController.hpp"
#include "VelmoranKit/Keyboard/ScriptedField.hpp"
#include "VelmoranKit/Keyboard/TouchEngine.hpp"
#include "VelmoranKit/Skills/KeyboardSettings.hpp"
#include "VelmoranKit/Voice/VoiceExtras.hpp"
#include "VelmoranKit/Voice/VoiceTyping.hpp"
#include "VelmoranKit/Wiring/KeyboardHost.hpp"
#include "tests/support/Failures.hpp"
#include "tests/support/TempHome.hpp"

namespace velmoran {
namespace {

using Case = RunController::Phase::Case;

// The TempHome member is built before each test body runs and destroyed after it, so every host a
// test makes lives and dies inside one temporary home.
class KeyboardHostTest : public ::testing::Test {
protected:
    testing::TempHome home;
};

TEST_F(KeyboardHostTest, TypesAsAUserWouldShiftingAndChangingPages) {
    KeyboardHost host;
    // The field starts empty with automatic capitals off, so the capital H in the text can only
    // come from the host pressing shift itself.
    host.setField("", "", false, KeyboardModel::Capitals::none);
    host.type("Hi 42, ok?");
    EXPECT_EQ(host.field()->field().text(), "Hi 42, ok?");
    // Text that no key types is refused with a thrown Problem, whereas a tap on an id the screen
    // lacks is answered with false.
    EXPECT_THROW(host.type("\xF0\x9F\x90\x99"), KeyboardHost::Problem) << "no key types an octopus";
    EXPECT_FALSE(host.tap("no-such-element"));
}

TEST_F(KeyboardHostTest, VoiceTypingFollowsTheUsersSettings) {
    {
        KeyboardHost::Options options;
        options.voice = true;
        KeyboardHost host(options);
        ASSERT_TRUE(host.voice());
        EXPECT_FALSE(host.voice()->translate) << "translation is off by default";
        EXPECT_FALSE(host.voice()->onSaid) << "the voice history is off by default";
    }
    // These settings are written before the second host is built, and that host reflects them:
    // translation on, target "fr", and a history callback set.
    const auto settings = KeyboardSettings::shared();
    settings.setVoiceHistory(ClipRetention::week);
    VoiceExtras::setVoiceTranslation(settings, {true, std::nullopt, "fr"});
    KeyboardHost::Options options;
    options.voice = true;
    KeyboardHost host(options);
    EXPECT_TRUE(host.voice()->translate);
    EXPECT_EQ(host.voice()->translateTo(), std::optional<std::string>("fr"));
    EXPECT_TRUE(host.voice()->onSaid);
}

TEST_F(KeyboardHostTest, ARunFromTheRailIsInsertedAndTakenBack) {
    KeyboardHost::Options options;
    // The reply ignores the request and always returns the same text, so the inserted result can
    // be compared exactly.
    auto engine = std::make_shared<FakeEngine>(EngineAvailability::available(), std::vector<std::string>{"Reading"},
                                               platform::Clock::Duration::zero(),
                                               [](const RunRequest&) { return std::string("Hello there!"); });
    options.engine = engine;
    KeyboardHost host(options);
    host.setField("hello there", "");
    ASSERT_TRUE(host.key("space"));
    // Holding space for one second opens the rail's run. Settle then waits until the run reaches
    // its result phase, and a failure prints the phase it stopped in.
    host.hold(*host.key("space"), 1.0);
    ASSERT_TRUE(host.settle([&] { return host.run()->phase().is(Case::result); })) << RunController::name(host.run()->phase());
    // Exactly one request shows that the hold started a single run.
    ASSERT_EQ(engine->requests().size(), 1u);
    EXPECT_TRUE(host.screen().find("run-result"));
    ASSERT_TRUE(host.tap("run-insert"));
    EXPECT_EQ(host.field()->field().text(), "Hello there!");
    // The bar's undo puts back the field text from before the insert.
    ASSERT_TRUE(host.tap("bar-undo"));
    EXPECT_EQ(host.field()->field().text(), "hello there");
    using E = KeyboardEvent;
    // The undo adds nothing to this list: it holds only rail opened, result and inserted, in that
    // order.
    EXPECT_EQ(host.events(), (std::vector<E>{E::railOpened, E::result, E::inserted}));
}

TEST_F(KeyboardHostTest, AScriptLineItCannotPlaySaysWhy) {
    KeyboardHost host;
    // Every refused line below is checked against this "hi" at the end, so none of them may alter
    // the field.
    host.play(R"({"op":"field","before":"hi"})");
    struct Case {
        const char* line;
        const char* says;
    };
    for (const Case& c : std::vector<Case>{
             {"{op", "not a JSON line"},
             {"[1]", "not a JSON object"},
             {R"({"op":"dance"})", "unknown op"},
             {R"({"text":"hi"})", "missing \"op\""},
             {R"({"op":"type"})", "missing \"text\""},
             {R"({"op":"type","text":7})", "wrong type"},
             {R"({"op":"field","before":"a","capitals":"shouty"})", "capitals"},
             {R"({"op":"engine","reply":"x","steps":[1]})", "steps"},
             {R"({"op":"tap","id":"no-such-button"})", "no-such-button"},
             {R"({"op":"tap","id":"run-close"})", "run-close"},
             {R"({"op":"type","text":"\u2603"})", "no key types"},
             {R"({"op":"hold","key":"warp","seconds":1})", "warp"},
             {R"({"op":"hold","key":"space"})", "seconds"},
             {R"({"op":"wait","seconds":0})", "seconds"},
             {R"({"op":"wait","seconds":-1})", "seconds"},
             {R"({"op":"wait","seconds":86400})", "seconds"},
             {R"({"op":"theme","id":"plaid"})", "plaid"},
         }) {
        SCOPED_TRACE(c.line);
        // Each line must throw a Problem whose message contains the fragment. A line that plays
        // without throwing is a failure, and any other exception escapes the test.
        try {
            host.play(c.line);
            ADD_FAILURE() << "played";
        } catch (const KeyboardHost::Problem& problem) {
            EXPECT_NE(std::string(problem.what()).find(c.says), std::string::npos) << problem.what();
        }
    }
    EXPECT_EQ(host.field()->field().text(), "hi");
}

TEST_F(KeyboardHostTest, AHostClosureThatThrowsCostsOnlyItsAnswer) {
    testing::CapturedFailures failures;
    KeyboardHost::Options options;
    // The clipboard closure throws on every call, and starting on the clipboard makes the host ask
    // for it while building the panel. The host must still show a panel, record exactly one
    // failure and close back to the keys.
    options.clipboard = []() -> std::vector<ClipItem> { throw std::runtime_error("store gone"); };
    options.startOnClipboard = true;
    KeyboardHost host(options);
    EXPECT_TRUE(host.screen().find("clipboard-empty") || host.screen().findTag("ClipboardPanel"));
    EXPECT_EQ(failures.all().size(), 1u);
    EXPECT_TRUE(host.tap("run-close"));
    EXPECT_TRUE(host.screen().find("keyboard-keys"));
}

}  // namespace
}  // namespace velmoran
