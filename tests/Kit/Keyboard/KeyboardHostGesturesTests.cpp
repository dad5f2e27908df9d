// The scripted phone keyboard's gesture lines it refuses, each naming what
// is wrong and changing nothing; and a Korean typist's slips, which stay as
// typed at the word's end (Korean words are not corrected there); and a key
// under a finger, drawn pressed until the finger lifts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/Foundation/Json.hpp"

#include "VelmoranKit/Keyboard/ScriptedField.hpp"
#include "VelmoranKit/Wiring/KeyboardHost.hpp"
#include "tests/support/TempHome.hpp"

namespace velmoran {
namespace {

TEST(KeyboardHostGestures, RefusesAGestureLineNamingWhatIsWrong) {
    testing::TempHome home;
    KeyboardHost::Options options;
    options.voice = true;
    KeyboardHost host(options);
    host.play(R"({"op":"field","before":"hi ","capitals":"none"})");
    struct Case {
        const char* line;
        const char* says;
    };
    for (const Case& c : std::vector<Case>{
             {R"({"op":"swipe","from":"space","to":"€€"})", "€€"},
             {R"({"op":"swipe","from":"q","to":"w","by":[1,0]})", "\"by\""},
             {R"({"op":"swipe","from":"q","by":"left"})", "\"by\""},
             {R"({"op":"swipe","from":"q","to":"w","seconds":1e9})", "seconds"},
             {R"({"op":"type","text":"ab","shift":"pressed"})", "held"},
             {R"({"op":"type","text":"a1","shift":"held"})", "\"1\""},
             {R"({"op":"tap","key":"shift","times":1.5})", "times"},
             {R"({"op":"tap","key":"shift","id":"bar-paste"})", "\"id\""},
             {R"({"op":"tap","key":"shift","gapp":0.2})", "gapp"},
             {R"({"op":"pasteboard","ago":1})", "text"},
             {R"({"op":"pasteboard","text":"x","ago":-5})", "ago"},
             {R"({"op":"mic","permission":"maybe"})", "permission"},
             {R"({"op":"speech","transcript":7})", "transcript"},
         }) {
        SCOPED_TRACE(c.line);
        try {
            host.play(c.line);
            ADD_FAILURE() << "played";
        } catch (const KeyboardHost::Problem& problem) {
            EXPECT_NE(std::string(problem.what()).find(c.says), std::string::npos) << problem.what();
        }
        EXPECT_EQ(host.field()->field().text(), "hi ");
    }
    // Shift held over a key it cannot type is lifted again.
    EXPECT_FALSE(host.model()->shiftHeld());
}

// A finger resting on a key shows it pressed; lifting it types the letter
// and shows the key plain again.
TEST(KeyboardHostGestures, AKeyUnderAFingerShowsPressedUntilItLifts) {
    testing::TempHome home;
    KeyboardHost host;
    host.setField("", "", false, KeyboardModel::Capitals::none);
    platform::ui::Host& screen = host.screen();
    const auto face = [&] {
        const platform::ui::Node* key = screen.find("key-h");
        EXPECT_NE(key, nullptr);
        while (key && !key->fillPaint && !key->children.empty()) key = &key->children.front();
        return key && key->fillPaint ? key->fillPaint->color : std::nullopt;
    };
    const auto plain = face();
    ASSERT_TRUE(plain);
    // A touch's place is in the keys view's own space.
    const platform::Rect at = screen.find("key-h")->frame;
    const platform::Rect keys = screen.find("keyboard-keys")->frame;
    const platform::Point middle{at.midX() - keys.minX(), at.midY() - keys.minY()};
    ASSERT_TRUE(screen.touch("keyboard-keys", {{1, platform::ui::TouchPhase::active, middle}}));
    host.settle();
    EXPECT_NE(face(), plain);
    ASSERT_TRUE(screen.touch("keyboard-keys", {{1, platform::ui::TouchPhase::ended, middle}}));
    host.settle();
    EXPECT_EQ(face(), plain);
    EXPECT_EQ(host.field()->field().text(), "h");
}

TEST(KeyboardHostGestures, KoreanSlipsStayAsTyped) {
    testing::TempHome home;
    struct Case {
        const char* name;
        const char* keys;   // jamo, one key each
        const char* field;  // after the space
    };
    for (const Case& c : std::vector<Case>{
             {"as meant", "ㄱㅏㅁㅅㅏㅎㅏㅂㄴㅣㄷㅏ ", "감사합니다 "},
             {"a neighbouring key", "ㄱㅏㅁㅅㅏㅎㅏㅈㄴㅣㄷㅏ ", "감사핮니다 "},
             {"a dropped key", "ㄱㅏㅁㅅㅏㅎㅏㄴㅣㄷㅏ ", "감사하니다 "},
         }) {
        SCOPED_TRACE(c.name);
        KeyboardHost host;
        host.play(R"({"op":"settings","languages":["ko"]})");
        host.play(R"({"op":"field","before":""})");
        host.play(nlohmann::json{{"op", "type"}, {"text", c.keys}}.dump());
        EXPECT_EQ(host.field()->field().text(), c.field);
    }
}

}  // namespace
}  // namespace velmoran
