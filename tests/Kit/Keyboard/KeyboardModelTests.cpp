// The keyboard model's state and set-up.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Runtime/MainQueue.hpp"
#include "VelmoranKit/Keyboard/KeyboardModel+Staging.hpp"
#include "VelmoranKit/Keyboard/KeyboardModel.hpp"
#include "VelmoranKit/Keyboard/RailModel.hpp"
#include "tests/support/MemoryTextTarget.hpp"

namespace velmoran {
namespace {

using namespace std::chrono_literals;

// Builds a test skill named "Skill " plus its id, with an optional rail stop, an optional letter
// key and a deleted flag.
Skill skill(std::string id, std::optional<int> stop, std::optional<std::string> key = std::nullopt,
            bool deleted = false) {
    Skill s;
    s.id = id;
    s.name = "Skill " + id;
    s.runsFrom.railStop = stop;
    s.runsFrom.key = std::move(key);
    s.deleted = deleted;
    return s;
}

// The built-in automatic skill at stop 2, the only skill that stop accepts.
Skill autoSkill() {
    Skill s = skill(std::string(Skill::autoID), 2);
    s.builtIn = true;
    return s;
}

class KeyboardModelTest : public ::testing::Test {
protected:
    // The main queue runs on a manual clock, so timers fire only when a test advances it.
    void SetUp() override { platform::MainQueue::shared().setClock(clock); }
    // Drains queued work, then detaches the clock so the next test starts with none set.
    void TearDown() override {
        platform::MainQueue::shared().drain();
        platform::MainQueue::shared().setClock(nullptr);
    }
    // Counts what the observers are told, field by field.
    std::map<std::string, int> heard;
    // Subscribes to the model's observers, adding one under each field name told; the caller holds
    // the returned subscription.
    platform::Observers::Subscription listen(KeyboardModel& model) {
        return model.observers().observe([this](std::string_view field) { heard[std::string(field)] += 1; });
    }
    std::shared_ptr<platform::ManualClock> clock = std::make_shared<platform::ManualClock>();
};

TEST_F(KeyboardModelTest, ANewModelStartsFromItsDefaults) {
    // With no target the model takes its defaults: en out of en and ko, the letters page, five
    // rail stops holding no skills, the English layout and dollar keys.
    auto model = KeyboardModel::make(nullptr);
    EXPECT_EQ(model->language().code, "en");
    EXPECT_EQ(model->languages(), (std::vector<KeyboardLanguage>{{"en"}, {"ko"}}));
    EXPECT_EQ(model->page(), KeyPage::letters);
    EXPECT_EQ(model->shift(), KeyboardModel::Shift::once) << "an empty field starts a sentence";
    EXPECT_EQ(model->railStops(), (std::vector<std::string>{"Polish", "Translate", "Auto", "Reply", "Shorter"}));
    for (const auto& stop : model->railSkills()) EXPECT_FALSE(stop);
    EXPECT_EQ(model->target(), nullptr);
    EXPECT_EQ(model->info().code, "en");
    EXPECT_EQ(model->layout(), LanguageLayout::english());
    EXPECT_EQ(model->currency(), CurrencyKeys::dollar());
    EXPECT_EQ(model->fit(), KeyboardFit{});
    EXPECT_EQ(model->keysWidth(), 402);
    EXPECT_EQ(model->noticeLasts(), 4s);
    EXPECT_EQ(model->colors(), KeyboardColors::system());
    EXPECT_EQ(model->touchCalibration().areas.size(), 6u);
    EXPECT_EQ(model->lastShiftTap(), platform::Uptime::never);
    EXPECT_FALSE(model->lastTouchAt());
    // lastTouchAt is empty until a touch time is staged.
    KeyboardModel::Staging(*model).setLastTouch(12.5);
    EXPECT_EQ(model->lastTouchAt(), 12.5);
    EXPECT_FALSE(model->spaceTrackpad());
    // Turning on the space trackpad setting makes the rail slide.
    model->changeSettings([&](KeyboardModel::Settings& settings) { settings.spaceTrackpad = true; });
    EXPECT_TRUE(model->rail().slides());
    EXPECT_EQ(KeyboardModel::keyHoldDelay, 0.38);
    EXPECT_EQ(KeyboardModel::openVelmoranNotice(), "Open Velmoran to allow it");
}

TEST_F(KeyboardModelTest, TheTargetIsAPenOverTheFieldHeldWeakly) {
    auto field = std::make_shared<testing::MemoryTextTarget>();
    field->before = "Hello";
    // "Hello" before the cursor is mid-sentence, so shift starts off.
    auto model = KeyboardModel::make(field);
    ASSERT_NE(model->target(), nullptr);
    EXPECT_NE(model->target(), field) << "the pen wraps the field";
    EXPECT_EQ(model->shift(), KeyboardModel::Shift::off) << "mid-sentence";
    // Text inserted through the pen reaches the field.
    model->target()->insertText("!");
    EXPECT_EQ(field->before, "Hello!");
    // Once the field is released the pen still answers reads from its last view, and writes go
    // nowhere.
    field.reset();
    EXPECT_EQ(model->target()->documentContextBeforeInput(), "Hello!") << "the last view stays";
    model->target()->insertText("x");  // the field is gone: nothing happens
    model->setTarget(nullptr);
    EXPECT_EQ(model->target(), nullptr);
}

TEST_F(KeyboardModelTest, LoadDerivesRailStopsAndSkillLetters) {
    struct Case {
        const char* name;
        std::vector<Skill> skills;
        std::vector<std::string> stops;
        std::map<std::string, std::string> letters;  // letter to skill id
    };
    // Stops are indices 0 to 4, so 7, -1 and 99 are ignored and the first claim wins; a letter
    // must be a single ASCII letter, folded to lower case, so Q claims q before the later q, while
    // é, 1, qq, empty, İ, a combining mark and an emoji claim nothing.
    const std::vector<Case> cases{
        {"empty list", {}, {"", "", "", "", ""}, {}},
        {"first claim of a stop wins",
         {skill("a", 1), skill("b", 1), skill("c", 7), skill("d", -1), skill("e", 99)},
         {"", "Skill a", "", "", ""},
         {}},
        {"deleted skills claim nothing",
         {skill("gone", 0, "g", true), skill("kept", 0, "k")},
         {"Skill kept", "", "", "", ""},
         {{"k", "kept"}}},
        {"stop 2 takes only the built-in automatic skill",
         {skill("mine", 2), autoSkill()},
         {"", "", autoSkill().shownName(), "", ""},
         {}},
        {"a deleted automatic skill leaves stop 2 empty",
         {skill(std::string(Skill::autoID), 2, std::nullopt, true), skill("mine", 2)},
         {"", "", "", "", ""},
         {}},
        {"letters: lower-cased, one ASCII letter, first claim wins",
         {skill("q", std::nullopt, "Q"), skill("q2", std::nullopt, "q"), skill("acute", std::nullopt, "é"),
          skill("digit", std::nullopt, "1"), skill("double", std::nullopt, "qq"), skill("empty", std::nullopt, ""),
          skill("dotted", std::nullopt, "İ"), skill("mark", std::nullopt, "a\u0301"),
          skill("emoji", std::nullopt, "😀"), skill("z", std::nullopt, "z")},
         {"", "", "", "", ""},
         {{"q", "q"}, {"z", "z"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto model = KeyboardModel::make(nullptr);
        model->load(c.skills);
        EXPECT_EQ(model->railStops(), c.stops);
        std::map<std::string, std::string> letters;
        // Letters are gathered by skill id; skillKeys and keySkillNames must agree with them in
        // size and names.
        for (const auto& [letter, s] : model->keySkills()) letters[letter] = s.id;
        EXPECT_EQ(letters, c.letters);
        EXPECT_EQ(model->skillKeys().size(), c.letters.size());
        for (const auto& [letter, id] : c.letters) EXPECT_EQ(model->keySkillNames().at(letter), "Skill " + id);
    }
}

TEST_F(KeyboardModelTest, LoadTakesThousandsOfSkills) {
    std::vector<Skill> many;
    // Stops run i % 9 - 2, from -2 to 6, so i = 2 is the first skill at stop 0; letters cycle a to
    // z, so the first 26 skills take all 26.
    for (int i = 0; i < 5000; ++i) many.push_back(skill(std::to_string(i), i % 9 - 2, std::string(1, char('a' + i % 26))));
    auto model = KeyboardModel::make(nullptr);
    model->load(many);
    EXPECT_EQ(model->skillKeys().size(), 26u);
    EXPECT_EQ(model->railSkills()[0]->id, "2");
}

TEST_F(KeyboardModelTest, EqualAssignmentsTellNobodyButRebuildingFieldsStillReact) {
    auto model = KeyboardModel::make(nullptr);
    auto subscription = listen(*model);
    int changes = 0;
    // The hook checks that info already shows the new language when it runs.
    model->connect({.onLanguageChange = [&](const KeyboardLanguage& l) {
        ++changes;
        EXPECT_EQ(model->info().code, l.code) << "the language is applied before the host hears";
    }});

    // Each assignment here equals the current value, so no observer is told and no language change
    // is reported.
    model->pickLanguage(KeyboardLanguage::english());
    KeyboardModel::Staging(*model).setLanguages({{"en"}, {"ko"}});
    KeyboardModel::Staging(*model).setCompact(false);
    model->changeSettings([&](KeyboardModel::Settings& settings) { settings.theme = KeyboardTheme::system(); });
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(changes, 0);

    // Shift is locked first so the test can see the language change reset it.
    KeyboardModel::Staging(*model).setShift(KeyboardModel::Shift::locked);
    model->pickLanguage(KeyboardLanguage::korean());
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(heard["language"], 1);
    EXPECT_EQ(model->info().code, "ko");
    EXPECT_EQ(model->recentLanguages(), (std::vector<KeyboardLanguage>{{"en"}}));
    EXPECT_NE(model->shift(), KeyboardModel::Shift::locked);

    heard.clear();
    // layoutChoices, currency and edits stay silent when given the value they hold; info tells
    // every time.
    const int edits = model->edits();
    KeyboardModel::Staging(*model).setLayoutChoices(model->layoutChoices());
    KeyboardModel::Staging(*model).setCurrency(model->currency());
    EXPECT_EQ(heard["layoutChoices"] + heard["currency"], 0);
    KeyboardModel::Staging(*model).setInfo(model->info());
    EXPECT_EQ(heard["info"], 1) << "info tells on every assignment";
    KeyboardModel::Staging(*model).setEdits(edits);
    EXPECT_EQ(heard["edits"], 0);

    KeyboardTheme red = KeyboardTheme::tinted(SkillColor::red);
    // A new theme tells theme and the derived colors, once each.
    model->changeSettings([&](KeyboardModel::Settings& settings) { settings.theme = red; });
    EXPECT_EQ(model->colors().theme, red);
    EXPECT_EQ(heard["theme"], 1);
    EXPECT_EQ(heard["colors"], 1);
}

TEST_F(KeyboardModelTest, HostLanguagesDropUnknownCodesAndMoveTheLanguage) {
    auto model = KeyboardModel::make(nullptr);
    // All-unknown codes fall back to English alone.
    model->setLanguages({{"xx"}, {"zz"}}, {}, CurrencyKeys::dollar());
    EXPECT_EQ(model->languages(), (std::vector<KeyboardLanguage>{{"en"}}));
    // en is dropped, so the current language moves to fr, the first kept, and the fr layout choice
    // is stored.
    model->setLanguages({{"fr"}, {"xx"}, {"de"}}, {{"fr", "fr.AZERTY"}}, CurrencyKeys::dollar());
    EXPECT_EQ(model->languages(), (std::vector<KeyboardLanguage>{{"fr"}, {"de"}}));
    EXPECT_EQ(model->language().code, "fr");
    EXPECT_EQ(model->layoutChoices().at("fr"), "fr.AZERTY");
}

TEST_F(KeyboardModelTest, TouchLearningSwitchesTheEnginesLearningToo) {
    auto model = KeyboardModel::make(nullptr);
    // The touch learning setting is copied to the engine's learns flag each time it changes.
    model->changeSettings([&](KeyboardModel::Settings& settings) { settings.touchLearning = false; });
    EXPECT_FALSE(model->crossover().learns);
    model->changeSettings([&](KeyboardModel::Settings& settings) { settings.touchLearning = true; });
    EXPECT_TRUE(model->crossover().learns);
}

TEST_F(KeyboardModelTest, TheHostsSettingsApplyTogetherAndItsHooksOnlyWhereGiven) {
    auto model = KeyboardModel::make(nullptr);
    KeyboardModel::Settings wanted;
    wanted.keyHints = true;
    wanted.haptics = false;
    wanted.doubleTapWindow = 0.5;
    wanted.autocorrect = false;
    wanted.spaceTrackpad = true;
    wanted.languageSwitching = LanguageSwitching::automatic;
    wanted.theme = KeyboardTheme::tinted(SkillColor::red);
    wanted.skillKeyHint = SkillKeyHint::brighter;
    std::vector<std::string> told;
    // The observer checks that skillKeyHint, the last setting, is in place at every notice, so all
    // settings are assigned before anyone is told.
    auto watching = model->observers().observe([&](std::string_view field) {
        told.emplace_back(field);
        EXPECT_EQ(model->skillKeyHint(), SkillKeyHint::brighter) << field << " is told after the last setting";
    });
    model->apply(wanted);
    // Only these fields are told, in this order; spaceTrackpad and languageSwitching change
    // without appearing.
    EXPECT_EQ(told, (std::vector<std::string>{"keyHints", "haptics", "doubleTapWindow", "autocorrect", "theme", "colors",
                                              "skillKeyHint"}));
    const auto now = model->settings();
    EXPECT_TRUE(now.keyHints && !now.haptics && now.spaceTrackpad && !now.autocorrect);
    EXPECT_EQ(now.doubleTapWindow, 0.5);
    EXPECT_EQ(now.languageSwitching, LanguageSwitching::automatic);
    EXPECT_EQ(model->colors().theme, wanted.theme);
    EXPECT_TRUE(model->rail().slides());
    told.clear();
    // Applying the same settings again tells nobody.
    model->apply(wanted);
    EXPECT_TRUE(told.empty()) << "the same settings again change nothing";

    int runs = 0, dismissals = 0;
    // connect merges hooks: one given replaces the old, one left out stays, one given as nullptr
    // removes it.
    model->connect({.onRun = [&](int) { ++runs; }, .onDismiss = [&] { ++dismissals; }});
    model->connect({.onRun = [&](int) { runs += 10; }});
    model->onRun()(2);
    model->onDismiss()();
    EXPECT_EQ(runs, 10) << "a hook given replaces the one in place";
    EXPECT_EQ(dismissals, 1) << "a hook not given stays";
    model->connect({.onDismiss = nullptr});
    EXPECT_FALSE(model->onDismiss()) << "an empty hook removes it";
}

TEST_F(KeyboardModelTest, EveryFifthLearnedWordHandsTheCalibrationOver) {
    auto model = KeyboardModel::make(nullptr);
    std::vector<TouchCalibration> handed;
    model->connect({.onTouchCalibrationChange = [&](const TouchCalibration& c) { handed.push_back(c); }});
    // Four learned words hand nothing over; the fifth hands the current calibration over and
    // resets the count to 0, and five more hand it over again.
    for (int i = 0; i < 4; ++i) model->touchLearned();
    EXPECT_TRUE(handed.empty());
    model->touchLearned();
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(handed[0], model->touchCalibration());
    EXPECT_EQ(model->wordsLearned(), 0);
    for (int i = 0; i < 5; ++i) model->touchLearned();
    EXPECT_EQ(handed.size(), 2u);
}

TEST_F(KeyboardModelTest, TheNoticeGoesAfterItsTimeAndAReleasedModelIsNotTouched) {
    auto model = KeyboardModel::make(nullptr);
    // The notice lasts 4 s from its latest showing: at 3 s it stays, showing again restarts the
    // count, 3 s later it still stays and 1 s after that it is gone.
    model->showNotice("Nothing to work on yet");
    platform::MainQueue::shared().drain();
    clock->advance(3s);
    platform::MainQueue::shared().drain();
    EXPECT_EQ(model->notice(), "Nothing to work on yet");
    model->showNotice("again");  // restarts the timer
    platform::MainQueue::shared().drain();
    clock->advance(3s);
    platform::MainQueue::shared().drain();
    EXPECT_EQ(model->notice(), "again");
    clock->advance(1s);
    platform::MainQueue::shared().drain();
    EXPECT_EQ(model->notice(), std::nullopt);

    // A notice is shown and the model released before its timer fires; the timer runs 10 s later
    // and the drain is expected to finish with no model to update.
    model->showNotice("pending");
    platform::MainQueue::shared().drain();
    model.reset();
    clock->advance(10s);
    platform::MainQueue::shared().drain();  // the timer finds the model gone
}

TEST_F(KeyboardModelTest, CrossoverHooksAnswerNothingOnceTheModelIsGone) {
    auto model = KeyboardModel::make(nullptr);
    // The hooks are copied out so they can still be called after the model is released.
    auto fixes = model->crossover().fixes;
    auto listed = model->crossover().listed;
    auto atOnce = model->crossover().fixesAtOnce;
    // fixesAtOnce follows the autocorrect setting: true by default, false once it is off.
    EXPECT_TRUE(atOnce());
    model->changeSettings([&](KeyboardModel::Settings& settings) { settings.autocorrect = false; });
    EXPECT_FALSE(atOnce());
    EXPECT_FALSE(listed("word", KeyboardLanguage::english(), true));
    // With the model gone, every copied hook answers false.
    model.reset();
    EXPECT_FALSE(fixes("teh", KeyboardLanguage::english()));
    EXPECT_FALSE(listed("한국", KeyboardLanguage::korean(), true));
    EXPECT_FALSE(atOnce());
}

}  // namespace
}  // namespace velmoran
