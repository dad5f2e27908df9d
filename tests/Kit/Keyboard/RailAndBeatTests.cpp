// The space bar's hold machine, its menu geometry, the delete repeat schedule
// and the keyboard beat on the manual clock.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Platform/Runtime/Failure.hpp"
#include "Platform/Runtime/MainQueue.hpp"
#include "VelmoranKit/Keyboard/DeleteRepeat.hpp"
#include "VelmoranKit/Keyboard/KeyboardBeat.hpp"
#include "VelmoranKit/Keyboard/RailModel.hpp"
#include "VelmoranKit/Records/Diagnostics.hpp"
#include "tests/support/Failures.hpp"
#include "tests/support/TempHome.hpp"

namespace velmoran {
namespace {

using Outcome = RailModel::Outcome;
using Phase = RailModel::Phase;
using platform::Point;
using platform::Rect;

// Five menu names; HoldMenuLayout::order expects them as {0, 1, 3, 4, 2}, so index 2 ("Auto") ends
// up in the bottom row, the one nearest the space key.
const std::vector<std::string> fiveNames{"Polish", "Translate", "Auto", "Reply", "Shorter"};
// A space key whose top is at y = 300: rows of 38 pt above it.
const Rect space{{100, 300}, {200, 40}};

// Each case presses at time 0 and releases at upAt. A release at 0.29 is still a tap and one at
// 0.30 is already a hold, which puts the hold delay at 0.3 seconds. A release timed before the
// press counts as a tap, not as a long hold.
TEST(RailModel, ReleasesByPhaseAndTime) {
    struct Case {
        const char* name;
        double upAt;
        bool hasText;
        Outcome expected;
    };
    const std::vector<Case> cases{
        {"a tap", 0.29, true, Outcome::space()},
        {"a hold past the delay with text", 0.30, true, Outcome::run(2)},
        {"a hold past the delay without text", 0.5, false, Outcome::nothingToWorkOn()},
        {"time going back", -3, true, Outcome::space()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh model per case, so no phase or lit stop carries over from one row to the next.
        RailModel rail;
        rail.down(0, Point{150, 320});
        EXPECT_EQ(rail.up(c.upAt, c.hasText), c.expected);
        EXPECT_EQ(rail.phase(), Phase::idle);
        // With no rows set, stop 2 is lit on every release, which is why the hold case runs stop
        // 2.
        EXPECT_EQ(rail.lit(), 2);
        EXPECT_FALSE(rail.cancelled());
    }
    // A release with no press before it yields none, not a space.
    RailModel idle;
    EXPECT_EQ(idle.up(1, true), Outcome::none());
    // Run outcomes compare by their stop number.
    EXPECT_NE(Outcome::run(1), Outcome::run(2));
}

// Each case presses at (150, 320) at time 0 and makes a single move; only a model with slides on
// can turn the press into a trackpad.
TEST(RailModel, SlidesTurnIntoATrackpadOnlyPastTheirBound) {
    struct Case {
        const char* name;
        double at;
        Point to;
        bool trackpad;
    };
    // Pressed at (150, 320), time 0.
    const std::vector<Case> cases{
        {"21 pt sideways, 2 down, young: bound 4", 0.1, {171, 322}, true},
        {"19 pt sideways stays under the threshold", 0.1, {169, 322}, false},
        {"15 pt sideways after the delay", 0.31, {135, 320}, true},
        {"30 sideways and 20 up: bound 38", 0.1, {180, 300}, false},
        {"not a number", 0.1, {std::nan(""), 320}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RailModel rail;
        // Slides must be on before the press; the model at the end shows that without them even a
        // 100 pt slide stays a press.
        rail.setSlides(true);
        rail.down(0, Point{150, 320});
        rail.move(c.to, c.at);
        EXPECT_EQ(rail.isTrackpad(), c.trackpad);
        if (c.trackpad) {
            // The sideways threshold the cases expect is 20 pt before 0.3 seconds and 14 pt after.
            // A 21 pt slide at 0.1 converts and a 19 pt slide does not; a 15 pt slide at 0.31
            // clears the 14 pt threshold.
            const double threshold = c.at < 0.3 ? 20 : 14;
            // slidFrom is where the threshold was crossed, not where the finger is: a move to 171
            // gives 150 + 20 = 170, and a move to 135 gives 150 - 14 = 136.
            EXPECT_EQ(rail.slidFrom().x, c.to.x > 150 ? 150 + threshold : 150 - threshold);
            // A press that became a trackpad releases as none, never as a space or a run.
            EXPECT_EQ(rail.up(c.at + 1, true), Outcome::none());
        }
    }
    RailModel off;
    off.down(0, Point{150, 320});
    off.move({250, 320}, 0.1);
    EXPECT_FALSE(off.isTrackpad()) << "without slides the press never becomes a trackpad";
}

// A 6 pt sideways drift, below either trackpad threshold, pushes the opening deadline later. Both
// expected deadlines fit the later of 0.3 after the press and 0.12 after the drift: 10.25 + 0.12 =
// 10.37, while 10.1 + 0.12 = 10.22 falls before 10.3.
TEST(RailModel, ASidewaysDriftDelaysTheOpening) {
    RailModel rail;
    rail.setSlides(true);
    rail.down(10, Point{150, 320});
    rail.move({156, 320}, 10.25);
    ASSERT_TRUE(rail.opensAt());
    EXPECT_NEAR(*rail.opensAt(), 10.37, 1e-9);
    // 10.33 is past the 0.3 hold delay but still before the pushed deadline, so the release is a
    // space.
    EXPECT_EQ(rail.up(10.33, true), Outcome::space());

    // The same model takes a new press, and down starts over from it.
    rail.down(10, Point{150, 320});
    rail.move({156, 320}, 10.1);
    EXPECT_NEAR(*rail.opensAt(), 10.3, 1e-9) << "a wait that ends before the hold delay shows nothing";
    // A move at the deadline itself opens the menu; after that no deadline is left.
    rail.move({156, 320}, 10.3);
    EXPECT_TRUE(rail.isOpen());
    EXPECT_FALSE(rail.opensAt()) << "only while pressing";

    // A wake-up at the very deadline opens it, though 0.47 - 0.17 rounds below the delay.
    RailModel exact;
    // Moving to the press point itself keeps the drift at zero, so only reaching opensAt can open
    // the menu.
    exact.down(0.17, Point{150, 320});
    exact.move({150, 320}, *exact.opensAt());
    EXPECT_TRUE(exact.isOpen());
}

// Diagnostics write under a temporary home. Counting "rail.open" events before and after the test
// isolates the openings this test makes.
TEST(RailModel, PicksCancelsAndRelights) {
    testing::TempHome home;
    Diagnostics::shared().configure(true, Diagnostics::Writer::keyboard);
    Diagnostics::shared().flush();
    // Flushes first so that events still buffered are counted.
    const auto opened = [] {
        Diagnostics::shared().flush();
        int n = 0;
        for (const auto& e : Diagnostics::shared().held().events) n += e.e == "rail.open";
        return n;
    };
    const int before = opened();

    RailModel rail;
    int buzzes = 0;
    // Counts buzzes: one when the menu opens, one for each change of lit stop, and one on coming
    // back from a cancel.
    rail.setHaptic([&] { ++buzzes; });
    rail.setRows(HoldMenuLayout::rows(fiveNames, space, 0));
    const auto& rows = rail.rows();
    ASSERT_EQ(rows.size(), 5u);
    // (200, 320) is on the space key, below the panel, so the automatic stop is lit when the menu
    // opens at 0.35.
    rail.down(0, Point{200, 320});
    rail.move({200, 320}, 0.35);
    EXPECT_TRUE(rail.isOpen());
    EXPECT_TRUE(rail.menuWasUp());
    EXPECT_EQ(rail.lit(), 2) << "below the menu is the automatic stop";
    EXPECT_EQ(buzzes, 1);

    rail.move({200, rows[0].rect.midY()}, 0.4);
    EXPECT_EQ(rail.lit(), 0);
    EXPECT_EQ(buzzes, 2);
    // Row 0's left edge is at x 93 (see the layout test), so this move goes to x 48, 45 pt outside
    // the column, which cancels.
    const double left = rows[0].rect.minX() - 45;
    rail.move({left, rows[0].rect.midY()}, 0.5);
    EXPECT_TRUE(rail.cancelled());
    EXPECT_EQ(rail.lit(), 0) << "a cancel keeps the lit stop";
    rail.move({200, rows[0].rect.midY()}, 0.6);
    EXPECT_FALSE(rail.cancelled());
    EXPECT_EQ(buzzes, 3) << "coming back buzzes even on the same stop";
    rail.move({left, rows[0].rect.midY()}, 0.7);
    // Releasing while cancelled runs nothing.
    EXPECT_EQ(rail.up(0.8, true), Outcome::none());

    // A second press and hold on the same model lights row 3's stop and runs that stop on release.
    rail.down(1, Point{200, 320});
    rail.move({200, rows[3].rect.midY()}, 1.4);
    EXPECT_EQ(rail.lit(), rows[3].stop);
    EXPECT_EQ(rail.up(1.5, true), Outcome::run(rows[3].stop));
    EXPECT_EQ(opened() - before, 2) << "noted once per opening";
    // Switched off again so that later tests start with quiet diagnostics.
    Diagnostics::shared().configure(false, Diagnostics::Writer::keyboard);
}

// Rising from y 320 to 270 moves the finger into the menu column above the key top at 300. Once
// the menu has the press, a 60 pt sideways slide no longer makes it a trackpad, even with slides
// on.
TEST(RailModel, TheMenuColumnKeepsThePressFromBecomingATrackpad) {
    RailModel rail;
    rail.setSlides(true);
    rail.setRows(HoldMenuLayout::rows(fiveNames, space, 0));
    rail.down(0, Point{200, 320});
    rail.move({200, 270}, 0.1);
    EXPECT_TRUE(rail.menuHasIt());
    rail.move({260, 272}, 0.2);
    EXPECT_FALSE(rail.isTrackpad());
}

// order drops empty names and puts stop 2 last every time, adding it even when the list is empty
// or has no third name.
TEST(HoldMenuLayout, OrdersAndSizesTheRows) {
    struct Case {
        std::vector<std::string> names;
        std::vector<int> order;
    };
    const std::vector<Case> cases{
        {{"A", "", "Auto", "D", ""}, {0, 3, 2}},
        {{}, {2}},
        {{"A", "B"}, {0, 1, 2}},
        {fiveNames, {0, 1, 3, 4, 2}},
    };
    for (const auto& c : cases) EXPECT_EQ(HoldMenuLayout::order(c.names), c.order);

    // The same five names get 36 pt rows when the key top is at y 200 and 38 pt rows at y 300, so
    // row height depends on the room above the key.
    EXPECT_EQ(HoldMenuLayout::rowHeightFor(fiveNames, {{100, 200}, {200, 40}}, 0), 36);
    EXPECT_EQ(HoldMenuLayout::rowHeightFor(fiveNames, space, 0), 38);
    const auto panel = HoldMenuLayout::panel(fiveNames, space, 0);
    // Worked numbers: the panel widens the 200 pt key by 12 on each side (x 88, width 224), ends 8
    // pt above the key top (y 292) and is 200 tall, so it starts at y 92.
    EXPECT_EQ(panel, (Rect{{88, 300 - 8 - 200}, {224, 200}}));
    const auto rows = HoldMenuLayout::rows(fiveNames, space, 0);
    // Rows sit 5 pt inside the panel: x 93 = 88 + 5, y 97 = 92 + 5 and width 214 = 224 - 10. Five
    // 38 pt rows end at 97 + 190 = 287.
    EXPECT_EQ(rows.front(), (RailModel::Row{0, {{93, 97}, {214, 38}}}));
    EXPECT_EQ(rows.back().stop, 2);
    EXPECT_EQ(rows.back().rect.maxY(), 300 - 8 - 5);

    // A space key above the top of the keyboard gives no rows, never a negative height.
    EXPECT_EQ(HoldMenuLayout::rowHeightFor(fiveNames, {{100, -50}, {200, 40}}, 0), 0);
    EXPECT_TRUE(HoldMenuLayout::rows(fiveNames, {{100, -50}, {200, 40}}, 0).empty());
    // A model given no rows at all, held past the delay, opens with stop 2 still lit.
    RailModel rail;
    rail.down(0, Point{1, 1});
    rail.move({1, 1}, 0.5);
    EXPECT_EQ(rail.lit(), 2) << "no rows: the automatic stop stays lit";
}

// next(t) gives the time of the repeat after t. The first repeat comes at 0.45, letters follow
// every 0.09 up to 1.44, and from 1.53 on words follow every 0.18. A NaN time starts over at 0.45.
TEST(DeleteRepeat, ScheduleLettersThenWords) {
    EXPECT_EQ(DeleteRepeat::next(0), 0.45);
    EXPECT_EQ(DeleteRepeat::next(0.45), 0.54);
    EXPECT_EQ(DeleteRepeat::next(1.44), 1.53);
    EXPECT_EQ(DeleteRepeat::next(1.53), 1.71);
    EXPECT_EQ(DeleteRepeat::next(std::nan("")), 0.45);

    // The ticks at 0.45, 0.54, ..., 1.44 make (1.44 - 0.45) / 0.09 + 1 = 12 letters. The range
    // 1.45 to 1.89 holds the word ticks 1.53, 1.71 and 1.89, so a tick at the end of a range is
    // counted.
    const auto early = DeleteRepeat::steps(0, 1.45);
    EXPECT_EQ(early, std::vector<DeleteRepeat::Step>(12, DeleteRepeat::Step::letter));
    EXPECT_EQ(DeleteRepeat::steps(1.45, 1.89),
              std::vector<DeleteRepeat::Step>(3, DeleteRepeat::Step::word));
    // The first tick is at 0.45, so a range ending at 0.44 holds none; a reversed range holds none
    // either.
    EXPECT_TRUE(DeleteRepeat::steps(0, 0.44).empty());
    EXPECT_TRUE(DeleteRepeat::steps(2, 1).empty());

    // An hour of repeats, asked step by step as a caller would.
    double last = 0;
    std::size_t words = 0;
    // Asking range by range, from each tick to the next, must count each boundary tick exactly
    // once, so the running sum equals a single count over the whole span.
    while (last < 3600) {
        const double next = DeleteRepeat::next(last);
        words += DeleteRepeat::steps(last, next).size();
        last = next;
    }
    EXPECT_EQ(words, DeleteRepeat::steps(0, last).size());
    // The total is 12 letters plus one step per 0.18 from 1.53 onward, 1.53 itself included. The
    // 1e-6 keeps a quotient that should be whole from flooring one short.
    EXPECT_EQ(words, 12 + static_cast<std::size_t>(std::floor((last - 1.53) / 0.18 + 1e-6)) + 1);
    // Even a span of 1e300 seconds yields at most 65536 steps.
    EXPECT_LE(DeleteRepeat::steps(0, 1e300).size(), 1u << 16) << "a bounded answer";
}

// Each test runs the shared main queue on its own manual clock, so timers fire only when pass
// moves the clock.
class KeyboardBeatTest : public ::testing::Test {
protected:
    void SetUp() override { platform::MainQueue::shared().setClock(clock); }
    void TearDown() override {
        // Pending work is drained before the clock is taken away.
        platform::MainQueue::shared().drain();
        platform::MainQueue::shared().setClock(nullptr);
    }
    // Drains before and after advancing, so work that is already due runs at the old time and
    // timers that come due run at the new time.
    void pass(double seconds) {
        platform::MainQueue::shared().drain();
        clock->advance(std::chrono::duration_cast<platform::Clock::Duration>(std::chrono::duration<double>(seconds)));
        platform::MainQueue::shared().drain();
    }
    std::shared_ptr<KeyboardBeat> beat() {
        auto b = KeyboardBeat::make();
        // The beat reads the manual clock as seconds since its epoch.
        b->now = [c = clock] { return std::chrono::duration<double>(c->now().time_since_epoch()).count(); };
        b->onBeat = [this](double late, KeyboardBeat::Pace pace) { beats.push_back({late, pace}); };
        return b;
    }
    struct Seen {
        double late;
        KeyboardBeat::Pace pace;
    };
    std::vector<Seen> beats;
    std::shared_ptr<platform::ManualClock> clock = std::make_shared<platform::ManualClock>();
};

// start beats at once, busy and not late. Busy beats come one second apart, and the beat five
// seconds after the start is already idle.
TEST_F(KeyboardBeatTest, BusyForFiveSecondsThenIdle) {
    using Pace = KeyboardBeat::Pace;
    auto b = beat();
    b->start();
    ASSERT_EQ(beats.size(), 1u);
    EXPECT_EQ(beats[0].pace, Pace::busy);
    EXPECT_EQ(beats[0].late, 0);
    for (int i = 0; i < 5; ++i) pass(1);
    ASSERT_EQ(beats.size(), 6u);
    EXPECT_EQ(beats[4].pace, Pace::busy);
    EXPECT_EQ(beats[5].pace, Pace::idle) << "five seconds after the start";
    // Four quiet seconds at the idle pace bring no beat.
    pass(4);
    EXPECT_EQ(beats.size(), 6u);
    // A stir switches the pace to busy and pulls the next beat to within a second.
    b->stir();
    EXPECT_EQ(b->pace(), Pace::busy);
    pass(1);
    EXPECT_EQ(beats.size(), 7u) << "a stir brings the next beat within a second";
    b->stir();
    const double due = b->due();
    b->stir();
    EXPECT_EQ(b->due(), due) << "at the busy pace a stir only records the time";

    // While underWay returns true, the pace stays busy even through 20 seconds without a stir.
    b->underWay = [] { return true; };
    pass(20);
    EXPECT_EQ(beats.back().pace, Pace::busy);
    // wake beats at once, so its lateness is 0.
    b->wake();
    EXPECT_EQ(beats.back().late, 0);

    // Raw names match exactly, case included.
    EXPECT_EQ(KeyboardBeat::fromRaw("idle"), Pace::idle);
    EXPECT_EQ(KeyboardBeat::fromRaw("Idle"), std::nullopt);
    EXPECT_EQ(KeyboardBeat::rawValue(Pace::busy), "busy");
}

TEST_F(KeyboardBeatTest, LatenessStopsAndThrowingHandlers) {
    auto b = beat();
    b->start();
    // After start, the next beat falls due at 1 on the beat's clock.
    EXPECT_EQ(b->due(), 1);
    // The beat is fired by hand three seconds after it was due.
    clock->advance(std::chrono::seconds(4));
    b->fired();
    EXPECT_NEAR(beats.back().late, 2.8, 1e-9);

    // This handler stops the beat from inside the beat that wake fires, so no timer is left and
    // ten seconds bring no more beats.
    b->onBeat = [&](double, KeyboardBeat::Pace) { b->stop(); };
    b->wake();
    EXPECT_FALSE(b->hasTimer()) << "a handler that stops the beat schedules nothing";
    const auto count = beats.size();
    pass(10);
    EXPECT_EQ(beats.size(), count);

    {
        // Captures reported failures: a throwing handler is reported once, and the beat still
        // schedules its next timer.
        testing::CapturedFailures failures;
        b->onBeat = [](double, KeyboardBeat::Pace) { throw std::runtime_error("beat"); };
        b->start();
        EXPECT_EQ(failures.all().size(), 1u);
        EXPECT_TRUE(b->hasTimer()) << "the beat goes on";
        b->stop();
    }
    b->onBeat = nullptr;

    // A pending timer must not keep the beat alive: once the last strong reference is dropped and
    // time passes, the weak pointer has expired.
    std::weak_ptr<KeyboardBeat> gone = b;
    b->start();
    b.reset();
    pass(2);
    EXPECT_TRUE(gone.expired());

    int runs = 0;
    // timed runs its body once and returns the body's value, 1 * 7.
    EXPECT_EQ(KeyProbe::timed("x", 1, [&] { return ++runs * 7; }), 7);
    EXPECT_EQ(runs, 1);
}

}  // namespace
}  // namespace velmoran
