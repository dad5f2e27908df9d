// Fingers on the keys: a keyboard model over a string target with the
// shipped English keys at 393 points, driven through scripted touches and
// the touch engine on the manual clock, as a keyboard host drives it.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Runtime/Clock.hpp"
#include "Platform/Runtime/MainQueue.hpp"
#include "Platform/Runtime/Uptime.hpp"
#include "Platform/Simulation/TouchFeed.hpp"
#include "VelmoranKit/Keyboard/KeyboardModel+Staging.hpp"
#include "VelmoranKit/Keyboard/KeyboardModel.hpp"
#include "VelmoranKit/Keyboard/RailModel.hpp"
#include "VelmoranKit/Keyboard/StringTarget.hpp"
#include "VelmoranKit/Keyboard/TouchEngine.hpp"
#include "tests/support/TouchDriver.hpp"

namespace velmoran {
namespace {

using platform::Point;
using Capitals = KeyboardModel::Capitals;
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

class TouchEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::MainQueue::shared().setClock(clock);
        model->meet(FieldAsks(Capitals::none, false, false, CrossoverField::text, false, FieldKeys::text()));
        model->changeSettings([&](KeyboardModel::Settings& settings) { settings.haptics = false; });
    }
    void TearDown() override {
        platform::MainQueue::shared().drain();
        platform::MainQueue::shared().setClock(nullptr);
    }
    Point at(const Key& key) {
        auto c = driver.centre(key);
        EXPECT_TRUE(c.has_value()) << key.id();
        return c.value_or(Point{});
    }
    Point at(const char* letter) { return at(Key::charKey(letter)); }
    // Each letter tapped by one finger, 0.15 s apart.
    platform::TouchFeed taps(std::string_view letters) {
        platform::TouchFeed feed(clock);
        double t = 0;
        std::uint64_t id = 1;
        for (char c : letters) {
            const Key key = c == ' ' ? Key::space() : Key::charKey(std::string(1, c));
            feed.tap(id++, at(key), t);
            t += 0.15;
        }
        return feed;
    }
    void play(platform::TouchFeed& feed, double after = 0) { driver.play(feed, after); }
    std::string text() const { return field->text(); }

    std::shared_ptr<platform::ManualClock> clock = std::make_shared<platform::ManualClock>();
    std::shared_ptr<StringTarget> field = std::make_shared<StringTarget>();
    std::shared_ptr<KeyboardModel> model = KeyboardModel::make(field);
    std::shared_ptr<TouchEngine> engine = std::make_shared<TouchEngine>();
    testing::TouchDriver driver{engine, model};
};

TEST_F(TouchEngineTest, FingersTypeWithRollOver) {
    auto feed = taps("hello");
    play(feed);
    EXPECT_EQ(text(), "hello");
    EXPECT_EQ(model->touches(), engine);
    EXPECT_TRUE(engine->presses().empty());
    EXPECT_TRUE(engine->keysDown().empty());

    // A second finger types the first letter when it lands.
    platform::TouchFeed rolled(clock);
    rolled.began(1, at("o"), 0).began(2, at("k"), 0.05);
    play(rolled);
    EXPECT_EQ(text(), "helloo");
    EXPECT_EQ(engine->keysDown().size(), 2u);
    platform::TouchFeed lift(clock);
    lift.ended(1, 0).ended(2, 0.02);
    play(lift);
    EXPECT_EQ(text(), "hellook");
    EXPECT_TRUE(engine->keysDown().empty());
}

TEST_F(TouchEngineTest, HoldsOpenAtTheirTimeAndReleaseInOneStepThen) {
    platform::TouchFeed feed(clock);
    feed.began(1, at("e"), 0);
    play(feed, 0.37);
    EXPECT_FALSE(model->hold().has_value());
    feed = platform::TouchFeed(clock);
    play(feed, 0.011);
    ASSERT_TRUE(model->hold().has_value());
    EXPECT_FALSE(engine->presses().at(1).plain);

    // A release exactly at the hold's time opens and releases the popup at
    // once, even before the wake-up comes.
    engine->reset();
    model->cancelHold();
    driver.late = 0.01;
    platform::TouchFeed exact(clock);
    exact.began(2, at("e"), 0).ended(2, TouchEngine::letterHold);
    const std::string before = text();
    play(exact);
    EXPECT_FALSE(model->hold().has_value());
    EXPECT_GT(text().size(), before.size());
    EXPECT_TRUE(engine->presses().empty());
}

TEST_F(TouchEngineTest, DeleteRepeatsByCharactersThenWords) {
    const std::string words = "one two three four five six seven eight nine ten eleven twelve thirteen";
    field->insertText(words);
    model->syncField();
    platform::TouchFeed feed(clock);
    feed.began(1, at(Key::deleteKey()), 0);
    play(feed, 1.44);
    // One at touch-down, then twelve steps from 0.45 to 1.44 s.
    EXPECT_EQ(text(), words.substr(0, words.size() - 13));
    const std::string characters = text();
    play(feed = platform::TouchFeed(clock), 0.28);  // to 1.72 s: words at 1.53 and 1.71
    EXPECT_LT(text().size() + 4, characters.size());
    EXPECT_EQ(text().find("eleven"), std::string::npos);
    play(feed = platform::TouchFeed(clock).ended(1, 0));
    EXPECT_TRUE(engine->presses().empty());
    EXPECT_FALSE(driver.due().has_value());

    // A wake-up far late takes one step for all it missed.
    field->insertText(" and more words");
    model->syncField();
    driver.late = 100;
    play(feed = platform::TouchFeed(clock).began(2, at(Key::deleteKey()), 0));
    const std::string before = text();
    const double now = platform::Uptime::now() + 1.0;
    engine->woke(now, now, *model);
    EXPECT_EQ(text().size() + 1, before.size());
    engine->reset();

    // A wake-up right at a step whose time since the touch-down rounds just
    // below it still takes the step and asks for a later one.
    const double down = 0.7, due = down + TouchEngine::repeatFrom;
    ASSERT_LT(due - down, TouchEngine::repeatFrom);
    engine->began(3, at(Key::deleteKey()), down, 393, *model);
    const std::string then = text();
    const auto next = engine->woke(due, due, *model);
    EXPECT_EQ(text().size() + 1, then.size());
    ASSERT_TRUE(next.has_value());
    EXPECT_GT(*next, due + 0.05);
    engine->reset();
}

TEST_F(TouchEngineTest, LateWakeUpsArePostponedThreeTimes) {
    platform::TouchFeed feed(clock);
    feed.began(1, at("e"), 0);
    play(feed);
    const double now = platform::Uptime::now() + 1;
    for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(*engine->woke(now, now - 0.06, *model), now + 0.03);
    engine->woke(now, now - 0.06, *model);
    EXPECT_TRUE(model->hold().has_value());
    // A wake-up at a time of NaN leaves the deadlines finite.
    const auto next = engine->woke(nan, 0, *model);
    EXPECT_TRUE(!next || std::isfinite(*next));
}

TEST_F(TouchEngineTest, ShiftAndPageKeysChordInsteadOfRollingOver) {
    // The numbers key held while a digit is typed: letters come back on release.
    platform::TouchFeed feed(clock);
    feed.began(1, at(Key::page(KeyPage::numbers)), 0);
    play(feed);
    ASSERT_EQ(model->page(), KeyPage::numbers);
    feed = platform::TouchFeed(clock);
    feed.tap(2, at("1"), 0).ended(1, 0.2);
    play(feed);
    EXPECT_EQ(text(), "1");
    EXPECT_EQ(model->page(), KeyPage::letters);

    // Shift held while a letter is typed: one capital, then shift goes off.
    feed = platform::TouchFeed(clock);
    feed.began(3, at(Key::shift()), 0).tap(4, at("a"), 0.1).ended(3, 0.3).tap(5, at("b"), 0.5);
    play(feed);
    EXPECT_EQ(text(), "1Ab");

    // Sliding from shift onto a letter types it on release.
    feed = platform::TouchFeed(clock);
    feed.began(6, at(Key::shift()), 0).moved(6, at("z"), 0.1).ended(6, 0.2);
    play(feed);
    EXPECT_EQ(text(), "1AbZ");
}

TEST_F(TouchEngineTest, CancelledTouchesTypeOnlyWhenTheyStayedNear) {
    platform::TouchFeed feed(clock);
    const Point g = at("g");
    feed.began(1, g, 0).moved(1, {g.x, g.y + 15}, 0.05).cancelled(1, 0.1);
    feed.began(2, g, 0.3).moved(2, {g.x + 15, g.y + 15}, 0.35).cancelled(2, 0.4);
    play(feed);
    EXPECT_EQ(text(), "g");
    EXPECT_TRUE(engine->presses().empty());
}

TEST_F(TouchEngineTest, TheRailHoldsTheSpaceBarAgainstOtherTouches) {
    const Point space = at(Key::space());
    platform::TouchFeed feed(clock);
    // Before the rail opens a second finger types the space at once.
    feed.began(1, space, 0).tap(2, at("a"), 0.1);
    play(feed);
    EXPECT_EQ(text(), " a");
    EXPECT_EQ(model->rail().phase(), RailModel::Phase::idle);
    play(feed = platform::TouchFeed(clock).ended(1, 0));

    // Held past its time the rail opens; touches elsewhere make no press.
    feed = platform::TouchFeed(clock);
    feed.began(3, space, 0);
    play(feed, 0.5);
    ASSERT_EQ(model->rail().phase(), RailModel::Phase::rail);
    play(feed = platform::TouchFeed(clock).tap(4, at("b"), 0));
    EXPECT_EQ(text(), " a");
    EXPECT_FALSE(engine->presses().contains(4));
    model->spaceCancelled();
    engine->reset();
}

TEST_F(TouchEngineTest, TheLanguageKeySwitchesOnReleaseWithTwoLanguages) {
    const auto key = driver.centre(Key::language());
    ASSERT_TRUE(key.has_value());
    const KeyboardLanguage before = model->language();
    platform::TouchFeed feed(clock);
    feed.began(1, *key, 0).ended(1, 0.6);
    play(feed);
    EXPECT_NE(model->language(), before);
    EXPECT_FALSE(model->languageMenu().has_value());
}

TEST_F(TouchEngineTest, TheLanguageMenuOfThreeLanguagesOpensAtItsTimeAndHoldsOtherTouches) {
    KeyboardModel::Staging(*model).setLanguages(
        {KeyboardLanguage::english(), KeyboardLanguage::korean(), KeyboardLanguage{"de"}});
    const Point key = at(Key::language());
    platform::TouchFeed feed(clock);
    feed.began(1, key, 0);
    play(feed, 0.29);
    EXPECT_FALSE(model->languageMenu().has_value());
    play(feed = platform::TouchFeed(clock), 0.011);
    ASSERT_TRUE(model->languageMenu().has_value());

    // While the menu is open another finger makes no press and types nothing.
    play(feed = platform::TouchFeed(clock).tap(2, at("a"), 0));
    EXPECT_EQ(text(), "");
    EXPECT_FALSE(engine->presses().contains(2));

    // The finger slides onto the third row and lifts: that language is on.
    const auto menu = *model->languageMenu();
    ASSERT_EQ(menu.rows.size(), 3u);
    const Point third{menu.rows[2].midX(), menu.rows[2].midY()};
    play(feed = platform::TouchFeed(clock).moved(1, third, 0).ended(1, 0.05));
    EXPECT_FALSE(model->languageMenu().has_value());
    EXPECT_EQ(model->language(), menu.languages[2]);
    EXPECT_TRUE(engine->presses().empty());

    // Released before its time, the key only switches to the next language.
    const KeyboardLanguage before = model->language();
    play(feed = platform::TouchFeed(clock).began(3, at(Key::language()), 0).ended(3, 0.2));
    EXPECT_FALSE(model->languageMenu().has_value());
    EXPECT_NE(model->language(), before);

    // A cancelled hold closes the menu and switches nothing.
    const KeyboardLanguage kept = model->language();
    play(feed = platform::TouchFeed(clock).began(4, at(Key::language()), 0), 0.4);
    ASSERT_TRUE(model->languageMenu().has_value());
    play(feed = platform::TouchFeed(clock).moved(4, third, 0).cancelled(4, 0.05));
    EXPECT_FALSE(model->languageMenu().has_value());
    EXPECT_EQ(model->language(), kept);
}

TEST_F(TouchEngineTest, ADownwardStrokeOnATopRowLetterTypesItsFlick) {
    struct Case {
        const char* name;
        double dx, dy;
        const char* typed;
    };
    const Case cases[] = {
        {"twenty points straight down", 0, 20, "2"},
        {"nineteen points", 0, 19, "w"},
        {"steeper than one and a half to one", 13, 20, "2"},
        {"too sideways", 14, 20, "w"},
        {"up instead of down", 0, -20, "w"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        engine->reset();
        field = std::make_shared<StringTarget>();
        model->setTarget(field);
        const Point w = at("w");
        platform::TouchFeed feed(clock);
        feed.began(1, w, 0).moved(1, {w.x + c.dx, w.y + c.dy}, 0.05).ended(1, 0.1);
        play(feed);
        EXPECT_EQ(text(), c.typed);
    }

    // Once taken, the flick stays when the finger comes back up.
    engine->reset();
    field = std::make_shared<StringTarget>();
    model->setTarget(field);
    const Point w = at("w");
    platform::TouchFeed feed(clock);
    feed.began(1, w, 0).moved(1, {w.x, w.y + 25}, 0.05).moved(1, w, 0.1).ended(1, 0.15);
    play(feed);
    EXPECT_EQ(text(), "2");
}

TEST_F(TouchEngineTest, SettleTypesAHeldLetterAndItsReleaseOnlyRemovesIt) {
    platform::TouchFeed feed(clock);
    feed.began(1, at("q"), 0);
    play(feed);
    engine->settle(*model);
    EXPECT_EQ(text(), "q");
    play(feed = platform::TouchFeed(clock).ended(1, 0));
    EXPECT_EQ(text(), "q");
    EXPECT_TRUE(engine->presses().empty());
}

TEST_F(TouchEngineTest, KeysDownAndTheCalloutAreToldOnlyOnChange) {
    std::vector<std::string> told;
    auto watch = engine->observers().observe([&](std::string_view name) { told.emplace_back(name); });
    platform::TouchFeed feed(clock);
    const Point a = at("a"), s = at("s");
    feed.began(1, a, 0).moved(1, {a.x + 1, a.y}, 0.01).moved(1, {a.x + 2, a.y}, 0.02);
    play(feed);
    EXPECT_EQ(std::count(told.begin(), told.end(), "keysDown"), 1);
    ASSERT_TRUE(engine->callout().has_value());
    EXPECT_EQ(engine->callout()->key, Key::charKey("a"));
    // The callout moves with a slide and goes with its press.
    play(feed = platform::TouchFeed(clock).moved(1, s, 0.05));
    ASSERT_TRUE(engine->callout().has_value());
    EXPECT_EQ(engine->callout()->key, Key::charKey("s"));
    play(feed = platform::TouchFeed(clock).ended(1, 0));
    EXPECT_FALSE(engine->callout().has_value());
    EXPECT_EQ(text(), "s");
}

TEST_F(TouchEngineTest, TheModelsObserversHearEachChangeOfATouchOnceWhenItIsHandled) {
    // Switching the language counts an edit in the switch and another in the
    // key's own release, and changes the layout and the language facts.
    std::map<std::string, int> heard;
    std::vector<int> editsWhenTold;
    auto watch = model->observers().observe([&](std::string_view name) {
        heard[std::string(name)] += 1;
        if (name == "edits") editsWhenTold.push_back(model->edits());
    });
    const int edits = model->edits();
    platform::TouchFeed down(clock);
    down.began(1, at(Key::language()), 0);
    play(down);
    heard.clear();
    platform::TouchFeed up(clock);
    up.ended(1, 0.1);
    play(up);
    EXPECT_EQ(model->language().code, "ko");
    EXPECT_EQ(model->edits(), edits + 2);
    EXPECT_EQ(editsWhenTold, std::vector<int>{edits + 2}) << "told once, with the value the release left";
    for (const char* name : {"language", "info", "layout", "edits"}) EXPECT_EQ(heard[name], 1) << name;
    for (const auto& [name, times] : heard) EXPECT_EQ(times, 1) << name;
}

TEST_F(TouchEngineTest, WordsTypedOffCentreTeachTheCalibration) {
    int learned = 0;
    model->changeSettings([&](KeyboardModel::Settings& settings) { settings.touchLearning = true; });
    model->connect({.onTouchCalibrationChange = [&](const TouchCalibration&) { ++learned; }});
    const TouchCalibration fresh = model->touchCalibration();
    for (int word = 0; word < 5; ++word) {
        platform::TouchFeed feed(clock);
        double t = 0;
        std::uint64_t id = 1;
        for (const char* letter : {"t", "h", "e"}) {
            const Point c = at(letter);
            feed.tap(id++, {c.x + 4, c.y + 3}, t);
            t += 0.2;
        }
        feed.tap(id++, at(Key::space()), t);
        play(feed, 0.5);
    }
    EXPECT_EQ(text(), "the the the the the ");
    EXPECT_FALSE(model->touchCalibration() == fresh);
    EXPECT_EQ(learned, 1);  // handed to the host every fifth word
}

TEST_F(TouchEngineTest, BadTouchesEndWithoutHarm) {
    platform::TouchFeed feed(clock);
    feed.ended(99, 0).moved(98, {10, 10}, 0).cancelled(97, 0);
    feed.began(1, {nan, nan}, 0.1).moved(1, {nan, 5}, 0.1).ended(1, 0.1);
    feed.began(2, {std::numeric_limits<double>::infinity(), 5}, 0.2).ended(2, 0.2);
    // A second began for a live id ends the first; times that go back and ended twice.
    feed.began(3, at("a"), 0.3).began(3, at("b"), 0.35).ended(3, 0.2).ended(3, 0.4);
    for (std::uint64_t id = 10; id < 50; ++id) feed.began(id, at("c"), 0.5);
    for (std::uint64_t id = 10; id < 50; ++id) feed.ended(id, 0.6);
    for (int i = 0; i < 10000; ++i) feed.moved(60, {100.0 + i % 7, 150}, 0.7);
    play(feed, 1);
    EXPECT_EQ(text().substr(0, 2), "ab");
    EXPECT_EQ(text().size(), 42u);
    EXPECT_TRUE(engine->presses().empty());
    EXPECT_FALSE(engine->nextDeadline().has_value());

    // Reset mid-hold and the keys changing under a held finger.
    play(feed = platform::TouchFeed(clock).began(70, at("e"), 0), 0.5);
    engine->reset();
    EXPECT_TRUE(engine->keysDown().empty());
    EXPECT_FALSE(engine->callout().has_value());
    play(feed = platform::TouchFeed(clock).began(71, at("r"), 0));
    KeyboardModel::Staging(*model).setPage(KeyPage::numbers);
    engine->keysChanged(*model);
    play(feed = platform::TouchFeed(clock).ended(71, 0));
    EXPECT_TRUE(engine->presses().empty());
    for (const auto& key : engine->keysDown()) ADD_FAILURE() << key.id();

    // A field gone under the fingers: letters, delete and space touch nothing.
    KeyboardModel::Staging(*model).setPage(KeyPage::letters);
    model->setTarget(nullptr);
    feed = platform::TouchFeed(clock);
    feed.tap(80, at("a"), 0).began(81, at(Key::deleteKey()), 0.1).ended(81, 1.0).tap(82, at(Key::space()), 1.1);
    play(feed, 0.5);
    EXPECT_TRUE(engine->presses().empty());
    EXPECT_FALSE(engine->nextDeadline().has_value());
}

}  // namespace
}  // namespace velmoran
