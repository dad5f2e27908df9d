// Words typed on the wrong keyboard language, as a user types them on the
// keyboard model over a scripted host field: changed or offered at the word
// end, taken back, turned for a moment, and swapped later in remote fields.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>

#include "Platform/Runtime/MainQueue.hpp"
#include "VelmoranKit/Keyboard/CrossoverStore.hpp"
#include "VelmoranKit/Keyboard/FieldPen.hpp"
#include "VelmoranKit/Keyboard/KeyboardModel.hpp"
#include "VelmoranKit/Keyboard/ScriptedField.hpp"
#include "tests/support/TempHome.hpp"

namespace velmoran {
namespace {

using namespace std::chrono_literals;
const KeyboardLanguage en{"en"};
const KeyboardLanguage ko{"ko"};

class CrossoverKeyboardTest : public ::testing::Test {
protected:
    void SetUp() override { platform::MainQueue::shared().setClock(clock); }
    void TearDown() override {
        platform::MainQueue::shared().drain();
        platform::MainQueue::shared().setClock(nullptr);
    }
    void pass(platform::Clock::Duration d) {
        platform::MainQueue::shared().drain();
        clock->advance(d);
        platform::MainQueue::shared().drain();
    }
    std::shared_ptr<KeyboardModel> keyboard(LanguageSwitching mode = LanguageSwitching::automatic,
                                            bool remote = false) {
        platform::HostTextField::Habits habits;
        habits.remote = remote;
        field = std::make_shared<ScriptedField>(habits);
        auto model = KeyboardModel::make(field);
        model->setCapitals(KeyboardModel::Capitals::none);
        model->setAutoCapitalize(false);
        model->setShift(KeyboardModel::Shift::off);
        model->crossover().atOnce = true;
        model->setLanguageSwitching(mode);
        model->setKnowsWord([](const std::string& word, const KeyboardLanguage& language, bool) {
            static const std::set<std::string> english{"hello", "the", "a"}, korean{"안녕", "a"};
            return std::optional<bool>((language.code == "ko" ? korean : english).contains(word));
        });
        model->prepareLanguages(393);
        return model;
    }
    static void type(KeyboardModel& model, std::string_view letters) {
        for (char c : letters) {
            const auto key = Key::charKey(std::string(1, c));
            model.keyDown(key, 0);
            model.keyUp(key, 0);
        }
    }
    std::string text() const { return field->field().text(); }

    std::shared_ptr<platform::ManualClock> clock = std::make_shared<platform::ManualClock>();
    std::shared_ptr<ScriptedField> field;
};

TEST_F(CrossoverKeyboardTest, AWordTypedOnTheWrongLayoutIsChangedAndTakenBackByDelete) {
    auto model = keyboard();
    type(*model, "dkssud");
    model->tapSpace(0);
    EXPECT_EQ(text(), "안녕 ");
    EXPECT_EQ(model->language(), ko);
    EXPECT_TRUE(model->languageTurned());
    ASSERT_TRUE(model->crossing());
    EXPECT_TRUE(model->crossing()->done);
    EXPECT_TRUE(model->crossing()->fresh);
    pass(1200ms);
    EXPECT_FALSE(model->languageTurned()) << "the turn lasts 1.2 s";

    model->deleteOne(false);
    EXPECT_EQ(text(), "dkssud ");
    EXPECT_EQ(model->language(), en);
    EXPECT_FALSE(model->crossing());
    ASSERT_TRUE(model->wentBack());
    EXPECT_EQ(model->wentBack()->meant, "안녕");

    // The same word again for the same pair stays as typed.
    type(*model, "dkssud");
    model->tapSpace(1);
    EXPECT_EQ(text(), "dkssud dkssud ");
}

TEST_F(CrossoverKeyboardTest, OffersWaitInTheBarUntilTaken) {
    auto model = keyboard(LanguageSwitching::offer);
    type(*model, "dkssud");
    model->tapSpace(0);
    EXPECT_EQ(text(), "dkssud ");
    ASSERT_TRUE(model->crossing());
    EXPECT_FALSE(model->crossing()->done);
    EXPECT_EQ(model->crossing()->meant, "안녕");
    model->takeCrossing();
    EXPECT_EQ(text(), "안녕 ");
    ASSERT_TRUE(model->crossing());
    EXPECT_TRUE(model->crossing()->done);
    model->undoCrossing();
    EXPECT_EQ(text(), "dkssud ");

    // Keeping the typed word refuses the offer.
    auto kept = keyboard(LanguageSwitching::offer);
    type(*kept, "dkssud");
    kept->tapSpace(0);
    ASSERT_TRUE(kept->crossing());
    kept->crossoverKept();
    EXPECT_FALSE(kept->crossing());
    EXPECT_FALSE(kept->crossover().putBack().all.empty());
}

TEST_F(CrossoverKeyboardTest, EnglishStaysAndSwitchingOffClearsEverything) {
    auto model = keyboard();
    type(*model, "hello");
    model->tapSpace(0);
    EXPECT_EQ(text(), "hello ");
    EXPECT_FALSE(model->crossing());
    EXPECT_EQ(model->language(), en);

    auto offered = keyboard(LanguageSwitching::offer);
    type(*offered, "dkssud");
    offered->tapSpace(0);
    ASSERT_TRUE(offered->crossing());
    offered->setLanguageSwitching(LanguageSwitching::off);
    EXPECT_FALSE(offered->crossing());
    EXPECT_FALSE(offered->assistLanguage());
    EXPECT_TRUE(offered->crossover().tongues().empty());
    EXPECT_FALSE(offered->followsLanguages());
}

TEST_F(CrossoverKeyboardTest, MarksAndAddressesAfterAChange) {
    // A mark that does not belong to a word leaves it.
    auto model = keyboard();
    type(*model, "dks");
    model->setPage(KeyPage::symbols);
    type(*model, "(");
    EXPECT_TRUE(model->crossover().run.left || model->crossover().run.presses.empty());

}

TEST_F(CrossoverKeyboardTest, ARemoteFieldIsChangedAndPutBackWithoutLosingText) {
    auto model = keyboard(LanguageSwitching::automatic, true);
    type(*model, "dkssud");
    model->tapSpace(0);
    ASSERT_EQ(text(), "안녕 ");
    model->deleteOne(false);
    for (int i = 0; i < 100 && model->swap(); ++i) pass(10ms);
    EXPECT_FALSE(model->swap());
    type(*model, "a");
    for (int i = 0; i < 100 && model->swap(); ++i) pass(10ms);
    EXPECT_EQ(text(), "dkssud a");

    // Stopping a swap drops queued keys and leaves the field whole.
    model->stopSwap();
    EXPECT_FALSE(model->swap());
    EXPECT_TRUE(model->keysWaiting().empty());
}

TEST_F(CrossoverKeyboardTest, TheLearntMemoryGoesThroughItsStore) {
    testing::TempHome home;
    const CrossoverStore store(home.path() / "Crossover");
    auto model = keyboard();
    model->crossover().memory.kept.keep(7);
    model->saveLearntLanguages(store);
    auto other = keyboard();
    other->loadLearntLanguages(store, std::nullopt);
    EXPECT_TRUE(other->crossover().memory.kept.all.contains(7));

    // A folder that is a file loads nothing and breaks nothing.
    const auto file = home.path() / "file";
    { std::ofstream(file) << "x"; }
    const CrossoverStore broken(file);
    other->loadLearntLanguages(broken, std::nullopt);
    other->saveLearntLanguages(broken);

    model->dropLanguageReadings();
    EXPECT_TRUE(model->crossover().tongues().empty());
    EXPECT_FALSE(model->koreanWords());
}

}  // namespace
}  // namespace velmoran
