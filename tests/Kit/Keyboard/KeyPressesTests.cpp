// The keys view's bridge to the touch engine: touch events in, key states
// and the bubble out, the engine woken at its deadlines; and fingers typing
// through the keys view into a scripted field.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Runtime/Clock.hpp"
#include "Platform/Runtime/MainQueue.hpp"
#include "Platform/Runtime/Uptime.hpp"
#include "Platform/Simulation/TouchFeed.hpp"
#include "Platform/UI/Host.hpp"
#include "VelmoranKit/Keyboard/KeyboardModel.hpp"
#include "VelmoranKit/Keyboard/KeyboardView.hpp"
#include "VelmoranKit/Keyboard/ScriptedField.hpp"
#include "VelmoranKit/Keyboard/TouchEngine.hpp"

namespace velmoran {
namespace {

namespace ui = platform::ui;
using platform::Point;
using Phase = ui::TouchPhase;

class KeyPressesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The shared main queue runs on the fixture's manual clock, so wake-ups that the presses
        // schedule fire only while run() or a touch feed advances that clock.
        platform::MainQueue::shared().setClock(clock);
        // The model meets a text field, with the arguments shown, before any touch arrives, and
        // haptics are switched off for every test in this fixture.
        model->meet(FieldAsks(KeyboardModel::Capitals::none, false, false, CrossoverField::text, false,
                              FieldKeys::text()));
        model->changeSettings([&](KeyboardModel::Settings& settings) { settings.haptics = false; });
    }
    void TearDown() override {
        // The host goes first and the presses second, and then the queue is drained, so that
        // anything they left queued runs while the clock is still set; the clock is detached only
        // after that.
        host.reset();
        presses.reset();
        platform::MainQueue::shared().drain();
        platform::MainQueue::shared().setClock(nullptr);
    }
    // Looks up the key's frame at the fixture width and returns its centre. A key that is not on
    // the page records a failure naming the key's id and returns a default point, so the test goes
    // on.
    Point at(const Key& key) {
        for (const auto& f : model->frames(width))
            if (f.key == key) return {f.rect.midX(), f.rect.midY()};
        ADD_FAILURE() << key.id();
        return {};
    }
    Point at(const char* letter) { return at(Key::charKey(letter)); }
    // Each call hands over the whole set of touches that are current, so the tests list every
    // finger still down, not just the one that changed.
    void events(std::vector<ui::SpatialTouch> e) { presses->update(e, width, *model); }
    // Lets time pass as a device does, in small steps.
    void run(double seconds) {
        // Time advances in steps of at most 0.01 s up to the end; for example, run(0.5) takes
        // about fifty steps, and the last one is clipped to end exactly.
        const double end = platform::Uptime::now() + seconds;
        platform::TouchFeed feed(clock);
        while (platform::Uptime::now() < end) feed.runTo(std::min(end, platform::Uptime::now() + 0.01));
    }
    std::string text() const { return field->field().text(); }

    // Every lookup and every update uses this one width, so the points from at() fall on the keys
    // that the presses lay out.
    static constexpr double width = 393;
    std::shared_ptr<platform::ManualClock> clock = std::make_shared<platform::ManualClock>();
    std::shared_ptr<ScriptedField> field = std::make_shared<ScriptedField>();
    std::shared_ptr<KeyboardModel> model = KeyboardModel::make(field);
    std::shared_ptr<KeyPresses> presses = KeyPresses::make();
    std::unique_ptr<ui::Host> host;
};

TEST_F(KeyPressesTest, TwoFingersAreFollowedEachOnItsOwn) {
    // Finger 1 lands first and is then reported again together with finger 2. Both keys are down,
    // the bubble follows the newer finger on "s", and two touches are begun.
    events({{1, Phase::active, at("a")}});
    events({{1, Phase::active, at("a")}, {2, Phase::active, at("s")}});
    EXPECT_TRUE(presses->press(Key::charKey("a"))->down());
    EXPECT_TRUE(presses->press(Key::charKey("s"))->down());
    ASSERT_TRUE(presses->callout().has_value());
    EXPECT_EQ(presses->callout()->key, Key::charKey("s"));
    EXPECT_EQ(presses->begun().size(), 2u);
    // Ending finger 1 lifts only "a". Finishing with finger 2 ends the last touch, which clears
    // the bubble and the begun set, and the text "as" shows that each key typed on its own lift,
    // in order.
    events({{1, Phase::ended, at("a")}, {2, Phase::active, at("s")}});
    EXPECT_FALSE(presses->press(Key::charKey("a"))->down());
    EXPECT_TRUE(presses->press(Key::charKey("s"))->down());
    presses->finish({{2, Phase::ended, at("s")}}, *model);
    EXPECT_FALSE(presses->press(Key::charKey("s"))->down());
    EXPECT_FALSE(presses->callout().has_value());
    EXPECT_TRUE(presses->begun().empty());
    EXPECT_EQ(text(), "as");
}

TEST_F(KeyPressesTest, IgnoredTouchesStayIgnoredAndResetStartsThemAnew) {
    // A touch the engine refused (at no place) is not begun again.
    const double nowhere = std::numeric_limits<double>::quiet_NaN();
    events({{1, Phase::active, Point{nowhere, nowhere}}});
    events({{1, Phase::active, at("d")}});
    EXPECT_FALSE(presses->engine()->presses().contains(1));
    EXPECT_EQ(presses->begun().size(), 1u);

    events({{2, Phase::active, at("f")}});
    ASSERT_TRUE(presses->press(Key::charKey("f"))->down());
    // A reset lifts the held "f", clears the bubble and drops any pending wake-up.
    presses->reset();
    EXPECT_FALSE(presses->press(Key::charKey("f"))->down());
    EXPECT_FALSE(presses->callout().has_value());
    EXPECT_FALSE(presses->waking());
    // After a reset the same finger begins anew.
    events({{1, Phase::active, at("g")}});
    EXPECT_TRUE(presses->press(Key::charKey("g"))->down());
    events({{1, Phase::ended, at("g")}});
    EXPECT_EQ(text(), "g");
}

TEST_F(KeyPressesTest, CancelsReachTheEngineAsCancels) {
    // Each finger drifts 30 points right and down off its key before it is cancelled, once through
    // update and once through finish. Nothing is typed, and the engine is left holding no presses.
    const Point h = at("h");
    events({{1, Phase::active, h}});
    events({{1, Phase::active, Point{h.x + 30, h.y + 30}}});
    events({{1, Phase::cancelled, Point{h.x + 30, h.y + 30}}});
    const Point j = at("j");
    events({{2, Phase::active, j}});
    events({{2, Phase::active, Point{j.x + 30, j.y + 30}}});
    presses->finish({{2, Phase::cancelled, Point{j.x + 30, j.y + 30}}}, *model);
    EXPECT_EQ(text(), "");
    EXPECT_TRUE(presses->engine()->presses().empty());
}

TEST_F(KeyPressesTest, OneWakeUpWaitsForTheEnginesDeadline) {
    // A finger that is down arms a wake-up. Once 0.5 s have passed the hold is open and no
    // deadline is pending any more.
    events({{1, Phase::active, at("e")}});
    EXPECT_TRUE(presses->waking());
    run(0.5);
    EXPECT_TRUE(model->hold().has_value());
    EXPECT_FALSE(presses->waking()) << "no deadline after the hold opened";
    events({{1, Phase::ended, at("e")}});
    EXPECT_FALSE(presses->waking());

    // Delete repeats while held, then stops with its finger.
    field->field().set("abcdef", "", "");
    model->syncField();
    events({{2, Phase::active, at(Key::deleteKey())}});
    run(0.6);
    EXPECT_EQ(text(), "abc");
    EXPECT_TRUE(presses->waking());
    events({{2, Phase::ended, at(Key::deleteKey())}});
    EXPECT_FALSE(presses->waking());
    run(1);
    EXPECT_EQ(text(), "abc");
}

TEST_F(KeyPressesTest, ScriptedFingersTypeThroughTheKeysView) {
    // The host builds the keys view at the fixture width and a height of 216, and observing the
    // model makes it rebuild when the model changes.
    host = std::make_unique<ui::Host>([m = model, p = presses](const ui::Env& env) { return KeyboardView{m, p}.body(env); },
                                      platform::Size{width, 216});
    host->observe(model->observers());
    host->update();
    platform::TouchFeed feed(clock);
    double t = 0;
    std::uint64_t id = 1;
    // Finger n begins at t and ends at t + 0.12, with t stepping by 0.09 per letter. So "h" is
    // down from 0 to 0.12 and "e" from 0.09 to 0.21, which makes each pair of neighbouring fingers
    // overlap by 0.03 s.
    for (const char* letter : {"h", "e", "l", "l", "o"}) {
        // Each finger lands before the one before it lifts.
        feed.began(id, at(letter), t).ended(id, t + 0.12);
        t += 0.09;
        ++id;
    }
    // Records where each finger began. The end of a touch is scripted without a point, so every
    // later phase of that id is delivered at its starting place instead.
    std::vector<std::pair<std::uint64_t, Point>> places;
    feed.play([&](const platform::ScriptedTouch& touch, double) {
        Point where = touch.point;
        for (auto& [i, p] : places)
            if (i == touch.id && touch.phase != platform::ScriptedTouch::Phase::began) where = p;
        if (touch.phase == platform::ScriptedTouch::Phase::began) places.emplace_back(touch.id, touch.point);
        const Phase phase = touch.phase == platform::ScriptedTouch::Phase::ended       ? Phase::ended
                            : touch.phase == platform::ScriptedTouch::Phase::cancelled ? Phase::cancelled
                                                                                       : Phase::active;
        // Each touch is sent only to the "keyboard-keys" node, and the test stops if that node
        // does not take it.
        ASSERT_TRUE(host->touch("keyboard-keys", {ui::SpatialTouch{static_cast<int>(touch.id), phase, where}}));
    });
    // Even with the fingers overlapping, the letters arrive in order, and the last key is up once
    // its finger has lifted.
    EXPECT_EQ(text(), "hello");
    EXPECT_FALSE(presses->press(Key::charKey("o"))->down());
}

}  // namespace
}  // namespace velmoran
