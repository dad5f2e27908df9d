// The space-bar trackpad over scripted host fields: local, remote and late,
// and counting characters; on the manual clock, with fixed character widths.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "Platform/Foundation/Strings.hpp"
#include "Platform/Runtime/Clock.hpp"
#include "Platform/Runtime/MainQueue.hpp"
#include "VelmoranKit/Keyboard/KeyboardModel+Staging.hpp"
#include "VelmoranKit/Keyboard/KeyboardModel.hpp"
#include "VelmoranKit/Keyboard/RailModel.hpp"
#include "VelmoranKit/Keyboard/ScriptedField.hpp"
#include "VelmoranKit/Keyboard/SpaceTrackpad.hpp"
#include "VelmoranKit/Keyboard/StringTarget.hpp"

namespace velmoran {
namespace {

using namespace std::chrono_literals;
using Habits = platform::HostTextField::Habits;

class PadTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::MainQueue::shared().setClock(clock);
        // Every character 10 pt wide, so travel reads as characters.
        TrackpadTravel::setMeasurer([](std::string_view) { return 10.0; });
    }
    void TearDown() override {
        TrackpadTravel::setMeasurer(nullptr);
        platform::MainQueue::shared().drain();
        platform::MainQueue::shared().setClock(nullptr);
    }
    double now() const { return std::chrono::duration<double>(clock->now().time_since_epoch()).count(); }
    // Slow moves (one second apart) keep the gain at about 1.
    void slide(CursorPad& pad, double dx, double dy = 0) {
        clock->advance(1s);
        finger.x += dx;
        finger.y += dy;
        pad.move(finger, now());
    }
    std::shared_ptr<ScriptedField> field(std::string_view before, std::string_view after, Habits habits = {}) {
        auto f = std::make_shared<ScriptedField>(habits);
        f->field().set(before, "", after);
        return f;
    }
    std::shared_ptr<platform::ManualClock> clock = std::make_shared<platform::ManualClock>();
    platform::Point finger;
};

TEST(TrackpadTravelGain, RisesWithSpeedAndIsCapped) {
    struct Case {
        double speed, gain;
    } cases[] = {{0, 1}, {2, 1.16}, {5, 1.64}, {16.4, 2.6}, {100, 2.6}, {NAN, 1}, {-3, 1}};
    for (const auto& c : cases) EXPECT_NEAR(TrackpadTravel::gain(c.speed), c.gain, 0.005) << c.speed;
}

TEST_F(PadTest, CharacterMovesOnALocalField) {
    auto f = field("ab", "cd");
    CursorPad pad;
    pad.start(finger, now(), f);
    slide(pad, 4.9);
    EXPECT_EQ(f->field().moves(), 0) << "less than half a character";
    slide(pad, 0.2);
    EXPECT_EQ(f->field().beforeCaret(), "abc");
    EXPECT_NEAR(pad.owed().x, -4.9, 0.01) << "the crossing uses the whole width";
    slide(pad, -1.5);
    EXPECT_EQ(f->field().beforeCaret(), "abc") << "a reversal needs half a width and 1.5 pt more";
    slide(pad, -0.2);
    EXPECT_EQ(f->field().beforeCaret(), "ab");
    EXPECT_FALSE(pad.flight());
    EXPECT_TRUE(pad.end(now()));
    EXPECT_FALSE(pad.isOn());

    // A broken finger event moves nothing.
    pad.start(finger, now(), f);
    pad.move({NAN, 0}, now() + 1);
    pad.move({1e9, 0}, NAN);
    EXPECT_EQ(pad.owed().x, 0);
    pad.stop();
}

TEST_F(PadTest, AnEmojiIsSentAloneAndTheCountingIsLearnt) {
    for (bool byCharacters : {true, false}) {
        Habits h;
        h.remote = true;
        h.movesByCharacters = byCharacters;
        auto f = field("a", "\U0001F600b");
        CursorPad pad;
        f->field().habits() = h;
        pad.start(finger, now(), f);
        slide(pad, 25);  // enough for two characters, but the emoji goes alone
        ASSERT_TRUE(pad.flight());
        EXPECT_EQ(pad.flight()->steps.size(), 1u);
        pad.answered();
        EXPECT_EQ(pad.countsCharacters(), byCharacters);
        // Counting characters, the host went one too far and the pad steps
        // back; counting units, the travel left goes on over b.
        EXPECT_EQ(f->field().beforeCaret(), byCharacters ? "a\U0001F600" : "a\U0001F600b");
        pad.stop();
    }
}

TEST_F(PadTest, LineMovesKeepTheGoal) {
    auto f = field("ab\ncd", "e\nfgh");
    CursorPad pad;
    pad.start(finger, now(), f);
    slide(pad, 0, 16);  // the first line needs three quarters of 20.3 pt
    EXPECT_EQ(f->field().beforeCaret(), "ab\ncde\nfg");
    EXPECT_EQ(pad.goal(), 20);
    slide(pad, 0, -21);
    EXPECT_EQ(f->field().beforeCaret(), "ab\ncd");
    slide(pad, 0, -21);
    EXPECT_EQ(f->field().beforeCaret(), "ab") << "the line's end when it is shorter than the goal";
    pad.stop();

    // A line wider than 200 pt cannot be followed: vertical travel drops.
    auto wide = field(std::string(25, 'x'), "\nshort");
    pad.start(finger, now(), wide);
    slide(pad, 0, 30);
    EXPECT_EQ(wide->field().moves(), 0);
    EXPECT_EQ(pad.owed().y, 0);
    pad.stop();
}

TEST_F(PadTest, BlindStepsFindTheEndOfARemoteField) {
    Habits h;
    h.remote = true;
    auto f = field("abc", "", h);
    CursorPad pad;
    pad.start(finger, now(), f);
    slide(pad, 10);
    ASSERT_TRUE(pad.flight());
    EXPECT_TRUE(pad.flight()->steps.empty()) << "a blind step past the known text";
    EXPECT_EQ(f->field().moves(), 1);
    pad.answered();  // nothing changed
    EXPECT_TRUE(pad.flight()->still);
    slide(pad, 10);  // the flight is overdue: that end is found
    EXPECT_TRUE(pad.ends().contains(1));
    slide(pad, 30);
    EXPECT_EQ(f->field().moves(), 1) << "no more steps past a known end";
    EXPECT_EQ(pad.owed().x, 0);
    pad.stop();
}

// A remote field that answers but will not move over a character of two
// units by that count.
class Stubborn : public TextTarget {
public:
    explicit Stubborn(std::string text) : inner(std::move(text)) {}
    void insertText(std::string_view text) override { inner.insertText(text); }
    void deleteBackward() override { inner.deleteBackward(); }
    std::optional<std::string> documentContextBeforeInput() const override { return inner.documentContextBeforeInput(); }
    std::optional<std::string> documentContextAfterInput() const override { return inner.documentContextAfterInput(); }
    bool isRemote() const override { return true; }
    void moveCursor(std::int64_t by) override {
        asked.push_back(by);
        if (by == 1 || by == -1) inner.moveCursor(by * 2);
    }
    StringTarget inner;
    std::vector<std::int64_t> asked;
};

TEST_F(PadTest, AnOverdueRefusedMoveGivesItsTravelBack) {
    auto f = std::make_shared<Stubborn>("a");
    f->insertText("\U0001F600");
    f->moveCursor(-1);  // caret before the emoji
    f->asked.clear();
    CursorPad pad;
    pad.start(finger, now(), f);
    slide(pad, 10);
    EXPECT_EQ(f->asked, std::vector<std::int64_t>{2});
    pad.answered();  // unchanged
    slide(pad, 0);   // overdue: refused, counted as characters, sent again
    EXPECT_EQ(pad.countsCharacters(), true);
    EXPECT_EQ(f->asked, (std::vector<std::int64_t>{2, 1}));
    pad.stop();
}

TEST_F(PadTest, ALateAnswerIsIgnored) {
    Habits h;
    h.remote = true;
    h.lagSeconds = 0.1;
    auto f = field("", "abcdef");
    f->field().habits() = h;
    CursorPad pad;
    pad.start(finger, now(), f);
    slide(pad, 10);   // a
    slide(pad, 10);   // the first flight is overdue; b
    EXPECT_EQ(f->field().beforeCaret(), "ab");
    clock->advance(50ms);  // the field still shows the caret after a
    // The sight shows a state the pad already passed: ignored.
    pad.answered();
    EXPECT_EQ(pad.text().before(), "ab");
    clock->advance(100ms);
    pad.answered();
    EXPECT_EQ(pad.text().before(), "ab");
    EXPECT_FALSE(pad.flight());
    pad.stop();
}

TEST(CursorFits, WindowsOfTheSameText) {
    struct Case {
        std::u16string field, pad;
        bool fits;
    } cases[] = {
        {u"abc", u"abc", true},     {u"abc", u"abd", false},  {u"ab", u"abcd", false},
        {u"ab", u"ab cd", true},    {u"ab ", u"ab cd", true}, {u"", u"ab", false},
        {u"", u" ab", true},        {u"ab", u"", true},       {std::u16string(100, 'x'), std::u16string(101, 'x'), true},
        {u"ab\ncd", u"ab", true},
    };
    for (const auto& c : cases) EXPECT_EQ(cursorFits(c.field, c.pad), c.fits);
}

TEST_F(PadTest, TheKeyboardModelDrivesThePad) {
    auto f = field("ab", "cd");
    auto model = KeyboardModel::make(f);
    model->trackpadMoved({0, 0}, now());
    EXPECT_TRUE(model->pad().isOn());
    model->trackpadMoved({11, 0}, now() + 1);
    EXPECT_EQ(f->field().beforeCaret(), "abc");
    model->trackpadEnded(now() + 2);
    EXPECT_FALSE(model->pad().isOn());

    KeyboardModel::Staging(*model).setSwap(std::make_shared<FieldWork::Taking>());
    model->trackpadMoved({0, 0}, now() + 3);
    EXPECT_FALSE(model->pad().isOn()) << "not while a swap holds the field";
    KeyboardModel::Staging(*model).setSwap(nullptr);

    model->trackpadMoved({0, 0}, now() + 4);
    model->spaceCancelled();
    EXPECT_FALSE(model->pad().isOn());
    EXPECT_EQ(model->rail().phase(), RailModel::Phase::idle);
    EXPECT_EQ(model->rail().lit(), RailModel::autoStop);
    EXPECT_FALSE(model->rail().cancelled());
    model.reset();
}

TEST_F(PadTest, WidthsAreCachedAndBounded) {
    int asked = 0;
    TrackpadTravel::setMeasurer([&](std::string_view c) {
        ++asked;
        return c == " " ? 4.0 : 1.0;
    });
    EXPECT_EQ(TrackpadTravel::width("\n"), 4.0) << "a line break measures as a space";
    EXPECT_EQ(TrackpadTravel::width("i"), 3.0) << "at least 3 pt";
    TrackpadTravel::width("i");
    EXPECT_EQ(asked, 2);
    for (char32_t c = 0x4E00; c < 0x4E00 + 700; ++c) TrackpadTravel::width(platform::fromScalar(c));
    TrackpadTravel::width("i");
    EXPECT_EQ(asked, 703) << "the cache was emptied past 600 entries";

    // The font itself: a wide letter is wider than a narrow one.
    TrackpadTravel::setMeasurer(nullptr);
    EXPECT_GT(TrackpadTravel::width("m"), TrackpadTravel::width("i"));
    EXPECT_GE(TrackpadTravel::width("i"), 3.0);
}

}  // namespace
}  // namespace velmoran
