// Korean words typed on the English keys by a new user who added Korean, as
// the scripted host's finger types them: the shift state at the word's start,
// words the keyboard turns to Korean while they are typed, Korean words that
// English correction also spells, and English slips that end in keys a
// Korean ending reads from.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/Foundation/Json.hpp"

#include "Platform/Foundation/Strings.hpp"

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

// A keyboard with the languages given (English and Korean unless told), a
// new field mid-sentence.
struct Keyboard {
    testing::TempHome home;
    KeyboardHost host;

    explicit Keyboard(const char* languages = R"(["en","ko"])") {
        host.play(std::string(R"({"op":"settings","languages":)") + languages + "}");
        host.play(R"({"op":"field","before":"","capitals":"none"})");
    }
    void type(const std::string& text) { host.play(nlohmann::json{{"op", "type"}, {"text", text}}.dump()); }
    std::string field() const { return host.field()->field().text(); }
    // The bar's pending offer of another reading, or "".
    std::string offered() {
        const auto& crossing = host.model()->crossing();
        return crossing && !crossing->done ? crossing->meant : std::string();
    }
};

// The keys of each are a Korean word exactly, and a slip of a rare English
// word that English correction writes at the space. Either the Korean word
// is made, or it stays one tap away on the bar, in place of the correction.
TEST(KeyboardHostCrossoverSlips, AKoreanWordEnglishCorrectionAlsoSpellsStaysOneTapAway) {
    const struct {
        const char *keys, *korean;
    } cases[] = {{"dyrma", "요금"}, {"aldur", "미역"}, {"thsrlf", "손길"}, {"dodls", "애인"}, {"durns", "여군"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        Keyboard k;
        k.type(std::string(c.keys) + " ");
        const std::string korean = std::string(c.korean) + " ";
        if (k.field() == korean) continue;
        EXPECT_EQ(k.offered(), c.korean) << "the field holds \"" << k.field() << "\"";
        ASSERT_TRUE(k.host.tap("bar-suggestion"));
        EXPECT_EQ(k.field(), korean);
        // Taken, the offer is a change like any other: a delete puts back
        // what the field held before the tap.
        const auto& crossing = k.host.model()->crossing();
        ASSERT_TRUE(crossing && crossing->done);
        EXPECT_EQ(crossing->meant, c.korean);
    }
}

// A delete right after the correction brings back what was typed, and the bar
// with it: the Korean reading stays offered for the typed word, a tap on it
// writing the Korean word in place of the typed one (a delete then puts the
// typed word back), and a tap on the typed word keeps it with its space.
TEST(KeyboardHostCrossoverSlips, ADeleteThatUndoesTheCorrectionLeavesTheBarTrue) {
    const struct {
        const char *keys, *ending, *korean;
    } cases[] = {{"dyrma", " ", "요금"}, {"aldur", " ", "미역"}, {"thsrlf", " ", "손길"},
                 {"dodls", " ", "애인"}, {"durns", " ", "여군"}, {"dyrma", ",", "요금"}};
    const char* deleteKey = R"({"op":"hold","key":"delete","seconds":0.05})";
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.keys) + c.ending);
        const std::string keys = std::string(c.keys) + c.ending;
        Keyboard taking;
        taking.type(keys);
        if (taking.field() == std::string(c.korean) + c.ending) continue;
        taking.host.play(deleteKey);
        ASSERT_EQ(taking.field(), c.keys);
        ASSERT_EQ(taking.offered(), c.korean);
        ASSERT_TRUE(taking.host.tap("bar-suggestion"));
        EXPECT_EQ(taking.field(), c.korean);
        taking.host.play(deleteKey);
        EXPECT_EQ(taking.field(), c.keys) << "a delete right after the tap";

        Keyboard keeping;
        keeping.type(keys);
        keeping.host.play(deleteKey);
        ASSERT_TRUE(keeping.host.tap("bar-typed"));
        EXPECT_EQ(keeping.field(), std::string(c.keys) + " ");
        EXPECT_EQ(keeping.offered(), "");
    }
    // An English correction undone the same way keeps the typed word too.
    Keyboard english;
    english.type("teh ");
    english.host.play(deleteKey);
    ASSERT_TRUE(english.host.tap("bar-typed"));
    EXPECT_EQ(english.field(), "teh ");
}

// A Korean reading offered after a word and its mark goes with the mark: the
// delete that takes the mark away comes off the letters page, where the
// engine hears no key, yet the bar offers nothing stale, and keeping the
// typed word writes it with its space, as after a space taken away.
TEST(KeyboardHostCrossoverSlips, ADeleteThatTakesTheMarkAwayTakesItsOfferToo) {
    const struct {
        const char *keys, *mark, *korean;
    } cases[] = {{"didhd", ",", "야옹"}, {"didhd", ".", "야옹"}, {"tjaud", "?", "서명"}, {"clst", ",", "친"}};
    const char* deleteKey = R"({"op":"hold","key":"delete","seconds":0.05})";
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.keys) + c.mark);
        Keyboard k;
        k.type(std::string(c.keys) + c.mark);
        ASSERT_EQ(k.offered(), c.korean);
        k.host.play(deleteKey);
        ASSERT_EQ(k.field(), c.keys);
        EXPECT_EQ(k.offered(), "");
        EXPECT_FALSE(k.host.tap("bar-suggestion"));
        ASSERT_TRUE(k.host.tap("bar-typed"));
        EXPECT_EQ(k.field(), std::string(c.keys) + " ");
    }
}

// A slip of an English word whose keys read as Korean on one side (a
// correction spells it, or a letter is left out of it) is never offered half
// in Korean, while it is typed or after it, nor left as the Korean it turned
// into while typed (rmeote: 그댓ㄷ); a real switch without a space is still
// split or glued.
TEST(KeyboardHostCrossoverSlips, OnlyARealSwitchComesOutInTwoScripts) {
    const struct {
        const char* keys;
        bool slip;            // a slip of an English word: as with English alone, never two scripts
        const char* offered;  // a real switch: the bar at the last letter, when asked
        const char* field;    // a real switch: after a space, when asked
    } cases[] = {
        {"thansk", true, nullptr, nullptr},      {"eatrh", true, nullptr, nullptr},
        {"norrh", true, nullptr, nullptr},       {"fitfh", true, nullptr, nullptr},
        {"railwy", true, nullptr, nullptr},      {"ausing", true, nullptr, nullptr},
        {"djacent", true, nullptr, nullptr},     {"rmeote", true, nullptr, nullptr},
        {"soehow", true, nullptr, nullptr},      {"skave", true, nullptr, nullptr},
        {"hellodkssud", false, "hello안녕", nullptr},
        {"teamdptj", false, nullptr, "team에서 "}, {"hellofmf", false, nullptr, "hello를 "},
    };
    const auto twoScripts = [](const std::string& text) {
        bool latin = false, hangul = false;
        for (const char32_t c : platform::toUtf32(text)) {
            latin = latin || (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
            hangul = hangul || (c >= 0x3131 && c <= 0x318E) || (c >= 0xAC00 && c <= 0xD7A3);
        }
        return latin && hangul;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        Keyboard k;
        k.type(c.keys);
        if (c.slip) {
            EXPECT_FALSE(twoScripts(k.offered())) << "offered at the last letter: " << k.offered();
            k.type(" ");
            EXPECT_FALSE(twoScripts(k.offered())) << "offered after the space: " << k.offered();
            Keyboard english(R"(["en"])");
            english.type(std::string(c.keys) + " ");
            EXPECT_EQ(k.field(), english.field());
            continue;
        }
        if (c.offered) {
            EXPECT_EQ(k.offered(), c.offered);
        }
        if (c.field) {
            k.type(" ");
            EXPECT_EQ(k.field(), c.field);
        }
    }
}

}  // namespace
}  // namespace velmoran
