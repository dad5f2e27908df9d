// The turn target over scripted host fields: which edits wait for a later
// turn or frame, what reads show meanwhile, marked text and conjoining jamo.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Runtime/MainQueue.hpp"
#include "VelmoranKit/Keyboard/ScriptedField.hpp"
#include "VelmoranKit/Keyboard/TurnTarget.hpp"

namespace velmoran {
namespace {

using Habits = platform::HostTextField::Habits;
using Edit = HangulComposer::Edit;

// The run loop's turns, frames and timers, served by hand.
struct Loop {
    std::vector<std::function<void()>> turns, frames;
    std::vector<std::function<void()>> timers;
    double time = 0;

    std::shared_ptr<TurnTarget> target(std::shared_ptr<TextTarget> base) {
        auto t = TurnTarget::make(
            std::move(base), [this](std::function<void()> f) { turns.push_back(std::move(f)); },
            [this](std::function<void()> f) { frames.push_back(std::move(f)); },
            [this](double, std::function<void()> f) { timers.push_back(std::move(f)); });
        t->clock = [this] { return time; };
        return t;
    }
    void turn() {
        auto due = std::move(turns);
        turns.clear();
        for (auto& f : due) f();
    }
    void frame() {
        auto due = std::move(frames);
        frames.clear();
        for (auto& f : due) f();
    }
    void settle() {
        for (int i = 0; i < 100 && (!turns.empty() || !frames.empty()); ++i) {
            turn();
            frame();
        }
    }
};

Edit edit(std::size_t deleteCount, std::string insert, std::string was, std::string composing) {
    Edit e(deleteCount, std::move(insert));
    e.was = std::move(was);
    e.composing = std::move(composing);
    return e;
}

std::shared_ptr<ScriptedField> field(std::string_view before, Habits habits = {}) {
    auto f = std::make_shared<ScriptedField>(habits);
    f->field().set(before);
    return f;
}

TEST(TurnTarget, EditsThatRaceTheHostWaitForALaterTurn) {
    Loop loop;
    auto f = field("x");
    auto t = loop.target(f);
    t->insertText("a");
    t->deleteBackward();
    EXPECT_EQ(f->field().text(), "xa") << "the insert at once, the delete waits";
    EXPECT_EQ(t->documentContextBeforeInput(), "x") << "reads already show it";
    loop.turn();
    EXPECT_EQ(f->field().text(), "x");
    loop.settle();

    // Two line feeds: the second waits.
    t->insertText("\n");
    t->insertText("\n");
    EXPECT_EQ(f->field().text(), "x\n");
    loop.settle();
    EXPECT_EQ(f->field().text(), "x\n\n");

    // A move after a delete waits; the view moves by UTF-16 units.
    loop.settle();
    f->field().set("a\U0001F600", "sel", "b");
    t->told();
    t->deleteBackward();
    t->moveCursor(-2);
    EXPECT_EQ(t->documentContextBeforeInput(), "a");
    EXPECT_EQ(t->documentContextAfterInput(), "\U0001F600b");
    EXPECT_EQ(t->selectedText(), std::nullopt);
    loop.settle();
    EXPECT_EQ(f->field().beforeCaret(), "a");
    EXPECT_EQ(t->waiting(), 0u);
}

TEST(TurnTarget, FramesAndAtOnce) {
    Loop loop;
    auto f = field("abc");
    auto t = loop.target(f);
    t->waitsForFrame = true;
    t->deleteBackward();
    EXPECT_EQ(f->field().text(), "abc");
    loop.turn();
    EXPECT_EQ(f->field().text(), "abc") << "a delete waits for a frame, not a turn";
    loop.frame();
    EXPECT_EQ(f->field().text(), "ab");

    loop.settle();
    t->setAtOnce(true);
    t->insertText("x");
    t->deleteBackward();
    t->deleteBackward();
    EXPECT_EQ(f->field().text(), "a") << "at once, nothing waits";
}

TEST(TurnTarget, TheViewIsReadAgainWhenOld) {
    Loop loop;
    auto f = field("one");
    auto t = loop.target(f);
    EXPECT_EQ(t->documentContextBeforeInput(), "one");
    f->field().set("two");
    loop.time = 0.2;
    EXPECT_EQ(t->documentContextBeforeInput(), "one");
    loop.time = 0.3;
    EXPECT_EQ(t->documentContextBeforeInput(), "two");
    f->field().set("three");
    t->told();
    EXPECT_EQ(t->documentContextBeforeInput(), "three");
    EXPECT_EQ(t->answers(), 1);
}

TEST(TurnTarget, MarkedTextComposesAndCommits) {
    Loop loop;
    Habits h;
    h.marks = true;
    auto f = field("", h);
    auto t = loop.target(f);
    t->marksComposing = true;
    t->unmarksAfter = 1.0;
    t->compose(edit(0, "ㄱ", "", "ㄱ"));
    EXPECT_EQ(f->field().marked(), "ㄱ");
    t->compose(edit(1, "가", "ㄱ", "가"));
    EXPECT_EQ(f->field().marked(), "ㄱ") << "marked text changed in this turn: the next waits";
    EXPECT_EQ(t->documentContextBeforeInput(), "가");
    loop.turn();
    EXPECT_EQ(f->field().marked(), "가");

    // Only the last composition step's timer commits.
    ASSERT_EQ(loop.timers.size(), 2u);
    loop.timers[0]();
    EXPECT_EQ(f->field().marked(), "가");
    loop.timers[1]();
    loop.settle();
    EXPECT_EQ(f->field().marked(), std::nullopt);
    EXPECT_EQ(f->field().text(), "가");

    // A space commits the marked syllable before it is inserted.
    t->compose(edit(0, "ㄴ", "", "ㄴ"));
    loop.settle();
    t->insertText(" ");
    loop.settle();
    EXPECT_EQ(f->field().text(), "가ㄴ ");
    EXPECT_EQ(f->field().marked(), std::nullopt);
}

TEST(TurnTarget, ConjoiningJamoAreReadWholeAndMadeWholeBeforeALineFeed) {
    Loop loop;
    auto f = field("");
    auto t = loop.target(f);
    t->writesJamo = true;
    t->compose(edit(0, "ㄱ", "", "ㄱ"));
    EXPECT_EQ(f->field().text(), "\u1100");
    t->compose(edit(1, "가", "ㄱ", "가"));
    EXPECT_EQ(f->field().text(), "\u1100\u1161") << "only the vowel is added";
    EXPECT_EQ(t->documentContextBeforeInput(), "가");
    t->insertText("\n");
    loop.settle();
    EXPECT_EQ(f->field().text(), "가\n");

    // A run longer than 64 characters is left as it is.
    std::string run;
    for (int i = 0; i < 65; ++i) run += "\u1100\u1161";
    auto g = field(run);
    auto u = loop.target(g);
    u->writesJamo = true;
    u->compose(edit(0, "ㄱ", "", "ㄱ"));
    u->insertText("\n");
    loop.settle();
    EXPECT_EQ(g->field().text(), run + "\u1100\n");

    EXPECT_EQ(TurnTarget::whole("\u1100"), "ㄱ");
    EXPECT_EQ(TurnTarget::whole("plain"), "plain");
    EXPECT_EQ(TurnTarget::conjoining("ㄱ", true), "\u1100");
    EXPECT_EQ(TurnTarget::conjoining("ㄱ", false), "ㄱ");
}

TEST(TurnTarget, MakingWholeOnALaggingField) {
    Loop loop;
    Habits h;
    h.remote = true;
    h.lagReads = 1;
    auto f = field("", h);
    auto t = loop.target(f);
    t->writesJamo = true;
    t->compose(edit(0, "ㄱ", "", "ㄱ"));
    t->compose(edit(1, "가", "ㄱ", "가"));
    // The host changed its text without telling: an "x" typed elsewhere.
    f->field().insertText("x");
    loop.time = 1;  // the cached view is old
    t->insertText("\n");
    loop.settle();
    // The lagging read showed the state before the "x", where the jamo run
    // (one character) ends the text: one delete is written for it, and the
    // whole syllable. In the field that delete takes the "x" instead, so the
    // jamo stay and the syllable follows them: made whole from a stale view,
    // the text holds the syllable twice.
    EXPECT_EQ(f->field().text(), "\u1100\u1161가\n");
}

TEST(TurnTarget, FlushDropAndAReleasedTarget) {
    Loop loop;
    Habits h;
    h.marks = true;
    auto f = field("ab", h);
    auto t = loop.target(f);
    t->insertText("c");
    t->deleteBackward();
    t->drop();
    loop.settle();
    EXPECT_EQ(f->field().text(), "abc") << "dropped steps are never carried out";

    t->insertText("d");
    for (int i = 0; i < 10000; ++i) t->deleteBackward();
    EXPECT_EQ(t->documentContextBeforeInput(), "");
    t->flush();
    EXPECT_EQ(f->field().text(), "");

    t->insertText("e");
    t->deleteBackward();
    t.reset();
    loop.settle();  // the pending turn holds the target weakly
    EXPECT_EQ(f->field().text(), "e");
}

// A host that shows nothing around the caret.
class Blind : public TextTarget {
public:
    void insertText(std::string_view text) override { typed += text; }
    void deleteBackward() override { ++deletes; }
    std::optional<std::string> documentContextBeforeInput() const override { return std::nullopt; }
    void moveCursor(std::int64_t) override {}
    std::string typed;
    int deletes = 0;
};

TEST(TurnTarget, AHostThatShowsNothing) {
    Loop loop;
    auto blind = std::make_shared<Blind>();
    auto t = loop.target(blind);
    EXPECT_EQ(t->documentContextBeforeInput(), std::nullopt);
    t->writesJamo = true;
    t->compose(edit(0, "ㄱ", "", "ㄱ"));
    t->insertText("\n");  // nothing to make whole without a view
    t->deleteBackward();
    t->moveCursor(-3);
    EXPECT_EQ(t->documentContextBeforeInput(), "") << "the waiting steps over an unknown text";
    loop.settle();
    EXPECT_EQ(blind->typed, "\u1100\n");
    EXPECT_EQ(blind->deletes, 1);
}

}  // namespace
}  // namespace velmoran
