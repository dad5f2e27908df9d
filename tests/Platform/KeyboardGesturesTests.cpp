// A user's fingers on the whole phone keyboard beyond taps and holds, played
// by the real keyboard-preview binary from the scripts in
// tests/Platform/scripts: slides from key to key and on the space bar, shift
// held while typing, a double tap of shift, the paste offer, voice typing
// inside the keyboard.
#include <gtest/gtest.h>

#include <string>

#include "Platform/Foundation/Json.hpp"

#include "tests/support/KeyboardScript.hpp"

namespace velmoran {
namespace {

using nlohmann::json;
using testing::Played;

class KeyboardGestures : public testing::KeyboardRoads {};

TEST_F(KeyboardGestures, ASlideOnTheSpaceBarMovesTheCaretWhenTheSettingAllows) {
    const Played moved = play("trackpad.jsonl", {{"ON", "true"}});
    ASSERT_EQ(moved.status, 0) << moved.err;
    const std::string before = moved.said["before"], after = moved.said["after"];
    EXPECT_EQ(moved.said["field"], "see you at seven") << "the caret moves; nothing is typed";
    EXPECT_FALSE(after.empty());
    EXPECT_EQ(before + after, "see you at seven");

    // Back the other way, past the end: the caret stops there.
    const Played back =
        play("trackpad.jsonl", {{"ON", "true"}}, {R"({"op":"swipe","from":"space","to":"p","seconds":0.6})"});
    ASSERT_EQ(back.status, 0) << back.err;
    EXPECT_EQ(back.said["field"], "see you at seven");
    EXPECT_EQ(back.said["after"], "");

    // With the setting off the caret stays; the held space bar opens the rail.
    const Played off = play("trackpad.jsonl", {{"ON", "false"}});
    ASSERT_EQ(off.status, 0) << off.err;
    EXPECT_EQ(off.said["after"], "");
    ASSERT_FALSE(off.said["events"].empty());
    EXPECT_EQ(off.said["events"][0], "railOpened");
}

TEST_F(KeyboardGestures, ASlideFromKeyToKeyTypesWhereTheFingerLifts) {
    const Played r = play("swipe-keys.jsonl");
    ASSERT_EQ(r.status, 0) << r.err;
    // From q onto w types w; from shift onto e types a capital E.
    EXPECT_EQ(r.said["field"], "wE");
}

TEST_F(KeyboardGestures, LettersTypedWhileShiftIsHeldAreCapitals) {
    const Played r = play("shift-held.jsonl");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.said["field"], "OK yes") << "shift is off again once the finger lifts";
}

// A second suite, so that one test process plays no more scripts through the
// binary than a slow machine finishes in time.
class KeyboardGesturesMore : public KeyboardGestures {};

TEST_F(KeyboardGesturesMore, TwoQuickTapsOfShiftLockCapitals) {
    struct Case {
        const char* times;
        const char* gap;
        const char* field;
    };
    for (const Case& c : std::vector<Case>{
             {"2", "0.2", "A B"},  // within the window: caps lock, kept across words
             {"2", "0.6", "a b"},  // too slow: on, then off again
             {"1", "0.2", "A b"},  // once: one capital
         }) {
        SCOPED_TRACE(std::string(c.times) + " taps " + c.gap + " s apart");
        const Played r = play("caps-lock.jsonl", {{"TIMES", c.times}, {"GAP", c.gap}});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.said["field"], c.field);
    }
}

TEST_F(KeyboardGesturesMore, ACopyIsOfferedAndPastedFromTheBar) {
    for (const char* read : {"true", "false"}) {
        SCOPED_TRACE(read);
        const Played r = play("paste.jsonl", {{"AGO", "5"}, {"READ", read}});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.said["field"], "Meet at the station");
    }
    // A copy made more than three minutes ago is offered no more.
    const Played old = play("paste.jsonl", {{"AGO", "200"}, {"READ", "true"}});
    EXPECT_EQ(old.status, 2);
    EXPECT_NE(old.err.find("script.jsonl:3:"), std::string::npos) << old.err;
    EXPECT_NE(old.err.find("bar-paste"), std::string::npos) << old.err;
}

TEST_F(KeyboardGesturesMore, VoiceTypingInsideTheKeyboardTypesWhatWasSaid) {
    const Played r = play("voice.jsonl", {{"PERMISSION", "authorized"}},
                          {R"({"op":"tap","id":"voice-done"})", R"({"op":"wait","seconds":3})"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.said["field"], "see you at the station");

    // The microphone refused: voice typing says what it needs, and its remedy
    // opens the app.
    const Played denied = play("voice.jsonl", {{"PERMISSION", "denied"}}, {R"({"op":"tap","id":"voice-open"})"});
    ASSERT_EQ(denied.status, 0) << denied.err;
    EXPECT_EQ(denied.said["field"], "");
    EXPECT_EQ(denied.said["opened"], json::array({"voice"}));
}

}  // namespace
}  // namespace velmoran
