/*
 * Tests Keys, a key watcher that turns an Option+Space hold into hold callbacks, reports arrows,
 * letters, Return and Escape during a hold, captures chosen keys pressed without chord modifiers,
 * and treats a long lone Fn press as dictation. Most tests call handle() directly; its return
 * value says whether the event passes on, while callbacks are queued on the shared MainQueue and
 * run only when the test drains it. One ManualClock drives both the queue and Keys, so durations
 * and timers move only when a test advances them. KeysTapTest adds a SimulatedDesktop so that
 * start() installs a tap and injected events travel through it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Platform/Runtime/Clock.hpp"
#include "Platform/Desktop/Desktop.hpp"
#include "Platform/Runtime/MainQueue.hpp"
#include "Platform/Simulation/SimulatedDesktop.hpp"
#include "VelmoranHelper/Keys.hpp"

namespace {

using namespace std::chrono_literals;
using velmoran::helper::Keys;
using velmoran::platform::Desktop;
using velmoran::platform::EventType;
using velmoran::platform::KeyEvent;
using velmoran::platform::MainQueue;
using velmoran::platform::ManualClock;
using velmoran::platform::SimulatedDesktop;
namespace Flags = velmoran::platform::EventFlags;

// Key codes fed to the watcher; the tests rely only on their names, and Key::letter is checked
// against kA, kQ and kOne further down.
constexpr std::int64_t kSpace = 49, kReturn = 36, kTab = 48, kEscape = 53, kDown = 125, kUp = 126, kFn = 63;
constexpr std::int64_t kOption = 58, kA = 0, kQ = 12, kOne = 18;

// Builders for the three event kinds; flags hold the modifier bits down at that moment, and only a
// key-down can be marked as an auto-repeat.
KeyEvent down(std::int64_t code, std::uint64_t flags = 0, bool repeat = false) {
    return {EventType::keyDown, code, flags, repeat};
}
KeyEvent up(std::int64_t code, std::uint64_t flags = 0) { return {EventType::keyUp, code, flags, false}; }
// A flagsChanged event names the modifier key that changed; a flags value of 0 means that key was
// released.
KeyEvent flags(std::int64_t code, std::uint64_t f) { return {EventType::flagsChanged, code, f, false}; }

// A watcher on a manual clock whose callbacks write to a log.
class KeysTest : public ::testing::Test {
protected:
    // The queue is drained before the clock is installed so callbacks left over from an earlier
    // test cannot reach this log; giving the queue the same clock as Keys makes queued timers fire
    // on advance().
    void SetUp() override {
        MainQueue::shared().drain();
        MainQueue::shared().setClock(clock);
        keys = Keys::make(clock);
        keys->onHoldDown = [this] { log.push_back("down"); };
        keys->onHoldMove = [this](int by) { log.push_back("move " + std::to_string(by)); };
        keys->onHoldLetter = [this](std::string l) { log.push_back("letter " + l); };
        // Records whether the hold was cancelled and keeps its duration in lastMs for the duration
        // test.
        keys->onHoldUp = [this](double ms, bool cancelled) {
            log.push_back(std::string("up ") + (cancelled ? "cancelled" : "done"));
            lastMs = ms;
        };
        keys->onCaptured = [this](std::string k) { log.push_back("key " + k); };
        keys->onFnDown = [this] { log.push_back("fn down"); };
        keys->onFnUp = [this] { log.push_back("fn up"); };
    }
    // Drains, then detaches the clock so the shared queue keeps no clock from a finished test, and
    // restores the default desktop that KeysTapTest replaced.
    void TearDown() override {
        MainQueue::shared().drain();
        MainQueue::shared().setClock(nullptr);
        Desktop::useDefault();
    }

    // Feeds events; answers, for each, whether it passed. Callbacks run
    // after, as they would once the tap has answered.
    std::vector<bool> feed(const std::vector<KeyEvent>& events) {
        std::vector<bool> passed;
        // Every event is answered before any callback runs, because draining happens only after
        // the loop.
        for (const auto& e : events) passed.push_back(keys->handle(e));
        MainQueue::shared().drain();
        return passed;
    }
    // Moves time and then drains, so any timer that has come due runs inside this call.
    void advance(std::chrono::milliseconds d) {
        clock->advance(d);
        MainQueue::shared().drain();
    }
    // Option's own flag event passes, while the Space press with Option is swallowed and starts
    // the hold; ASSERT stops the test if no hold began.
    void holdOptionSpace() {
        ASSERT_EQ(feed({flags(kOption, Flags::option), down(kSpace, Flags::option)}),
                  (std::vector<bool>{true, false}));
    }

    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<Keys> keys;
    std::vector<std::string> log;
    // Stays -1 until a hold ends.
    double lastMs = -1;
};

using Log = std::vector<std::string>;
using Passed = std::vector<bool>;

TEST_F(KeysTest, HoldWithArrowsReportsMovesAndOneUpAndSwallowsThem) {
    holdOptionSpace();
    // Two Down presses and one Up press give move 1, move 1, move -1; the key-ups and the repeated
    // Space are swallowed without a report, and the Space release ends the hold as done.
    EXPECT_EQ(feed({down(kDown, Flags::option), up(kDown, Flags::option), down(kDown, Flags::option),
                    up(kDown, Flags::option), down(kUp, Flags::option), up(kUp, Flags::option),
                    down(kSpace, Flags::option, true), up(kSpace, Flags::option)}),
              Passed(8, false));
    // Option's release afterwards is the user's own and passes.
    EXPECT_EQ(feed({flags(kOption, 0)}), Passed{true});
    EXPECT_EQ(log, (Log{"down", "move 1", "move 1", "move -1", "up done"}));
    EXPECT_FALSE(keys->holding());
}

TEST_F(KeysTest, CallbacksRunOnlyAfterTheHandlerHasAnswered) {
    // Calls handle without draining to show the callback is queued rather than run inside the
    // handler.
    keys->handle(down(kSpace, Flags::option));
    EXPECT_TRUE(log.empty());
    MainQueue::shared().drain();
    EXPECT_EQ(log, Log{"down"});
}

TEST_F(KeysTest, EscapeCancelsAndTheLaterSpaceReleasePasses) {
    holdOptionSpace();
    // Escape's key-down is swallowed and cancels at once; its release and the Space release then
    // pass, since no hold remains for them to belong to.
    EXPECT_EQ(feed({down(kEscape, Flags::option)}), Passed{false});
    EXPECT_EQ(feed({up(kEscape, Flags::option), up(kSpace, Flags::option)}), (Passed{true, true}));
    EXPECT_EQ(log, (Log{"down", "up cancelled"}));
}

TEST_F(KeysTest, ReturnEndsTheHoldNotCancelled) {
    holdOptionSpace();
    EXPECT_EQ(feed({down(kReturn, Flags::option)}), Passed{false});
    EXPECT_EQ(log, (Log{"down", "up done"}));
}

TEST_F(KeysTest, HoldDurationComesFromTheClock) {
    holdOptionSpace();
    // The clock moves without a drain, so the duration comes from clock readings at press and
    // release: 120ms gives lastMs 120.0. The second hold, 900ms later, shows each hold is measured
    // from its own start.
    clock->advance(120ms);
    feed({up(kSpace, Flags::option)});
    EXPECT_DOUBLE_EQ(lastMs, 120.0);

    holdOptionSpace();
    clock->advance(900ms);
    feed({up(kSpace, Flags::option)});
    EXPECT_DOUBLE_EQ(lastMs, 900.0);
}

TEST_F(KeysTest, ReleasingOptionFirstEndsTheHoldAtOnce) {
    holdOptionSpace();
    // The Option release passes as usual and ends the hold then, without waiting for Space.
    EXPECT_EQ(feed({flags(kOption, 0)}), Passed{true});
    EXPECT_EQ(log, (Log{"down", "up done"}));
    // The space release that follows belongs to no hold any more.
    EXPECT_EQ(feed({up(kSpace)}), Passed{true});
    EXPECT_EQ(log.size(), 2u);
}

TEST_F(KeysTest, OnlyOptionAmongTheChordKeysStartsAHold) {
    struct Case {
        std::uint64_t flags;
        bool starts;
    };
    // Option alone, or with Shift or secondaryFn, starts a hold; Command or Control alongside
    // Option, or Space without Option, leaves Space passing. Each case releases Space so the next
    // one starts idle.
    for (auto c : {Case{Flags::option, true}, Case{Flags::option | Flags::shift, true},
                   Case{Flags::option | Flags::secondaryFn, true}, Case{Flags::option | Flags::command, false},
                   Case{Flags::option | Flags::control, false}, Case{0, false}, Case{Flags::shift, false}}) {
        SCOPED_TRACE(c.flags);
        log.clear();
        EXPECT_EQ(feed({down(kSpace, c.flags)}), Passed{!c.starts});
        EXPECT_EQ(keys->holding(), c.starts);
        feed({up(kSpace, c.flags)});
        EXPECT_EQ(log, (c.starts ? Log{"down", "up done"} : Log{}));
    }
}

TEST_F(KeysTest, AutoRepeatedOptionSpaceWhileIdleIsSwallowedAndStartsNothing) {
    // An auto-repeat can arrive with no hold running; it is still swallowed but reports nothing.
    EXPECT_EQ(feed({down(kSpace, Flags::option, true)}), Passed{false});
    EXPECT_FALSE(keys->holding());
    EXPECT_TRUE(log.empty());
}

TEST_F(KeysTest, LettersAreReportedInLowerCaseAndOtherKeysSwallowedSilently) {
    holdOptionSpace();
    // Shift+A still reports lower-case "a"; letters report on key-down only, so up(kA) adds
    // nothing, and the digit key and Tab are swallowed silently while the hold carries on.
    EXPECT_EQ(feed({down(kA, Flags::option | Flags::shift), up(kA, Flags::option), down(kQ, Flags::option),
                    down(kOne, Flags::option), up(kOne, Flags::option), down(kTab, Flags::option)}),
              Passed(6, false));
    EXPECT_EQ(log, (Log{"down", "letter a", "letter q"}));
    EXPECT_TRUE(keys->holding());
}

TEST_F(KeysTest, EveryLetterKeyMapsToItsLetter) {
    const std::string letters = "abcdefghijklmnopqrstuvwxyz";
    const int codes[] = {0, 11, 8, 2, 14, 3, 5, 4, 34, 38, 40, 37, 46, 45, 31, 35, 12, 15, 1, 17, 32, 9, 13, 7, 16, 6};
    // Codes pair with letters by position; codes outside the table, negative or far too large
    // included, yield '\0'.
    for (std::size_t i = 0; i < letters.size(); ++i) EXPECT_EQ(velmoran::helper::Key::letter(codes[i]), letters[i]);
    for (int code : {18, 49, 63, 125, -1, 1000}) EXPECT_EQ(velmoran::helper::Key::letter(code), '\0');
}

TEST_F(KeysTest, PassThroughLeavesKeysAloneButStillEndsAHold) {
    // Return is captured beforehand to show that passthrough also overrides capture.
    keys->setCapture({"return"});
    holdOptionSpace();
    keys->passthrough = true;
    // With passthrough switched on mid-hold, Down is not reported and even the Space release
    // passes while the hold stays open.
    EXPECT_EQ(feed({down(kDown, Flags::option), up(kSpace, Flags::option)}), (Passed{true, true}));
    EXPECT_TRUE(keys->holding());
    // Only the Option release still ends the hold.
    EXPECT_EQ(feed({flags(kOption, 0)}), Passed{true});
    EXPECT_FALSE(keys->holding());

    // While in passthrough, a fresh Option+Space, the captured Return and a repeated Space all
    // pass and log nothing.
    EXPECT_EQ(feed({down(kSpace, Flags::option), down(kReturn), down(kSpace, Flags::option, true)}),
              (Passed{true, true, true}));
    EXPECT_EQ(log, (Log{"down", "up done"}));
}

TEST_F(KeysTest, CapturedKeysOnlyWithoutChordModifiers) {
    struct Case {
        std::vector<std::string> capture;
        KeyEvent event;
        bool captured;
    };
    // A captured key reports only on key-down with none of Command, Option or Control held; Shift
    // is allowed. "space" and "a" in the list capture nothing here.
    const Case cases[] = {
        {{"return"}, down(kReturn), true},
        {{"return"}, down(kReturn, Flags::shift), true},
        {{"return"}, down(kReturn, Flags::command), false},
        {{"return"}, down(kReturn, Flags::option), false},
        {{"return"}, down(kReturn, Flags::control), false},
        {{"return"}, up(kReturn), false},
        {{"return"}, down(kTab), false},
        {{"tab", "escape"}, down(kTab), true},
        {{"tab", "escape"}, down(kEscape), true},
        {{"tab", "escape"}, down(kReturn), false},
        {{"space", "a"}, down(kSpace), false},
        {{}, down(kReturn), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.capture) + " code " + std::to_string(c.event.code));
        log.clear();
        keys->setCapture(c.capture);
        EXPECT_EQ(feed({c.event}), Passed{!c.captured});
        if (c.captured) {
            ASSERT_EQ(log.size(), 1u);
            EXPECT_EQ(log[0].substr(0, 4), "key ");
        } else {
            EXPECT_TRUE(log.empty());
        }
    }
    keys->setCapture({"return", "bogus", "tab"});
    // Unknown names such as "bogus" are dropped, and capture() returns the names that remain as a
    // set.
    EXPECT_EQ(keys->capture(), (std::set<std::string>{"return", "tab"}));
}

TEST_F(KeysTest, CapturedKeyReportsItsName) {
    keys->setCapture({"return", "tab", "escape"});
    // Names are reported in the order the keys arrive.
    feed({down(kReturn), down(kTab), down(kEscape)});
    EXPECT_EQ(log, (Log{"key return", "key tab", "key escape"}));
}

TEST_F(KeysTest, FnHeldLongEnoughStartsAndEndsDictationOnce) {
    // The Fn flag event passes; dictation starts 220ms after the first press.
    EXPECT_EQ(feed({flags(kFn, Flags::secondaryFn)}), Passed{true});
    advance(100ms);
    // The flag event repeats while Fn stays down; it must not restart the timer.
    feed({flags(kFn, Flags::secondaryFn)});
    // 100ms plus 119ms is 219ms, so nothing has fired yet. Had the repeat at 100ms restarted the
    // timer, it would fire at 320ms instead.
    advance(119ms);
    EXPECT_TRUE(log.empty());
    advance(1ms);
    EXPECT_EQ(log, Log{"fn down"});
    advance(2s);
    // The release passes and reports fn up once; the second release at 245 adds nothing.
    EXPECT_EQ(feed({flags(kFn, 0)}), Passed{true});
    EXPECT_EQ(log, (Log{"fn down", "fn up"}));
    feed({flags(kFn, 0)});
    EXPECT_EQ(log.size(), 2u);
}

TEST_F(KeysTest, ShortFnTapStartsNothing) {
    feed({flags(kFn, Flags::secondaryFn)});
    advance(100ms);
    feed({flags(kFn, 0)});
    advance(1s);
    EXPECT_TRUE(log.empty());
    // A release before 220ms leaves no timer pending on the clock, not just a silent one.
    EXPECT_EQ(clock->timers(), 0);
}

TEST_F(KeysTest, FnWithAnotherKeyIsAChordNotDictation) {
    feed({flags(kFn, Flags::secondaryFn)});
    advance(50ms);
    // Any other key while Fn is down marks a chord: both events pass and the timer never fires,
    // even after a whole second.
    EXPECT_EQ(feed({down(kUp, Flags::secondaryFn), up(kUp, Flags::secondaryFn)}), (Passed{true, true}));
    advance(1s);
    EXPECT_TRUE(log.empty());
    feed({flags(kFn, 0)});
    // The next Fn press is a fresh one.
    feed({flags(kFn, Flags::secondaryFn)});
    advance(220ms);
    EXPECT_EQ(log, Log{"fn down"});
}

TEST_F(KeysTest, FnInPassThroughStartsNoDictation) {
    keys->passthrough = true;
    // In passthrough, Fn is never timed, so no dictation callbacks run.
    feed({flags(kFn, Flags::secondaryFn)});
    advance(1s);
    feed({flags(kFn, 0)});
    EXPECT_TRUE(log.empty());
}

TEST_F(KeysTest, FnTimerOfAWatcherThatIsGoneDoesNothing) {
    feed({flags(kFn, Flags::secondaryFn)});
    // The watcher is destroyed while its timer is pending; when the timer comes due it must not
    // reach the destroyed watcher's callbacks.
    keys.reset();
    advance(1s);
    EXPECT_TRUE(log.empty());
}

// --- the tap ------------------------------------------------------------------

class KeysTapTest : public KeysTest {
protected:
    void SetUp() override {
        KeysTest::SetUp();
        // Base SetUp runs first; the base TearDown restores the default desktop afterwards.
        Desktop::useSimulation(desktop);
    }
    bool inject(KeyEvent e) {
        // injectKey returns a future holding the tap's answer; draining lets work queued on the
        // main queue, callbacks included, run before the answer is read.
        auto answer = desktop->injectKey(e);
        MainQueue::shared().drain();
        return answer.get();
    }
    std::shared_ptr<SimulatedDesktop> desktop = SimulatedDesktop::make();
};

TEST_F(KeysTapTest, StartInstallsOneTapThatSeesInjectedKeys) {
    // A second start keeps the one tap it has already installed.
    EXPECT_TRUE(keys->start());
    EXPECT_TRUE(keys->start());
    EXPECT_EQ(desktop->taps(), 1);
    // Plain A passes, Option+Space and Option+A are swallowed, and the hold runs through the tap
    // exactly as it does with handle().
    EXPECT_TRUE(inject(down(kA)));
    EXPECT_FALSE(inject(down(kSpace, Flags::option)));
    EXPECT_FALSE(inject(down(kA, Flags::option)));
    EXPECT_FALSE(inject(up(kSpace, Flags::option)));
    EXPECT_EQ(log, (Log{"down", "letter a", "up done"}));
}

TEST_F(KeysTapTest, RefusedTapLeavesTheWatcherDeaf) {
    desktop->setTapAllowed(false);
    // With the tap refused, start fails, the watcher is not listening and injected events pass
    // untouched.
    EXPECT_FALSE(keys->start());
    EXPECT_FALSE(keys->listening());
    EXPECT_TRUE(inject(down(kSpace, Flags::option)));
    EXPECT_TRUE(log.empty());
    // Allowed later, a second start succeeds.
    desktop->setTapAllowed(true);
    EXPECT_TRUE(keys->start());
    EXPECT_FALSE(inject(down(kSpace, Flags::option)));
}

TEST_F(KeysTapTest, ThisMachineRefusesTheTap) {
    // The default desktop is used again inside this test, and it refuses the tap, so start fails
    // outside the simulation.
    Desktop::useDefault();
    EXPECT_FALSE(keys->start());
}

TEST_F(KeysTapTest, ATapDisabledByTheSystemIsEnabledAgainByItsNotice) {
    ASSERT_TRUE(keys->start());
    for (auto reason : {EventType::tapDisabledByTimeout, EventType::tapDisabledByUserInput}) {
        // For each disabling reason, the notice makes the watcher enable its tap again, and the
        // future reports that.
        auto enabled = desktop->disableTaps(reason);
        MainQueue::shared().drain();
        EXPECT_TRUE(enabled.get());
        EXPECT_FALSE(inject(down(kSpace, Flags::option)));
        // Releases Space so the next reason starts with no hold.
        inject(up(kSpace, Flags::option));
    }
}

TEST_F(KeysTapTest, EventsPassOnceTheWatcherIsGone) {
    ASSERT_TRUE(keys->start());
    // With the watcher destroyed, its tap no longer swallows anything.
    keys.reset();
    EXPECT_TRUE(inject(down(kSpace, Flags::option)));
}

}  // namespace
