// Typing on the keyboard model over scripted host fields: the field it
// types into, notices and typing preparation, keys, shift and holds.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Runtime/MainQueue.hpp"
#include "Platform/UI/Host.hpp"
#include "Platform/UI/Node.hpp"
#include "VelmoranKit/Keyboard/FieldPen.hpp"
#include "VelmoranKit/Keyboard/KeyboardModel+Staging.hpp"
#include "VelmoranKit/Keyboard/KeyboardModel.hpp"
#include "VelmoranKit/Keyboard/RailModel.hpp"
#include "VelmoranKit/Keyboard/ScriptedField.hpp"
#include "VelmoranKit/Keyboard/TypingPredictor.hpp"

namespace velmoran {
namespace {

using namespace std::chrono_literals;
using Shift = KeyboardModel::Shift;
using Capitals = KeyboardModel::Capitals;
using Option = KeyHold::Option;

// Shorthand for a character key with the given text.
Key k(const char* text) { return Key::charKey(text); }

// Records each prepare call as the text before the caret, a bar and the language code, such as "Hi
// |en", so calls compare as strings.
class CountingPredictor : public TypingPredictor {
public:
    void prepare(const std::string& before, const KeyboardLanguage& language) override {
        seen.push_back(before + "|" + language.code);
    }
    std::vector<std::string> seen;
};

// A field that reports nothing at all around its caret.
class SilentField : public TextTarget {
public:
    // Edits are ignored and documentContextBeforeInput answers none, which fieldIsEmpty counts as
    // empty.
    void insertText(std::string_view) override {}
    void deleteBackward() override {}
    std::optional<std::string> documentContextBeforeInput() const override { return std::nullopt; }
    void moveCursor(std::int64_t) override {}
};

// Each test runs the shared main queue on a manual clock, so timers fire only when pass advances
// it.
class KeyboardTypingTest : public ::testing::Test {
protected:
    void SetUp() override { platform::MainQueue::shared().setClock(clock); }
    void TearDown() override {
        // Draining before removing the clock runs the last queued work under the test's clock.
        platform::MainQueue::shared().drain();
        platform::MainQueue::shared().setClock(nullptr);
    }
    // Work already queued runs first, then the clock moves, then whatever came due runs.
    void pass(platform::Clock::Duration d) {
        platform::MainQueue::shared().drain();
        clock->advance(d);
        platform::MainQueue::shared().drain();
    }
    // A scripted host field; with remote set, tests pass a second before reading so the field can
    // catch up.
    std::shared_ptr<ScriptedField> field(bool remote = false) {
        platform::HostTextField::Habits habits;
        habits.remote = remote;
        return std::make_shared<ScriptedField>(habits);
    }
    // A tap: down then up.
    static void tap(KeyboardModel& model, const Key& key, double at = 0) {
        model.keyDown(key, at);
        model.keyUp(key, at);
    }
    // One key per byte, so only ASCII letters are meant here.
    static void type(KeyboardModel& model, std::string_view letters) {
        for (char c : letters) tap(model, Key::charKey(std::string(1, c)));
    }
    // The constructor's second and fifth arguments stay true and false in every test.
    static FieldAsks asks(Capitals capitals = Capitals::sentences, bool numbers = false,
                          FieldKeys keys = FieldKeys::text(), CrossoverField kind = CrossoverField::text) {
        return FieldAsks(capitals, true, numbers, kind, false, std::move(keys));
    }
    std::shared_ptr<platform::ManualClock> clock = std::make_shared<platform::ManualClock>();
};

// ---- the field ----------------------------------------------------------

TEST_F(KeyboardTypingTest, AnOutsideEditDropsTheWordInProgressOnce) {
    for (bool remote : {false, true}) {
        SCOPED_TRACE(remote ? "remote" : "local");
        auto host = field(remote);
        auto model = KeyboardModel::make(host);
        // A new empty field starts a sentence, so "he" types as "He".
        type(*model, "he");
        pass(1s);  // a remote field catches up
        EXPECT_EQ(host->field().text(), "He");
        EXPECT_EQ(model->typedWord(), "He");

        // A staged last correction shows the outside edit clearing it too.
        KeyboardModel::Staging(*model).setLastCorrection(KeyboardModel::Correction{"teh", "the"});
        host->field().set("Someone else wrote this");
        pass(1s);
        // syncField notices the host's change and drops the word in progress and the correction.
        model->syncField();
        EXPECT_EQ(model->typedWord(), "") << "the word in progress goes";
        EXPECT_EQ(model->lastCorrection(), std::nullopt);
        // With the one outside edit handled, "x" starts a new word that survives the next sync.
        type(*model, "x");
        pass(1s);
        model->syncField();
        EXPECT_EQ(model->typedWord(), "x") << "no second outside edit, nothing dropped";

        // During a swap the field is not looked at.
        KeyboardModel::Staging(*model).setSwap(std::make_shared<FieldWork::Taking>());
        host->field().set("changed again");
        pass(1s);
        model->syncField();
        EXPECT_EQ(model->typedWord(), "x");
        model->stopSwap();
        // The keyboard's own swap is absorbed, and keeps the word.
        model->absorbEdits();
        model->syncField();
        EXPECT_EQ(model->typedWord(), "x");
    }
}

TEST_F(KeyboardTypingTest, TypingGoesIntoAPanelLineAndBack) {
    auto host = field();
    auto model = KeyboardModel::make(host);
    const auto hostPen = model->pen();
    const int edits = model->edits();
    // With no panel line to leave, write(nullptr) makes no edit.
    model->write(nullptr);
    EXPECT_EQ(model->edits(), edits) << "nothing to return from: nothing happens";

    // The numbers page is staged first to show that entering a panel line returns to the letters.
    KeyboardModel::Staging(*model).setPage(KeyPage::numbers);
    auto line = field();
    model->write(line);
    EXPECT_TRUE(model->writesInPanel());
    EXPECT_EQ(model->aside(), hostPen);
    EXPECT_EQ(model->page(), KeyPage::letters) << "a panel line always shows the letters";
    type(*model, "ok");
    // The empty panel line starts a sentence, so "ok" types as "Ok" there while the host field
    // stays empty.
    EXPECT_EQ(line->field().text(), "Ok");
    EXPECT_EQ(host->field().text(), "");

    auto second = field();
    // Moving from one panel line to another keeps the host's pen aside, not the first line's.
    model->write(second);
    EXPECT_EQ(model->aside(), hostPen) << "a second line leaves the host's pen aside";
    // Leaving the panel restores the host's pen and empties aside.
    model->write(nullptr);
    EXPECT_FALSE(model->writesInPanel());
    EXPECT_EQ(model->pen(), hostPen);
    EXPECT_EQ(model->aside(), nullptr);
}

TEST_F(KeyboardTypingTest, MeetingAFieldSetsItsPageOnlyWhenNumbersChange) {
    auto model = KeyboardModel::make(field());
    // A Hangul composer is staged so the syllable can be seen ending.
    KeyboardModel::Staging(*model).setComposer(HangulComposer());
    model->meet(asks());
    EXPECT_EQ(model->page(), KeyPage::letters);
    model->pickLanguage(KeyboardLanguage::korean());
    tap(*model, k("r"));
    EXPECT_TRUE(model->composer().isComposing());

    // Asks that now want numbers switch to the numbers page and end the syllable.
    model->meet(asks(Capitals::sentences, true));
    EXPECT_EQ(model->page(), KeyPage::numbers);
    EXPECT_FALSE(model->composer().isComposing()) << "the syllable ends with the page";
    KeyboardModel::Staging(*model).setPage(KeyPage::symbols);
    // Numbers is still wanted, so the page stays symbols, while the new capitals setting is still
    // taken.
    model->meet(asks(Capitals::words, true));
    EXPECT_EQ(model->page(), KeyPage::symbols) << "the same asks change no page";
    EXPECT_EQ(model->capitals(), Capitals::words);

    // Field keys and the crossover field kind follow the latest asks.
    model->meet(asks(Capitals::words, true, FieldKeys::email(), CrossoverField::chat));
    EXPECT_EQ(model->fieldKeys(), FieldKeys::email());
    EXPECT_EQ(model->crossover().field, CrossoverField::chat);
}

TEST_F(KeyboardTypingTest, LeavingAFieldDropsHeldBackKeysAndResetsPassingState) {
    auto host = field();
    auto model = KeyboardModel::make(host);
    auto swap = std::make_shared<FieldWork::Taking>();
    swap->setGone("gone");
    KeyboardModel::Staging(*model).setSwap(swap);
    // While the swap runs, typed keys queue instead of reaching the field.
    type(*model, "ab");
    EXPECT_EQ(model->keysWaiting().size(), 2u) << "keys wait for the swap";
    // Locked shift, symbols page and a notice are set so that leaving can be seen clearing each.
    KeyboardModel::Staging(*model).setShift(Shift::locked);
    KeyboardModel::Staging(*model).setPage(KeyPage::symbols);
    model->showNotice("note");
    const int resets = model->resets();

    // Leaving stops the swap and drops the queued keys, so neither the gone text nor a and b reach
    // the field.
    model->leftField();
    EXPECT_TRUE(swap->stopped());
    EXPECT_EQ(host->field().text(), "") << "a stopped swap puts nothing back, queued keys never run";
    EXPECT_TRUE(model->keysWaiting().empty());
    EXPECT_EQ(model->swap(), nullptr);
    // Locked shift drops, and the empty field then asks for one capital.
    EXPECT_EQ(model->shift(), Shift::once) << "locked goes off, and an empty field starts a sentence";
    EXPECT_EQ(model->page(), KeyPage::letters);
    EXPECT_EQ(model->notice(), std::nullopt);
    EXPECT_EQ(model->rail().lit(), RailModel::autoStop);
    // Each leave counts exactly one reset.
    EXPECT_EQ(model->resets(), resets + 1);
    EXPECT_TRUE(model->down().empty());
}

TEST_F(KeyboardTypingTest, QuietAndEmptyFields) {
    auto model = KeyboardModel::make(nullptr);
    // Before any touch the keyboard is quiet; without a field, fieldIsEmpty answers false.
    EXPECT_TRUE(model->isQuiet()) << "no touch yet";
    EXPECT_FALSE(model->fieldIsEmpty()) << "no field";
    // Ten seconds pass so the staged touch lies well after the model was made.
    pass(10s);
    KeyboardModel::Staging(*model).setLastTouch(platform::Uptime::now());
    // Quiet is false 500 ms after the last touch and true at 700 ms, so the quiet wait lies
    // between.
    pass(500ms);
    EXPECT_FALSE(model->isQuiet());
    pass(200ms);
    EXPECT_TRUE(model->isQuiet());

    model->setTarget(std::make_shared<SilentField>());
    EXPECT_TRUE(model->fieldIsEmpty()) << "absent texts count as empty";
    auto host = field();
    // Only the third text given to set is non-empty, which is enough to make the field not empty.
    host->field().set("", "", "after");
    model->setTarget(host);
    EXPECT_FALSE(model->fieldIsEmpty());
}

// ---- notices and preparation ---------------------------------------------

TEST_F(KeyboardTypingTest, NoticesLastFromTheirLastAssignment) {
    // Each case shows "note" at 0 and assigns again at `at`; a notice lasts 4 s from its last
    // assignment, so the same text at 3 s goes at 7 s and another at 2 s goes at 6 s.
    struct Case {
        const char* name;
        std::optional<std::string> second;  // assigned at 1 s (or 2 s or 3 s)
        platform::Clock::Duration at;
        platform::Clock::Duration stillAt;  // measured from the start
        platform::Clock::Duration goneAt;
    };
    const std::vector<Case> cases{
        {"the same text at 3 s stays to 7 s", "note", 3s, 6900ms, 7s},
        {"nothing at 1 s clears at once", std::nullopt, 1s, 0s, 1s},
        {"another at 2 s goes at 6 s", "other", 2s, 5900ms, 6s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto model = KeyboardModel::make(nullptr);
        model->showNotice("note");
        pass(c.at);
        KeyboardModel::Staging(*model).setNotice(c.second);
        // Assigning nothing clears at once, so that case skips the waits.
        if (c.second) {
            pass(c.stillAt - c.at);
            EXPECT_EQ(model->notice(), c.second);
            pass(c.goneAt - c.stillAt);
        }
        EXPECT_EQ(model->notice(), std::nullopt);
        model->showNotice("later");
        // At 3.9 s the fresh notice must still show, whatever timers the earlier assignments left.
        pass(3900ms);
        EXPECT_EQ(model->notice(), "later") << "no old timer clears a later notice";
        // Ten seconds let every timer from this case run out before the next.
        pass(10s);
    }
    auto model = KeyboardModel::make(nullptr);
    // A thousand assignments cycling through three texts still clear 4 s after the last.
    for (int i = 0; i < 1000; ++i) model->showNotice("burst " + std::to_string(i % 3));
    pass(4s);
    EXPECT_EQ(model->notice(), std::nullopt);
}

TEST_F(KeyboardTypingTest, TypingIsPreparedOnceAfterABurstOfEdits) {
    struct Case {
        const char* name;
        const char* language;
        KeyPage page;
        bool prepared;
    };
    // Only English on the letters page is prepared; the numbers page, Korean, and Thai, which
    // writes without spaces, are not.
    const std::vector<Case> cases{
        {"letters in English", "en", KeyPage::letters, true},
        {"the numbers page", "en", KeyPage::numbers, false},
        {"Korean", "ko", KeyPage::letters, false},
        {"a language without spaces", "th", KeyPage::letters, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto host = field();
        host->field().set("Hi ");
        auto model = KeyboardModel::make(host);
        KeyboardModel::Staging(*model).setLanguages({KeyboardLanguage::english(), KeyboardLanguage::korean(), {"th"}});
        model->pickLanguage({c.language});
        KeyboardModel::Staging(*model).setPage(c.page);
        auto predictor = std::make_shared<CountingPredictor>();
        KeyboardModel::Staging(*model).setPredictor(predictor);
        // A second passes so nothing left from making the model is counted.
        pass(1s);
        // Two edits 5 ms apart: nothing has run 11 ms after the second, one call has by 12 ms, so
        // the wait restarts with each edit and one call covers the burst.
        KeyboardModel::Staging(*model).setEdits(model->edits() + 1);
        pass(5ms);
        KeyboardModel::Staging(*model).setEdits(model->edits() + 1);
        pass(11ms);
        EXPECT_TRUE(predictor->seen.empty());
        pass(1ms);
        // The predictor receives the text before the caret, "Hi ", with the chosen language's
        // code.
        EXPECT_EQ(predictor->seen, c.prepared ? std::vector<std::string>{"Hi |" + std::string(c.language)}
                                              : std::vector<std::string>{});
    }
    // Edits are staged and the model destroyed while a preparation waits; passing time must then
    // run without it.
    auto model = KeyboardModel::make(field());
    KeyboardModel::Staging(*model).setPredictor(std::make_shared<CountingPredictor>());
    KeyboardModel::Staging(*model).setEdits(9);
    model.reset();
    pass(1s);  // the waiting preparation finds the model gone
}

// ---- keys -----------------------------------------------------------------

TEST_F(KeyboardTypingTest, KeysRollOverInTheOrderTheyWentDown) {
    for (bool remote : {false, true}) {
        SCOPED_TRACE(remote ? "remote" : "local");
        auto host = field(remote);
        host->field().set("x");
        auto model = KeyboardModel::make(host);
        // A key going down types nothing yet.
        model->keyDown(k("a"), 0);
        EXPECT_EQ(host->field().text(), "x");
        // The second key down types the first.
        model->keyDown(k("b"), 0.1);
        EXPECT_EQ(host->field().text(), "xa") << "A is typed when B goes down";
        // Releasing a, already typed, adds nothing.
        model->keyUp(k("a"), 0.2);
        EXPECT_EQ(host->field().text(), "xa");
        model->keyUp(k("b"), 0.3);
        EXPECT_EQ(host->field().text(), "xab");
        // A key released without a down still types.
        model->keyUp(k("c"), 0.4);
        EXPECT_EQ(host->field().text(), "xabc") << "a release never pressed still types";
        EXPECT_TRUE(model->down().empty());
    }
    auto host = field();
    auto model = KeyboardModel::make(host);
    // Alternating downs each type the key held before, 999 letters; the last stays held.
    for (int i = 0; i < 1000; ++i) model->keyDown(k(i % 2 ? "m" : "n"), i);
    EXPECT_EQ(host->field().text().size(), 999u);
    for (int i = 0; i < 1000; ++i) model->keyUp(k(i % 2 ? "m" : "n"), i);
    // The ups then type only that last key, one letter per down in all.
    EXPECT_EQ(host->field().text().size(), 1000u) << "each key typed once";
}

TEST_F(KeyboardTypingTest, ReturnTabAndPagesDoTheirBookkeeping) {
    auto host = field();
    host->field().set("Done.");
    auto model = KeyboardModel::make(host);
    // Shift starts off so tab's and return's effects on it can be told apart.
    KeyboardModel::Staging(*model).setShift(Shift::off);
    model->keyUp(Key::tab(), 0);
    EXPECT_EQ(host->field().text(), "Done.\t");
    EXPECT_EQ(model->shift(), Shift::off) << "tab leaves shift alone";
    // Return sets shift to once since the new line starts a sentence.
    model->keyUp(Key::returnKey(), 0);
    EXPECT_EQ(host->field().text(), "Done.\t\n");
    EXPECT_EQ(model->shift(), Shift::once) << "a new line starts a sentence";

    // The page key opens numbers; leaves lists keys that return to the letters, and its first is
    // used below.
    model->keyUp(Key::page(KeyPage::numbers), 0);
    ASSERT_FALSE(model->layout()->leaves().empty());
    const std::string leaving = *model->layout()->leaves().begin();
    // A digit keeps the numbers page and marks that something was typed on it.
    model->keyUp(k("5"), 0);
    EXPECT_EQ(model->page(), KeyPage::numbers);
    EXPECT_TRUE(model->typedOnPage());
    model->keyUp(Key::charKey(leaving), 0);
    EXPECT_EQ(model->page(), KeyPage::letters) << leaving << " leaves the numbers page";
    EXPECT_FALSE(model->typedOnPage());

    // The second connect sets only onDismiss, yet the globe still reaches the first connect's
    // onNextKeyboard, as next reaching 1 shows.
    int next = 0, dismissed = 0;
    model->connect({.onNextKeyboard = [&] { ++next; }});
    model->connect({.onDismiss = [&] { ++dismissed; }});
    model->keyUp(Key::globe(), 0);
    model->keyUp(Key::dismiss(), 0);
    EXPECT_EQ(next, 1);
    EXPECT_EQ(dismissed, 1);
    model->keyUp(Key::capsLock(), 0);
    EXPECT_EQ(model->shift(), Shift::locked);
    model->showNotice("shown");
    // A key down, not only a release, clears the shown notice.
    model->keyDown(Key::space(), 0);
    EXPECT_EQ(model->notice(), std::nullopt) << "any key down clears a notice";
}

TEST_F(KeyboardTypingTest, CapitalsAreRecordedAsAutomaticOrManual) {
    auto host = field();
    auto model = KeyboardModel::make(host);
    ASSERT_EQ(model->shift(), Shift::once);
    type(*model, "hi");
    EXPECT_EQ(host->field().text(), "Hi");
    // The capital of "Hi" came from the sentence start, so it is recorded as automatic and shift
    // goes off.
    EXPECT_TRUE(model->wordCapitalWasAutomatic());
    EXPECT_EQ(model->shift(), Shift::off);

    tap(*model, Key::space());
    // After the space, the user's own shift tap gives "Yo" a capital recorded as manual.
    model->tapShift(10);
    type(*model, "yo");
    EXPECT_EQ(host->field().text(), "Hi Yo");
    EXPECT_FALSE(model->wordCapitalWasAutomatic()) << "the user's shift";

    // A field asking all capitals keeps shift at once after each letter, so "ab" types as "AB".
    model->meet(asks(Capitals::all));
    type(*model, "ab");
    EXPECT_EQ(host->field().text(), "Hi YoAB") << "all capitals keep shift on";
    EXPECT_EQ(model->shift(), Shift::once);
}

TEST_F(KeyboardTypingTest, KoreanJamoJoinUnlessABlindFieldPaused) {
    struct Case {
        const char* name;
        bool blind;
        double pause;
        const char* text;
    };
    // r then k join into one syllable unless the field is blind and more than 2 s pass between
    // them.
    const std::vector<Case> cases{
        {"joined in a blind field", true, 1.0, "가"},
        {"a pause over 2 s in a blind field", true, 2.5, "ㄱㅏ"},
        {"a field that shows its text", false, 2.5, "가"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto host = field();
        auto model = KeyboardModel::make(host);
        double now = 100;
        // The syllable clock reads now, which the loop moves by the pause between the two jamo.
        KeyboardModel::Staging(*model).setSyllableClock([&now] { return now; });
        KeyboardModel::Staging(*model).setBlindField(c.blind);
        model->pickLanguage(KeyboardLanguage::korean());
        tap(*model, k("r"));
        now += c.pause;
        tap(*model, k("k"));
        EXPECT_EQ(host->field().text(), c.text);
    }
    auto host = field();
    auto model = KeyboardModel::make(host);
    model->pickLanguage(KeyboardLanguage::korean());
    // Off the letters page a jamo key types its own letter.
    KeyboardModel::Staging(*model).setPage(KeyPage::numbers);
    tap(*model, k("r"));
    EXPECT_EQ(host->field().text(), "r") << "jamo keys type themselves off the letters page";
}

TEST_F(KeyboardTypingTest, KeysDuringASwapWaitAndRunInOrder) {
    auto host = field();
    host->field().set("ab ");
    auto model = KeyboardModel::make(host);
    // Shift off so the queued letters stay lower case.
    KeyboardModel::Staging(*model).setShift(Shift::off);
    auto swap = std::make_shared<FieldWork::Taking>();
    KeyboardModel::Staging(*model).setSwap(swap);
    type(*model, "cd");
    model->keyUp(Key::returnKey(), 0);
    // An alternate inserted for the e key joins the queue too.
    model->insert("é", k("e"));
    EXPECT_EQ(host->field().text(), "ab ");
    // Ending a different swap runs nothing; only the staged swap's end runs the queue, in order.
    model->swapped(std::make_shared<FieldWork::Taking>());
    EXPECT_EQ(host->field().text(), "ab ") << "another swap's end runs nothing";
    model->swapped(swap);
    EXPECT_EQ(host->field().text(), "ab cd\né") << "an alternate types as it stands";

    // A new swap whose keys are dropped when it is stopped, so a later end of the old swap runs
    // nothing.
    KeyboardModel::Staging(*model).setSwap(std::make_shared<FieldWork::Taking>());
    type(*model, "zz");
    model->stopSwap();
    model->swapped(swap);
    EXPECT_EQ(host->field().text(), "ab cd\né") << "a stopped swap drops its keys";
}

TEST_F(KeyboardTypingTest, AccessibilityShiftNeverLocksAndCoachMarksTakeKeys) {
    auto model = KeyboardModel::make(field());
    KeyboardModel::Staging(*model).setShift(Shift::off);
    // The first activation sets once and the second clears it: activation never locks.
    model->activate(Key::shift(), 1);
    model->activate(Key::shift(), 1.1);
    EXPECT_EQ(model->shift(), Shift::off);
    // The same spacing with real taps locks.
    model->tapShift(2);
    model->tapShift(2.1);
    EXPECT_EQ(model->shift(), Shift::locked) << "real taps do lock";

    std::vector<std::string> said;
    // A coach waiting for j runs on j and refuses q; a coach with no key refuses j too.
    KeyboardModel::Staging(*model).setCoach(
        Coach{k("j"), [&] { said.push_back("run"); }, [&] { said.push_back("refused"); }});
    model->activate(k("j"), 3);
    model->activate(k("q"), 3);
    KeyboardModel::Staging(*model).setCoach(
        Coach{std::nullopt, [&] { said.push_back("run"); }, [&] { said.push_back("refused"); }});
    model->activate(k("j"), 3);
    EXPECT_EQ(said, (std::vector<std::string>{"run", "refused", "refused"}));
    // Coached keys reach only the coach, so the field stays empty.
    EXPECT_EQ(model->target()->documentContextBeforeInput(), "") << "coached keys type nothing";
}

// ---- shift ----------------------------------------------------------------

TEST_F(KeyboardTypingTest, ShiftTapsChordsAndAutomaticCapitals) {
    struct Taps {
        double gap;
        Shift after;
    };
    // Taps 0.30 s apart lock; at 0.40 s the second tap clears the first, so the lock window lies
    // between.
    for (auto [gap, after] : {Taps{0.30, Shift::locked}, Taps{0.40, Shift::off}}) {
        auto model = KeyboardModel::make(field());
        KeyboardModel::Staging(*model).setShift(Shift::off);
        model->tapShift(5);
        EXPECT_EQ(model->shift(), Shift::once);
        model->tapShift(5 + gap);
        EXPECT_EQ(model->shift(), after) << gap;
    }

    struct Case {
        const char* name;
        Capitals capitals;
        const char* before;
        Shift shift;
    };
    // Automatic shift on meeting a field: sentences after an empty field or ". ", words after a
    // space, all always, none never; right after a period with no space stays off.
    const std::vector<Case> cases{
        {"sentences, empty", Capitals::sentences, "", Shift::once},
        {"sentences, after a period and space", Capitals::sentences, "Hi. ", Shift::once},
        {"sentences, right after a period", Capitals::sentences, "Hi.", Shift::off},
        {"sentences, mid-sentence", Capitals::sentences, "Hi there ", Shift::off},
        {"words, after a space", Capitals::words, "Hi there ", Shift::once},
        {"words, after a letter", Capitals::words, "Hi there", Shift::off},
        {"none", Capitals::none, "", Shift::off},
        {"all", Capitals::all, "abc", Shift::once},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto host = field();
        host->field().set(c.before);
        auto model = KeyboardModel::make(host);
        model->meet(asks(c.capitals));
        EXPECT_EQ(model->shift(), c.shift);
    }

    auto host = field();
    host->field().set("a");
    auto model = KeyboardModel::make(host);
    // A shift tap, then shift held down while b and c are typed.
    model->tapShift(1);
    KeyboardModel::Staging(*model).setShiftHeld(true);
    type(*model, "bc");
    // Releasing a held shift after typing with it drops to off.
    model->shiftUp(true);
    EXPECT_EQ(host->field().text(), "aBC") << "two capitals while shift is held";
    EXPECT_EQ(model->shift(), Shift::off);

    // A manual shift set before an outside edit survives it.
    model->tapShift(3);
    host->field().set("elsewhere");
    model->textChangedOutside();
    EXPECT_EQ(model->shift(), Shift::once) << "a manual shift outlives a field edit";

    KeyboardModel::Staging(*model).setPage(KeyPage::numbers);
    model->putShift(Shift::off);
    // On the numbers page autoShift leaves shift off.
    model->autoShift(false);
    EXPECT_EQ(model->shift(), Shift::off) << "the numbers page leaves shift alone";

    auto thai = KeyboardModel::make(field());
    KeyboardModel::Staging(*thai).setLanguages({KeyboardLanguage::english(), {"th"}});
    thai->pickLanguage({"th"});
    EXPECT_FALSE(thai->info().hasCapitals);
    // Thai has no capitals, so autoShift turns a staged once into off.
    thai->putShift(Shift::once);
    thai->autoShift(false);
    EXPECT_EQ(thai->shift(), Shift::off) << "no `once` without capitals";
}

// ---- holds ----------------------------------------------------------------

TEST_F(KeyboardTypingTest, SkillNamesTakeTwoToThreePointFourUnits) {
    struct Case {
        Option option;
        double units;
    };
    // Plain options take one unit; a skill name takes (characters × per-character width + 40) /
    // 37.5, held between 2 and 3.4, with 8.2 per Latin character and 14 per Hangul: "Hi" gives
    // about 1.50, raised to 2; "Polish" about 2.38; "Translate me now" about 4.57, lowered to 3.4;
    // each "\r\n" counts as one character.
    const std::vector<Case> cases{
        {Option::base("a"), 1},
        {Option::number("1"), 1},
        {Option::skill(""), 2},
        {Option::skill("Hi"), 2},
        {Option::skill("Polish"), (6 * 8.2 + 40) / 37.5},
        {Option::skill("Translate me now"), 3.4},
        {Option::skill("번역해주세요"), (6 * 14 + 40) / 37.5},
        {Option::skill(std::string(200, 'x')), 3.4},
        {Option::skill("\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n"), (10 * 8.2 + 40) / 37.5},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(KeyHold::units(c.option), c.units) << c.option.value;
}

TEST_F(KeyboardTypingTest, HoldGeometryKeepsThePopupInsideTheKeyboard) {
    // A 36 × 42 key with its top at 200.
    const platform::Rect key{{180, 200}, {36, 42}};
    // n options: the base e at index 0, then e1, e2 and so on, all in one index list.
    const auto row = [](int n) {
        std::vector<Option> options;
        std::vector<int> indexes;
        for (int i = 0; i < n; ++i) {
            options.push_back(i == 0 ? Option::base("e") : Option::text("e" + std::to_string(i)));
            indexes.push_back(i);
        }
        return std::make_pair(options, indexes);
    };
    {
        auto [options, indexes] = row(3);
        // After the rows come the home index, the keyboard width and the keyboard's top.
        KeyHold hold("e", key, options, {indexes, {}}, 0, 402, 0);
        // The second row was given empty and is dropped.
        EXPECT_EQ(hold.rows.size(), 1u) << "empty rows go";
        EXPECT_EQ(hold.pad, 10);
        EXPECT_NEAR(hold.cells[0].midX(), key.midX(), 1e-9) << "home centred over the key";
        // The panel's bottom sits 3 above the key's top.
        EXPECT_EQ(hold.panel.maxY(), key.minY() - 3);
        EXPECT_EQ(hold.lit, 0);
        // A finger 35 below the key still picks home; 36 below picks nothing.
        EXPECT_EQ(hold.option({key.midX(), key.maxY() + 35}), 0);
        EXPECT_EQ(hold.option({key.midX(), key.maxY() + 36}), std::nullopt) << "more than 35.5 below";
        const double nan = std::numeric_limits<double>::quiet_NaN();
        EXPECT_EQ(hold.option({nan, nan}), std::nullopt);
    }
    {
        auto [options, indexes] = row(4);
        std::vector<int> low(indexes.begin(), indexes.begin() + 2), high(indexes.begin() + 2, indexes.end());
        // The key's top at 70 leaves under 80 pt above it, so the two rows merge into one, in
        // order.
        KeyHold hold("e", {{180, 70}, {36, 42}}, options, {low, high}, 0, 402, 0);
        EXPECT_EQ(hold.rows, (std::vector<std::vector<int>>{{0, 1, 2, 3}})) << "under 80 pt of room: one row";
    }
    {
        auto [options, indexes] = row(12);
        // 320 less two pads of 10 leaves 300; twelve options get 25 each, under 33.6, so they
        // split into two rows of 6.
        KeyHold hold("e", {{180, 200}, {30, 42}}, options, {indexes}, 5, 320, 0);
        ASSERT_EQ(hold.rows.size(), 2u) << "300 / 12 is under 33.6 a unit";
        // The first row grows out from home 5: 5, then 6 to the right, 4, 7, 3, 8; the rest form
        // the second row.
        EXPECT_EQ(hold.rows[0], (std::vector<int>{3, 4, 5, 6, 7, 8})) << "grown from home, right first";
        EXPECT_EQ(hold.rows[1], (std::vector<int>{0, 1, 2, 9, 10, 11}));
        EXPECT_LT(hold.cells[0].maxY(), hold.cells[5].minY()) << "the second row lies above";
    }
    {
        auto [options, indexes] = row(6);
        // A key at the right edge, 390 to 402 on a 402-wide keyboard.
        const platform::Rect edge{{390, 200}, {12, 42}};
        KeyHold hold("e", edge, options, {indexes}, 5, 402, 0);
        EXPECT_EQ(hold.panel.maxX(), 402) << "clamped inside";
        hold.start = platform::Point{edge.midX(), edge.midY()};
        // From the key centre, 3 points right keeps home 5, 16 left already reaches 4, and the far
        // left reaches 0.
        EXPECT_EQ(hold.option({edge.midX() + 3, edge.midY()}), 5) << "a tremor keeps home";
        EXPECT_EQ(hold.option({edge.midX() - 16, edge.midY()}), 4) << "a short move left is stretched";
        EXPECT_EQ(hold.option({0, edge.midY()}), 0);
    }
    // Widths from none to very wide and tops 0 and 199, with a skill name clamped to 3.4 units,
    // must keep the panel on screen and every cell non-negative.
    for (double width : {0.0, 40.0, 2000.0}) {
        for (double top : {0.0, 199.0}) {
            auto [options, indexes] = row(5);
            options.push_back(Option::skill(std::string(200, 's')));
            indexes.push_back(5);
            KeyHold hold("e", {{width - 10, 200}, {36, 42}}, options, {indexes}, 5, width, top);
            EXPECT_GE(hold.panel.minX(), 0);
            for (const auto& cell : hold.cells) EXPECT_GE(cell.width(), 0);
            (void)hold.option({width, 150});
        }
    }
}

TEST_F(KeyboardTypingTest, HoldsOfferAlternatesSkillsAndDigits) {
    auto host = field();
    host->field().set("x");
    auto model = KeyboardModel::make(host);
    Skill polish;
    polish.id = "polish";
    polish.name = "Polish";
    polish.runsFrom.key = "w";
    model->load({polish});
    std::vector<std::string> ran;
    // onRunKey receives the key a skill ran from.
    model->connect({.onRunKey = [&](const std::string& letter) { ran.push_back(letter); }});

    EXPECT_FALSE(model->holds(Key::space()));
    ASSERT_TRUE(model->holds(k("w")));
    // Holding w offers the skill first, then w's digit, 2.
    ASSERT_TRUE(model->showHold(k("w"), std::nullopt, std::nullopt));
    const KeyHold& hold = *model->hold();
    ASSERT_GE(hold.options.size(), 2u);
    EXPECT_EQ(hold.options[0], Option::skill("Polish"));
    EXPECT_EQ(hold.options[1], Option::number("2")) << "the digit follows the skill in its row";
    EXPECT_EQ(hold.home, 0);
    EXPECT_GT(hold.keyRect.width(), 0) << "the key's frame is found";
    EXPECT_EQ(model->heldChoice(), KeyboardModel::HeldChoice::skill);
    // Releasing without moving runs the skill from w and closes the popup.
    EXPECT_EQ(model->releaseHold(k("w")), KeyboardModel::HoldOutcome::ranSkill()) << "release without moving";
    EXPECT_EQ(ran, (std::vector<std::string>{"w"}));
    EXPECT_EQ(model->hold(), std::nullopt);

    model->showHold(k("w"), std::nullopt, std::nullopt);
    // A move 40 right lights the digit, whose release types 2.
    model->holdMoved(k("w"), 40, 0);
    EXPECT_EQ(model->heldChoice(), KeyboardModel::HeldChoice::number);
    EXPECT_EQ(model->releaseHold(k("w")), KeyboardModel::HoldOutcome::typed("2"));
    EXPECT_EQ(host->field().text(), "x2");

    model->keyDown(k("w"), 10);
    // After a real key down, holdElapsed opens the popup.
    model->holdElapsed(k("w"));
    ASSERT_TRUE(model->hold());
    // Rolling onto another key gives up the hold and types w itself; e then follows normally.
    EXPECT_EQ(model->rollHold(k("w")), KeyboardModel::HoldOutcome::typed("w")) << "a roll types the skill key";
    model->keyDown(k("e"), 10.1);
    model->keyUp(k("w"), 10.2);
    model->keyUp(k("e"), 10.3);
    EXPECT_EQ(host->field().text(), "x2we");

    model->showHold(k("w"), std::nullopt, std::nullopt);
    // A move 80 down lights cancel, whose release does nothing.
    model->holdMoved(k("w"), 0, 80);
    EXPECT_EQ(model->heldChoice(), KeyboardModel::HeldChoice::cancel);
    EXPECT_EQ(model->releaseHold(k("w")), KeyboardModel::HoldOutcome::nothing());
    EXPECT_FALSE(model->holdMoved(platform::Point{0, 0})) << "no popup";

    // Only when the layout offers alternates for e: home is the plain e, which a release types.
    if (model->layout()->offers("e", KeyPage::letters, false)) {
        ASSERT_TRUE(model->showHold(k("e"), std::nullopt, std::nullopt));
        const auto home = model->hold()->home;
        EXPECT_EQ(model->hold()->options[static_cast<std::size_t>(home)], Option::base("e"));
        EXPECT_EQ(model->releaseHold(k("e")), KeyboardModel::HoldOutcome::typed("e"));
        EXPECT_EQ(host->field().text(), "x2wee");
    }
    // A number pad field turns holds off.
    model->meet(asks(Capitals::none, false, FieldKeys::pad(std::nullopt)));
    EXPECT_FALSE(model->holds(k("w"))) << "never on a number pad";
    EXPECT_FALSE(model->showHold(k("e"), std::nullopt, std::nullopt));
    // number maps a top-row letter to its digit in either case: Q is 1, p is 0; a, off that row,
    // has none.
    EXPECT_EQ(KeyboardModel::number("Q"), "1");
    EXPECT_EQ(KeyboardModel::number("p"), "0");
    EXPECT_EQ(KeyboardModel::number("a"), std::nullopt);
}

// ---- the run key cap and the view values ------------------------------------

TEST_F(KeyboardTypingTest, TheKeyRunningASkillAndItsCap) {
    auto model = KeyboardModel::make(nullptr);
    // key and keycap answer for w, the cap upper-cased, and nothing for ß.
    EXPECT_EQ(model->key("w"), k("w"));
    EXPECT_EQ(model->keycap("w"), "W");
    EXPECT_EQ(model->key("ß"), std::nullopt);
    EXPECT_EQ(model->keycap("ß"), std::nullopt);

    // coached reads false in a default environment.
    EXPECT_FALSE(platform::ui::Env()[coached]);
    const std::vector<KeyboardEvent> events{KeyboardEvent::railOpened, KeyboardEvent::result, KeyboardEvent::inserted,
                                            KeyboardEvent::failed};
    // The events' raw values are fixed at 0 through 3 in this order.
    for (std::size_t i = 0; i < events.size(); ++i) EXPECT_EQ(static_cast<std::size_t>(events[i]), i);

    using namespace platform::ui;
    const std::string place(InsertPlace::key);
    // Two rectangles declare the insert place anchor; the host's preference is the frame of
    // "three", the later one.
    Host host([&](const Env&) {
        return VStack({Rectangle().framed(10, 10).identifier("one").anchorPreference(place),
                       Rectangle().framed(10, 10).identifier("two"),
                       Rectangle().framed(20, 20).identifier("three").anchorPreference(place)},
                      0);
    });
    ASSERT_TRUE(host.preference(place));
    EXPECT_EQ(*host.preference(place), host.find("three")->frame);
}

}  // namespace
}  // namespace velmoran
