// Touch calibration and its learner and store, and key resolution.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Platform/Foundation/Json.hpp"

#include "Platform/Foundation/Defaults.hpp"
#include "VelmoranKit/Keyboard/TouchLearner.hpp"
#include "VelmoranKit/Keyboard/TouchModel.hpp"
#include "tests/support/TempHome.hpp"

namespace velmoran {
namespace {

using platform::Point;
using platform::Rect;
using platform::Size;

TEST(TouchCalibration, LearnsOffsetsWithinTheirBounds) {
    TouchCalibration c(platform::Date{0});
    c.add("a", {5, 0});
    EXPECT_EQ(c.offset("a"), (Size{0, 0})) << "one sample teaches nothing";
    for (int i = 0; i < 3000; ++i) c.add(i % 2 ? "s" : "d", {5, 0});
    EXPECT_NEAR(c.areas[2].n, 150, 0.01);
    EXPECT_NEAR(c.offset("a").width, 5 * 150.0 / 160, 0.01);
    EXPECT_NEAR(c.offset("s").width, 5 * 150.0 / 160, 0.01) << "the key's own part stays zero";
    EXPECT_EQ(c.offset("q"), (Size{0, 0})) << "another area";
    EXPECT_EQ(c.offset("1"), (Size{0, 0})) << "a slot without an area";

    TouchCalibration clamp(platform::Date{0});
    clamp.add("q", {30, -40});
    EXPECT_EQ(clamp.keys.at("q").x, 24);
    EXPECT_EQ(clamp.keys.at("q").y, -32);
    for (int i = 0; i < 500; ++i) clamp.add(i % 2 ? "w" : "e", {24, 32});
    EXPECT_EQ(clamp.offset("w").width, 8);
    EXPECT_EQ(clamp.offset("w").height, 12);
    clamp.add("e", {NAN, 1});
    clamp.add("e", {INFINITY, 1});
    EXPECT_TRUE(std::isfinite(clamp.areas[0].x)) << "samples that are not numbers are dropped";
    clamp.add("1", {3, 3});
    EXPECT_FALSE(clamp.keys.contains("1"));

    EXPECT_EQ(TouchCalibration(platform::Date{0}).readout(),
              "q–t    0 taps  x +0.0  y +0.0\ny–p    0 taps  x +0.0  y +0.0\na–g    0 taps  x +0.0  y +0.0\n"
              "h–l    0 taps  x +0.0  y +0.0\nz–v    0 taps  x +0.0  y +0.0\nb–m    0 taps  x +0.0  y +0.0\n"
              "spread  x 0.0  y 0.0");
    TouchCalibration few(platform::Date{0});
    few.keys["h"] = few.areas[3] = TouchCalibration::Tally{2, 6, -4, 20, 10};
    EXPECT_EQ(few.readout().substr(few.readout().find("h–l")), std::string("h–l    2 taps  x +3.0  y -2.0\n")
        + "z–v    0 taps  x +0.0  y +0.0\nb–m    0 taps  x +0.0  y +0.0\nspread  x 1.0  y 1.0");
    EXPECT_EQ(few.weight(), 2);
}

TEST(TouchCalibration, JsonAndTheStore) {
    testing::TempHome home;
    auto defaults = platform::Defaults::suite("touch-test");
    const TouchCalibrationStore store(defaults);
    TouchCalibration c(platform::Date{1000});
    c.add("a", {1, 2});
    c.add("a", {3, 4});
    store.save(c);
    EXPECT_EQ(store.load(), c);
    const auto stored = nlohmann::json::parse(defaults->data(TouchCalibrationStore::key)->bytes);
    EXPECT_EQ(stored.at("since"), 1000);
    EXPECT_EQ(stored.at("areas").size(), 6u);
    EXPECT_NEAR(stored.at("keys").at("a").at("n").get<double>(), 1 + 1 - 1.0 / 150, 1e-12) << "faded, then added";

    EXPECT_EQ(store.load(platform::Date{999}), c) << "reset date before the start: kept";
    EXPECT_NE(store.load(platform::Date{1001}), c);
    EXPECT_FALSE(defaults->object(TouchCalibrationStore::key)) << "a later reset date removes it";

    // Stored data that is no calibration gives a fresh one and stays.
    auto good = nlohmann::json(c);
    std::vector<std::pair<const char*, nlohmann::json>> bad{
        {"version 2", [&] { auto j = good; j["version"] = 2; return j; }()},
        {"five areas", [&] { auto j = good; j["areas"].erase(0); return j; }()},
        {"seven areas", [&] { auto j = good; j["areas"].push_back(j["areas"][0]); return j; }()},
        {"no keys", [&] { auto j = good; j.erase("keys"); return j; }()},
        {"a string count", [&] { auto j = good; j["keys"]["a"]["n"] = "2"; return j; }()},
        {"a negative count", [&] { auto j = good; j["keys"]["a"]["n"] = -1; return j; }()},
        {"a count that is null", [&] { auto j = good; j["areas"][2]["x"] = nullptr; return j; }()},
    };
    for (const auto& [why, json] : bad) {
        defaults->set(TouchCalibrationStore::key, platform::DefaultsValue::Data{json.dump()});
        const auto loaded = store.load();
        EXPECT_TRUE(loaded.keys.empty()) << why;
        EXPECT_TRUE(defaults->object(TouchCalibrationStore::key)) << why;
    }
    auto huge = good;
    huge["areas"][2]["n"] = 1e308;
    defaults->set(TouchCalibrationStore::key, platform::DefaultsValue::Data{huge.dump()});
    const auto loaded = store.load();
    EXPECT_TRUE(std::isfinite(loaded.offset("a").width));
    store.reset();
    EXPECT_FALSE(defaults->object(TouchCalibrationStore::key));
}

TEST(TouchLearner, LearnsWordsThatStand) {
    const Rect a{{0, 0}, {30, 40}}, s{{30, 0}, {30, 40}};
    TouchCalibration c(platform::Date{0});
    TouchLearner learner;
    learner.tapped("a", "a", {18, 22}, a, true);
    learner.tapped("s", "s", {47, 25}, s, true);
    EXPECT_EQ(learner.wordEnded("as ", c), 2) << "trailing spaces are skipped";
    EXPECT_NEAR(c.keys.at("a").x, 3 * (1 - 1.0 / 150), 1e-12) << "faded by the s sample after it";
    EXPECT_TRUE(learner.word.empty());

    learner.tapped("a", "a", {18, 22}, a, true);
    EXPECT_EQ(learner.wordEnded("ab", c), 0) << "the field shows another word";

    // Typed, deleted once, retyped on a neighbour: the deleted touch counts
    // for the neighbour.
    learner.tapped("a", "a", {28, 20}, a, true);
    learner.deleted();
    learner.tapped("s", "s", {45, 20}, s, true);
    ASSERT_TRUE(learner.word.back().credit);
    EXPECT_EQ(learner.word.back().credit->width, -17);
    EXPECT_EQ(learner.wordEnded("s", c), 2);
    learner.tapped("a", "a", {28, 20}, a, true);
    learner.deleted();
    learner.tapped("a", "a", {15, 20}, a, true);
    EXPECT_FALSE(learner.word.back().credit) << "the same slot again";
    learner.tapped("a", "a", {28, 20}, a, true);
    learner.deleted();
    learner.deleted();
    EXPECT_FALSE(learner.retracted) << "a second delete in a row";

    learner.discard();
    for (int i = 0; i < 41; ++i) learner.tapped("a", "a", {15, 20}, a, true);
    EXPECT_EQ(learner.wordEnded(std::string(41, 'a'), c), 0) << "41 taps learn nothing";

    // A Korean syllable against its three keys.
    learner.tapped("g", "ㅎ", {15, 20}, a, true);
    learner.tapped("k", "ㅏ", {15, 20}, a, true);
    learner.tapped("s", "ㄴ", {15, 20}, a, true);
    EXPECT_EQ(learner.wordEnded("한. ", c), 3);
    EXPECT_EQ(TouchLearner::strokes("과", 3), (std::vector<std::string>{"ㄱ", "ㅗ", "ㅏ"}));
    EXPECT_EQ(TouchLearner::strokes(std::string(100000, 'x') + "yz!", 2), (std::vector<std::string>{"y", "z"}));
    EXPECT_TRUE(TouchLearner::strokes("...", 2).empty());
}

KeyFrame frame(const char* text, Rect rect, std::optional<std::string> slot = std::nullopt) {
    return KeyFrame{Key::charKey(text), rect, 0, slot ? slot : std::optional<std::string>(text), false};
}

TEST(TouchModel, ResolvesTouches) {
    const std::vector<KeyFrame> row{frame("a", {{0, 0}, {30, 40}}), frame("s", {{35, 0}, {30, 40}}),
                                    frame("d", {{70, 0}, {30, 40}}),
                                    KeyFrame{Key::space(), {{0, 50}, {100, 40}}, 1, std::nullopt, false}};
    auto weights = [](double a, double s) {
        return TouchModel::Weight([a, s](const std::string& k) -> std::optional<double> {
            return k == "a" ? a : k == "s" ? s : 0.0;
        });
    };
    const TouchModel::Weight none = [](const std::string&) { return std::optional<double>(); };
    struct Case {
        const char* name;
        Point point;
        TouchModel::Weight weight;
        std::optional<std::string> key;
    } cases[] = {
        {"2 pt left and 5 pt above", {-2, -5}, none, "a"},
        {"between two keys: the closer", {32.8, 20}, none, "s"},
        {"between two keys: a tie keeps the first", {32.5, 20}, none, "a"},
        {"far below", {50, 900}, none, "space"},
        {"the space bar, whatever the weights", {50, 70}, weights(1, 0), "space"},
        {"nil weights", {26, 20}, none, "a"},
        {"all zero", {26, 20}, weights(0, 0), "a"},
        {"the heavier of two at the same distance", {32.5, 20}, weights(0.5, 1), "s"},
        {"a floor for the unlikely", {32.5, 20}, weights(0.01, 1), "s"},
        {"exactly on the centre", {15, 20}, weights(0.001, 1), "a"},
        {"a point that is not a number", {NAN, 20}, weights(1, 1), std::nullopt},
    };
    for (const auto& c : cases) {
        const auto key = TouchModel::resolve(c.point, row, c.weight, nullptr, std::nullopt);
        std::optional<std::string> name;
        if (key) name = key->is(Key::Kind::space) ? "space" : key->text();
        EXPECT_EQ(name, c.key) << c.name;
    }
    EXPECT_EQ(TouchModel::resolve({1, 1}, {}, none, nullptr, std::nullopt), std::nullopt);
    EXPECT_EQ(TouchModel::nearest({1, 1}, {}), nullptr);
    EXPECT_EQ(TouchModel::sigma(0.25, 5, 7.5), 6.25);
    EXPECT_EQ(TouchModel::sigma(std::nullopt, 5, 7.5), 5);
    EXPECT_EQ(TouchModel::sigma(0.05, 5, 7.5), 7.5);
    EXPECT_EQ(TouchModel::distance({-3, 44}, {{0, 0}, {30, 40}}), 9 + 16);

    // A learnt offset moves the key's centre.
    TouchCalibration learnt(platform::Date{0});
    for (int i = 0; i < 400; ++i) learnt.add(i % 2 ? "s" : "a", {6, 0});
    const auto shifted = TouchModel::resolve({34, 20}, row, weights(1, 1), &learnt, std::nullopt);
    ASSERT_TRUE(shifted);
    EXPECT_EQ(shifted->text(), "a") << "the a key's learnt centre is right of its middle";

    // Empty and inverted rectangles never let a score that is not a number win.
    const std::vector<KeyFrame> odd{frame("a", {{10, 10}, {0, 0}}), frame("s", {{50, 50}, {-20, -20}})};
    EXPECT_TRUE(TouchModel::resolve({12, 12}, odd, weights(1, 1), nullptr, 0.2));
}

}  // namespace
}  // namespace velmoran
