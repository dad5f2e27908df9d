// Korean words typed on the English keys by a new user who added Korean, as
// the scripted host's finger types them: the shift state at the word's start,
// and words the keyboard turns to Korean while they are typed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/Foundation/Json.hpp"

#include "VelmoranKit/Keyboard/ScriptedField.hpp"
#include "VelmoranKit/Wiring/KeyboardHost.hpp"
#include "tests/support/TempHome.hpp"

namespace velmoran {
namespace {

struct Typed {
    const char* name;
    const char* field;  // the field line the word is typed into
    const char* keys;
    const char* reads;  // the field after the word and its space
};

constexpr const char* sentenceStart = R"({"op":"field","before":""})";
constexpr const char* midSentence = R"({"op":"field","before":"ok ","capitals":"none"})";

void typeEach(const std::vector<Typed>& cases) {
    for (const Typed& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempHome home;
        KeyboardHost host;
        host.play(R"({"op":"settings","languages":["en","ko"]})");
        host.play(c.field);
        host.play(nlohmann::json{{"op", "type"}, {"text", c.keys}}.dump());
        EXPECT_EQ(host.field()->field().text(), c.reads);
    }
}

TEST(KeyboardHostKoreanOnEnglishKeys, OnlyAShiftTheUserSetShiftsTheJamo) {
    typeEach({
        // The finger taps shift to turn the automatic capital off: ㄱ, not ㄲ.
        {"capital turned off", sentenceStart, "rkatkgkqslek ", "감사합니다 "},
        // A capital the keyboard put there is no shift the user asked for.
        {"capital kept", sentenceStart, "Rkatkgkqslek ", "감사합니다 "},
        // Shift pressed by hand does ask for ㄲ.
        {"shift by hand", midSentence, "Rkatkgkqslek ", "ok 깜사합니다 "},
    });
}

TEST(KeyboardHostKoreanOnEnglishKeys, WordsChangedWhileTypedFollowTheKeys) {
    typeEach({
        // The letters after the turn are typed where they stood on the English
        // keys, and the word is read to its end.
        {"a whole word", sentenceStart, "dkssudgktpdy ", "안녕하세요 "},
        // Changed once its first syllables read right; the rest follows as typed.
        {"a dropped key", midSentence, "rkatkgkslek ", "ok 감사하니다 "},
        // A slipped vowel after the turn stays too: a word changed while typed
        // is followed to its end, never offered in a mended spelling.
        {"a slipped key", midSentence, "dkssudgjtpdy ", "ok 안녕허세요 "},
    });
}

}  // namespace
}  // namespace velmoran
