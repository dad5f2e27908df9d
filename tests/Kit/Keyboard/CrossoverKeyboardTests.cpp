// Words typed on the wrong keyboard language, as a user types them on the
// keyboard model over a scripted host field: changed or offered at the word
// end, taken back, turned for a moment, and swapped later in remote fields.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Platform/Runtime/MainQueue.hpp"
#include "VelmoranKit/Keyboard/CrossoverStore.hpp"
#include "VelmoranKit/Keyboard/CrossoverTongue.hpp"
#include "VelmoranKit/Keyboard/FieldPen.hpp"
#include "VelmoranKit/Keyboard/KeyboardGeometry.hpp"
#include "VelmoranKit/Keyboard/KeyboardModel+Staging.hpp"
#include "VelmoranKit/Keyboard/KeyboardModel.hpp"
#include "VelmoranKit/Keyboard/ScriptedField.hpp"
#include "VelmoranKit/Keyboard/TouchEngine.hpp"
#include "tests/support/TempHome.hpp"
#include "tests/support/TouchDriver.hpp"

namespace velmoran {
namespace {

using namespace std::chrono_literals;
// Language values shared by the fixture. keyboard() defaults to en then ko, so en starts on.
const KeyboardLanguage en{"en"};
const KeyboardLanguage ko{"ko"};
const KeyboardLanguage th{"th"};

// Every test drives the shared main queue on a manual clock, so timed work runs only when pass
// advances it.
class CrossoverKeyboardTest : public ::testing::Test {
protected:
    // The clock is installed before any model exists, so every timer a model schedules counts on
    // it.
    void SetUp() override { platform::MainQueue::shared().setClock(clock); }
    void TearDown() override {
        // Waits still pending (the turn's 1.2 s, a stopped take-back's
        // reading of the field) end with their models.
        for (int i = 0; i < 300; ++i) pass(10ms);
        platform::MainQueue::shared().setClock(nullptr);
    }
    void pass(platform::Clock::Duration d) {
        // Draining before the advance runs work already due, and draining after runs work that the
        // advance made due.
        platform::MainQueue::shared().drain();
        clock->advance(d);
        platform::MainQueue::shared().drain();
    }
    // A keyboard model over a new scripted field, on `languages` with the
    // first one on, whose host dictionary knows the words of `known`.
    std::shared_ptr<KeyboardModel> keyboard(LanguageSwitching mode = LanguageSwitching::automatic,
                                            bool remote = false, std::vector<KeyboardLanguage> languages = {en, ko},
                                            std::map<std::string, std::set<std::string>> known = {
                                                {"en", {"hello", "the", "a"}}, {"ko", {"안녕", "a"}}}) {
        platform::HostTextField::Habits habits;
        // The remote habit is set before the field is made, since the habits are passed to its
        // constructor.
        habits.remote = remote;
        // Each call replaces field, so text() and field() always read the most recently made
        // model's field. Tests that build a second model read that one from then on.
        field = std::make_shared<ScriptedField>(habits);
        auto model = KeyboardModel::make(field);
        KeyboardModel::Staging(*model).setLanguages(languages);
        model->pickLanguage(languages.front());
        // Capitals, auto-capitalization and shift are all turned off, so each typed letter reaches
        // the field in lower case.
        KeyboardModel::Staging(*model).setCapitals(KeyboardModel::Capitals::none);
        model->changeSettings([&](KeyboardModel::Settings& settings) { settings.autoCapitalize = false; });
        KeyboardModel::Staging(*model).setShift(KeyboardModel::Shift::off);
        model->crossover().atOnce = true;
        model->changeSettings([&](KeyboardModel::Settings& settings) { settings.languageSwitching = mode; });
        // The host dictionary answers from known by language code. An unlisted code or word
        // answers false, never nullopt.
        model->connect({.knowsWord = [known](const std::string& word, const KeyboardLanguage& language, bool) {
            const auto words = known.find(language.code);
            return std::optional<bool>(words != known.end() && words->second.contains(word));
        }});
        model->prepareLanguages(393);
        return model;
    }
    // Each byte is pressed and released as its own key, so only single-byte letters can be typed
    // this way.
    static void type(KeyboardModel& model, std::string_view letters) {
        for (char c : letters) {
            const auto key = Key::charKey(std::string(1, c));
            model.keyDown(key, 0);
            model.keyUp(key, 0);
        }
    }
    std::string text() const { return field->field().text(); }
    // Each character tapped at its key's centre through the touch engine, 0.15 s apart.
    void tap(testing::TouchDriver& driver, std::string_view keys) {
        // Taps go 0.15 s apart on the test's clock. finger keeps counting across calls, so no two
        // taps in a test share an id.
        platform::TouchFeed feed(clock);
        double t = 0;
        for (char c : keys) {
            const Key key = c == ' ' ? Key::space() : Key::charKey(std::string(1, c));
            const auto at = driver.centre(key);
            // The helper stops at the first key the driver cannot place, naming that character.
            ASSERT_TRUE(at.has_value()) << c;
            feed.tap(++finger, *at, t);
            t += 0.15;
        }
        driver.play(feed);
    }
    // Runs the main queue's clock until no swap is in progress.
    void swapEnds(KeyboardModel& model) {
        // At most 500 steps of 1 ms. The assertion then fails a swap that never ends instead of
        // looping on it.
        for (int i = 0; i < 500 && model.swap(); ++i) pass(1ms);
        ASSERT_FALSE(model.swap());
    }
    // A remote Thai field whose user types English words at the English keys'
    // places while the Thai keys show: a change there is stepped through.
    std::shared_ptr<KeyboardModel> thai() {
        // Thai is on first and the host knows only English words, so English text typed on Thai
        // keys is what gets crossed.
        auto model = keyboard(LanguageSwitching::automatic, true, {th, en}, {{"en", {"the", "hello"}}});
        field->field().habits().lagSeconds = 0.003;
        return model;
    }
    // Taps at the English keys' centres, whatever keys show.
    void tapEnglish(testing::TouchDriver& driver, const KeyboardModel& model, std::string_view letters) {
        // The English frames are computed from the English layout itself, so taps land on English
        // key centres even while Thai keys show.
        const auto english =
            KeyboardGeometry::frames(KeyPage::letters, 393, *LanguageLayout::english(), model.bottomRow(), false);
        platform::TouchFeed feed(clock);
        double t = 0;
        for (char c : letters) {
            for (const auto& f : english)
                if (f.key == Key::charKey(std::string(1, c))) feed.tap(++finger, {f.rect.midX(), f.rect.midY()}, t);
            t += 0.15;
        }
        driver.play(feed);
    }
    // Returns the index of a key id in the language's tongue, or −1 when the language has no
    // tongue or the id is absent.
    static int place(const KeyboardModel& model, const KeyboardLanguage& on, const std::string& id) {
        const auto* tongue = model.crossover().tongue(on);
        if (!tongue) return -1;
        for (std::size_t i = 0; i < tongue->places.size(); ++i)
            if (tongue->places[i].id == id) return static_cast<int>(i);
        return -1;
    }

    // Each test object gets its own clock, so no time carries over between tests.
    std::shared_ptr<platform::ManualClock> clock = std::make_shared<platform::ManualClock>();
    std::shared_ptr<ScriptedField> field;
    std::uint64_t finger = 0;
};

TEST_F(CrossoverKeyboardTest, AWordTypedOnTheWrongLayoutIsChangedAndTakenBackByDelete) {
    auto model = keyboard();
    // "dkssud" plus a space becomes 안녕, and the keyboard switches to ko with the turn flag set.
    type(*model, "dkssud");
    model->tapSpace(0);
    EXPECT_EQ(text(), "안녕 ");
    EXPECT_EQ(model->language(), ko);
    EXPECT_TRUE(model->languageTurned());
    ASSERT_TRUE(model->crossing());
    EXPECT_TRUE(model->crossing()->done);
    EXPECT_TRUE(model->crossing()->fresh);
    pass(1200ms);
    // The turn flag clears once 1200 ms have passed on the clock.
    EXPECT_FALSE(model->languageTurned()) << "the turn lasts 1.2 s";

    // One delete restores the typed letters and English and records the meant word in wentBack,
    // with no crossing left.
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
    // In offer mode the field keeps the typed text until takeCrossing writes the meant word;
    // undoCrossing then restores the typed text.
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
    // Refusing with crossoverKept clears the crossing and leaves an entry in putBack.
    kept->crossoverKept();
    EXPECT_FALSE(kept->crossing());
    EXPECT_FALSE(kept->crossover().putBack().all.empty());
}

TEST_F(CrossoverKeyboardTest, EnglishStaysAndSwitchingOffClearsEverything) {
    auto model = keyboard();
    // A word the English dictionary knows is left alone and the language stays en.
    type(*model, "hello");
    model->tapSpace(0);
    EXPECT_EQ(text(), "hello ");
    EXPECT_FALSE(model->crossing());
    EXPECT_EQ(model->language(), en);

    auto offered = keyboard(LanguageSwitching::offer);
    type(*offered, "dkssud");
    offered->tapSpace(0);
    ASSERT_TRUE(offered->crossing());
    // Turning switching off clears the crossing, the assist language and the tongues, and stops
    // following languages.
    offered->changeSettings(
        [&](KeyboardModel::Settings& settings) { settings.languageSwitching = LanguageSwitching::off; });
    EXPECT_FALSE(offered->crossing());
    EXPECT_FALSE(offered->assistLanguage());
    EXPECT_TRUE(offered->crossover().tongues().empty());
    EXPECT_FALSE(offered->followsLanguages());
}

TEST_F(CrossoverKeyboardTest, MarksAndAddressesAfterAChange) {
    // A mark that does not belong to a word leaves it.
    auto model = keyboard();
    type(*model, "dks");
    // "dks" is typed on letters, then "(" on the symbols page. The check accepts either a run
    // marked left or an emptied run.
    KeyboardModel::Staging(*model).setPage(KeyPage::symbols);
    type(*model, "(");
    EXPECT_TRUE(model->crossover().run.left || model->crossover().run.presses.empty());

}

TEST_F(CrossoverKeyboardTest, ARemoteFieldIsChangedAndPutBackWithoutLosingText) {
    auto model = keyboard(LanguageSwitching::automatic, true);
    type(*model, "dkssud");
    model->tapSpace(0);
    ASSERT_EQ(text(), "안녕 ");
    // In a remote field the delete starts a swap, which is given up to 100 steps of 10 ms to end.
    model->deleteOne(false);
    for (int i = 0; i < 100 && model->swap(); ++i) pass(10ms);
    EXPECT_FALSE(model->swap());
    type(*model, "a");
    for (int i = 0; i < 100 && model->swap(); ++i) pass(10ms);
    // The key typed after the restore lands after the restored word.
    EXPECT_EQ(text(), "dkssud a");

    // Stopping a swap drops queued keys and leaves the field whole.
    model->stopSwap();
    EXPECT_FALSE(model->swap());
    EXPECT_TRUE(model->keysWaiting().empty());
}

TEST_F(CrossoverKeyboardTest, TheLearntMemoryGoesThroughItsStore) {
    testing::TempHome home;
    // The store lives in a Crossover folder under a temporary home.
    const CrossoverStore store(home.path() / "Crossover");
    auto model = keyboard();
    // The kept value 7 is saved by one model and loaded by a fresh one.
    model->crossover().memory.kept.keep(7);
    model->saveLearntLanguages(store);
    auto other = keyboard();
    other->loadLearntLanguages(store, std::nullopt);
    EXPECT_TRUE(other->crossover().memory.kept.all.contains(7));

    // A folder that is a file loads nothing and breaks nothing.
    const auto file = home.path() / "file";
    { std::ofstream(file) << "x"; }
    // A store whose path is a file is loaded and saved only to show that neither call fails the
    // test.
    const CrossoverStore broken(file);
    other->loadLearntLanguages(broken, std::nullopt);
    other->saveLearntLanguages(broken);

    // Dropping readings empties the tongues and the Korean words.
    model->dropLanguageReadings();
    EXPECT_TRUE(model->crossover().tongues().empty());
    EXPECT_FALSE(model->koreanWords());
}

TEST_F(CrossoverKeyboardTest, FingersOnTheKeysTurnTheKeyboardWithItsFeedback) {
    auto model = keyboard();
    auto touches = std::make_shared<TouchEngine>();
    std::vector<TouchEngine::Feedback> felt;
    touches->feedback = [&](TouchEngine::Feedback f) {
        // Plain tap feedback is filtered out, so felt records only other kinds.
        if (f != TouchEngine::Feedback::tap) felt.push_back(f);
    };
    testing::TouchDriver driver(touches, model);
    tap(driver, "dkssud ");
    EXPECT_EQ(text(), "안녕 ");
    EXPECT_EQ(model->language(), ko);
    // The change is felt exactly once, as turned.
    EXPECT_EQ(felt, std::vector<TouchEngine::Feedback>{TouchEngine::Feedback::turned});
    pass(1200ms);
    EXPECT_FALSE(model->languageTurned());

    // Taken back by the delete key: the keyboard turns back, felt once more.
    platform::TouchFeed feed(clock);
    feed.tap(++finger, *driver.centre(Key::deleteKey()), 0);
    driver.play(feed);
    EXPECT_EQ(text(), "dkssud ");
    EXPECT_EQ(model->language(), en);
    // The take-back adds one more feedback; its kind is not checked.
    EXPECT_EQ(felt.size(), 2u);

    // Without haptics a turn is not felt.
    auto quiet = keyboard();
    quiet->changeSettings([&](KeyboardModel::Settings& settings) { settings.haptics = false; });
    auto still = std::make_shared<TouchEngine>();
    int quietFelt = 0;
    // Here every feedback is counted, taps included, and the count must stay zero with haptics
    // off.
    still->feedback = [&](TouchEngine::Feedback) { ++quietFelt; };
    testing::TouchDriver stillDriver(still, quiet);
    tap(stillDriver, "dkssud ");
    EXPECT_EQ(text(), "안녕 ");
    EXPECT_EQ(quietFelt, 0);
}

TEST_F(CrossoverKeyboardTest, AWordChangedInTheFieldTeachesTheTouchesNothing) {
    auto model = keyboard();
    model->changeSettings([&](KeyboardModel::Settings& settings) { settings.touchLearning = true; });
    auto touches = std::make_shared<TouchEngine>();
    testing::TouchDriver driver(touches, model);
    // Calibration is copied before typing, so later states can be compared with it.
    const TouchCalibration fresh = model->touchCalibration();
    tap(driver, "dkssud ");
    ASSERT_EQ(text(), "안녕 ");
    EXPECT_TRUE(model->touchCalibration() == fresh) << "the field no longer holds what the fingers typed";
    pass(1200ms);
    // After the turn ends, "a " is left standing and does change the calibration.
    tap(driver, "a ");
    EXPECT_FALSE(model->touchCalibration() == fresh) << "a word that stands teaches";
}

TEST_F(CrossoverKeyboardTest, LettersTypedAfterAMidWordChangeAreReadOnTheKeysMeant) {
    auto model = keyboard();
    auto touches = std::make_shared<TouchEngine>();
    testing::TouchDriver driver(touches, model);
    // "tkfk" changes mid-word to 사라 with no space typed.
    tap(driver, "tkfk");
    ASSERT_EQ(text(), "사라");
    ASSERT_TRUE(model->crossing() && model->crossing()->done);
    ASSERT_TRUE(model->crossover().run.crossed);
    // No press has happened since the change yet, so no crossed keys are recorded.
    EXPECT_TRUE(model->crossedKeys().empty());

    tap(driver, "dgo");
    EXPECT_EQ(text(), "사랑해");
    // Each press after the change names, once, the English key it was aimed at.
    const std::map<int, int> meant{{4, place(*model, en, "d")}, {5, place(*model, en, "g")}, {6, place(*model, en, "o")}};
    EXPECT_EQ(model->crossedKeys(), meant);
    ASSERT_TRUE(model->crossing());
    const Crossing& c = *model->crossing();
    EXPECT_TRUE(c.done);
    EXPECT_EQ(c.typed, "tkfkdgo");
    EXPECT_EQ(c.meant, "사랑해");
    EXPECT_EQ(c.lastTyped, "tkfkdgo");
    EXPECT_EQ(c.lastMeant, "사랑해");
    // most holds the longest typed text seen, here the full seven letters.
    EXPECT_EQ(c.most, "tkfkdgo");

    // A delete shortens both sides; the longest typed text is kept.
    platform::TouchFeed feed(clock);
    feed.tap(++finger, *driver.centre(Key::deleteKey()), 0);
    driver.play(feed);
    ASSERT_TRUE(model->crossing());
    // After a delete lastMeant follows the run's text, while most keeps "tkfkdgo".
    EXPECT_EQ(model->crossing()->lastMeant, model->crossover().run.text);
    EXPECT_EQ(model->crossing()->most, "tkfkdgo");

    tap(driver, "o ");
    EXPECT_EQ(text(), "사랑해 ");
}

TEST_F(CrossoverKeyboardTest, AKoreanParticleGluedToAnEnglishWordIsSplitOff) {
    auto model = keyboard();
    // "hello" is a known English word, and the letters after it are taken as a Korean particle.
    type(*model, "hellofmf");
    model->tapSpace(0);
    EXPECT_EQ(text(), "hello를 ");
    ASSERT_TRUE(model->crossing());
    EXPECT_TRUE(model->crossing()->done);

    // While it is typed, the seam is offered as a split.
    auto offered = keyboard(LanguageSwitching::offer);
    type(*offered, "hellofmf");
    ASSERT_TRUE(offered->crossing());
    // The split is already offered before the space, with the particle shown in meant.
    EXPECT_TRUE(offered->crossing()->split);
    EXPECT_EQ(offered->crossing()->meant, "hello를");
    offered->tapSpace(0);
    EXPECT_EQ(text(), "hellofmf ");
    ASSERT_TRUE(offered->crossing());
    EXPECT_FALSE(offered->crossing()->done);
    EXPECT_EQ(offered->crossing()->meant, "hello를");
    offered->takeCrossing();
    EXPECT_EQ(text(), "hello를 ");
}

TEST_F(CrossoverKeyboardTest, AnAddressTypedAfterAChangedWordComesBackAsTyped) {
    auto model = keyboard();
    // The period ends the word, so the change happens without a space.
    type(*model, "dkssud.");
    ASSERT_EQ(text(), "안녕.");
    ASSERT_EQ(model->language(), ko);
    // "com" typed on the Korean keys it now shows.
    type(*model, "com");
    // Letters after the dot turn the whole text back to what was typed and return to en, recording
    // 안녕 in wentBack.
    EXPECT_EQ(text(), "dkssud.com");
    EXPECT_EQ(model->language(), en);
    EXPECT_FALSE(model->crossing());
    ASSERT_TRUE(model->wentBack());
    EXPECT_EQ(model->wentBack()->meant, "안녕");
}

TEST_F(CrossoverKeyboardTest, KeysTypedDuringARemoteSwapRunAfterItInOrder) {
    auto touches = std::make_shared<TouchEngine>();
    auto model = thai();
    testing::TouchDriver driver(touches, model);
    tapEnglish(driver, *model, "the");
    model->tapSpace(0);
    ASSERT_TRUE(model->crossing());
    ASSERT_EQ(model->crossing()->meant, "the");
    // The clock moves 10 ms before the take, so queued work runs first.
    pass(10ms);
    model->takeCrossing();
    ASSERT_TRUE(model->swap()) << "a Thai word in a remote field is stepped through";
    // Keys typed while the field is worked on wait their turn.
    for (const char* key : {"a", "b"}) {
        model->keyDown(Key::charKey(key), 0);
        model->keyUp(Key::charKey(key), 0);
    }
    // Both keys typed during the swap wait in order instead of reaching the field.
    EXPECT_EQ(model->keysWaiting().size(), 2u);
    swapEnds(*model);
    // Once the swap ends, the waiting keys follow the English word and the keyboard is on en.
    EXPECT_EQ(text(), "the ab");
    EXPECT_EQ(model->language(), en);
    EXPECT_TRUE(model->keysWaiting().empty());

    // Stopped once the field has lost the word, the swap writes it back and
    // drops the keys that waited.
    auto stopped = thai();
    testing::TouchDriver again(touches, stopped);
    tapEnglish(again, *stopped, "the");
    stopped->tapSpace(0);
    const std::string typed = text();
    ASSERT_TRUE(stopped->crossing());
    pass(10ms);
    // The field's deletion count before the take shows when the swap starts removing the word.
    const int before = field->field().deletions();
    stopped->takeCrossing();
    ASSERT_TRUE(stopped->swap());
    stopped->keyDown(Key::charKey("a"), 0);
    stopped->keyUp(Key::charKey("a"), 0);
    // The wait is up to 500 ms for the first deletion, so the stop comes after the field has lost
    // part of the word.
    for (int i = 0; i < 500 && field->field().deletions() == before; ++i) pass(1ms);
    ASSERT_GT(field->field().deletions(), before);
    stopped->stopSwap();
    // The stopped swap restores the text as it was before the take and drops the waiting key.
    EXPECT_EQ(text(), typed);
    EXPECT_TRUE(stopped->keysWaiting().empty());
}

TEST_F(CrossoverKeyboardTest, ARemoteTakeBackTheFieldIgnoresLeavesTheWordThereOnce) {
    auto touches = std::make_shared<TouchEngine>();
    auto model = thai();
    testing::TouchDriver driver(touches, model);
    tapEnglish(driver, *model, "the");
    model->tapSpace(0);
    const std::string typed = text();
    ASSERT_TRUE(model->crossing());
    pass(10ms);
    model->takeCrossing();
    ASSERT_TRUE(model->swap());
    model->keyDown(Key::charKey("a"), 0);
    model->keyUp(Key::charKey("a"), 0);
    // The field ignores the take-back's deletions: it gives up.
    field->field().habits().ignoresDeletions = true;
    swapEnds(*model);
    field->field().habits().ignoresDeletions = false;
    EXPECT_EQ(text(), typed + "a") << "the word stands once, then the queued key runs";
    EXPECT_EQ(model->language(), th);
}

}  // namespace
}  // namespace velmoran
