// The scripted phone keyboard's gesture lines it refuses, each naming what
// is wrong and changing nothing; and a Korean typist's slips, which stay as
// typed at the word's end (Korean words are not corrected there).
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
