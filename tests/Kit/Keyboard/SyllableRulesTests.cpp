// The syllable scripts' key rules and Vietnamese composition, as tables of
// text before the caret, key and edit.
#include <gtest/gtest.h>

#include <string>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Keyboard/ScriptRules.hpp"
#include "VelmoranKit/Keyboard/StringTarget.hpp"
#include "VelmoranKit/Keyboard/Vietnamese.hpp"

namespace velmoran {
namespace {

// Renders an edit as "(replacing -> insert)" and no edit as "nil", so each case compares one
// string. "( -> )" is an edit that replaces nothing and inserts nothing, which the typing helpers
// below apply in place of the key, so the key leaves no trace.
std::string shown(const std::optional<LetterEdit>& e) {
    return e ? "(" + e->replacing + " -> " + e->insert + ")" : "nil";
}

using Rule = std::optional<LetterEdit> (*)(std::string_view, std::string_view);

// Each row gives the script, its rule, the text before the caret, the key and the expected edit.
// The rules are plain function pointers, so one table serves every script.
TEST(SyllableRules, EachScriptsEdits) {
    struct Case {
        const char* script;
        Rule rule;
        std::string before;
        std::string key;
        std::string edit;
    } cases[] = {
        {"sinhala", Sinhala::edit, "\u0D85", "\u0DCF", "(\u0D85 -> \u0D86)"},
        {"sinhala", Sinhala::edit, "\u0D9A\u0DD9", "\u0DCF", "(\u0D9A\u0DD9 -> \u0D9A\u0DDC)"},
        {"sinhala", Sinhala::edit, "\u0D9A\u0DDC", "\u0DCA", "(\u0D9A\u0DDC -> \u0D9A\u0DDD)"},
        {"sinhala", Sinhala::edit, "\u0D9A", "\u0DCF", "nil"},
        {"sinhala", Sinhala::edit, "\u0D85", "\u0DCF\u0DCF", "nil"},
        {"cherokee", Cherokee::edit, "\u13A6", "\u13A1", "(\u13A6 -> \u13A8)"},
        {"cherokee", Cherokee::edit, "\u13A6", "\u13A0", "( -> )"},
        {"cherokee", Cherokee::edit, "\u13D4", "\u13A3", "nil"},
        {"cherokee", Cherokee::edit, "\u13D4", "\u13A2", "(\u13D4 -> \u13D8)"},
        {"cherokee", Cherokee::edit, "\u13A8", "\u13A1", "nil"},
        {"adlam", Adlam::edit, "\U0001E922", "\U0001E922", "( -> \U0001E944)"},
        {"adlam", Adlam::edit, "\U0001E923", "\U0001E923", "( -> \U0001E946)"},
        {"adlam", Adlam::edit, "\U0001E92B", "\U0001E92B", "( -> \U0001E945)"},
        {"adlam", Adlam::edit, "\U0001E923\U0001E946", "\U0001E923",
         "(\U0001E923\U0001E946 -> \U0001E923\U0001E923)"},
        {"adlam", Adlam::edit, "\U0001E923\U0001E923", "\U0001E923", "nil"},  // the fourth press
        {"adlam", Adlam::edit, "\U0001E923", "\U0001E924", "nil"},
        {"manipuri", Manipuri::edit, "\uABC0", "\uABED", "(\uABC0 -> \uABDB)"},
        {"manipuri", Manipuri::edit, "\uABC1", "\uABED", "nil"},
        {"manipuri", Manipuri::edit, "\uABC0", "\uABD1\uABE3", "( -> \uABE3)"},
        {"manipuri", Manipuri::edit, "\uABC0", "\uABCE", "( -> \uABE8)"},
        {"manipuri", Manipuri::edit, "a", "\uABCE", "nil"},
        {"uyghur", Uyghur::edit, "\u0628", "\u0626\u0627", "( -> \u0627)"},
        {"uyghur", Uyghur::edit, " ", "\u0626\u0627", "nil"},
        {"uyghur", Uyghur::edit, "\u0628", "\u0627", "nil"},
        {"tibetan", Tibetan::edit, "\u0F66\u0F84", "\u0F84", "( -> )"},
        {"tibetan", Tibetan::edit, "\u0F66\u0F84", "\u0F42", "(\u0F66\u0F84 -> \u0F66\u0F92)"},
        {"tibetan", Tibetan::edit, "\u0F66", "\u0F42", "nil"},
        {"burmese", Burmese::edit, "\u1000", "\u1031", "( -> \u200B\u1031)"},
        {"burmese", Burmese::edit, "a", "\u1031", "nil"},
        {"burmese", Burmese::edit, "\u1000\u200B\u1031", "\u1001", "(\u200B\u1031 -> \u1001\u1031)"},
        {"burmese", Burmese::edit, "\u1031", "\u1001", "(\u1031 -> \u1001\u1031)"},
        {"burmese", Burmese::edit, "\u1000\u200B\u1031", "\u102C", "(\u200B\u1031 -> \u1031\u102C)"},
        {"burmese", Burmese::edit, "\u1001\u1031", "\u103B", "(\u1001\u1031 -> \u1001\u103B\u1031)"},
        {"burmese", Burmese::edit, "\u1000\u102F", "\u102D", "(\u1000\u102F -> \u1000\u102D\u102F)"},
        {"amharic", Amharic::edit, "\u1260", "\u12A1", "(\u1260 -> \u1261)"},
        {"amharic", Amharic::edit, "\u12A0", "\u12A1", "nil"},
        {"amharic", Amharic::edit, "\u1261", "\u12A1", "nil"},
    };
    // The script and both inputs are streamed on failure, because the expected strings alone do
    // not say which row failed.
    for (const auto& c : cases) {
        EXPECT_EQ(shown(c.rule(c.before, c.key)), c.edit) << c.script << ": " << c.before << " + " << c.key;
    }
    // No rule reads past an empty text, answers an empty key, or reads more
    // than the end of a long text.
    const std::string longText = std::string(100000, 'x');
    // Extra calls for every row. An empty key, a key 1000 letters long and an empty text all give
    // nil. An ill-formed UTF-8 sequence must not fail fatally. A text with 100000 letters in front
    // gives the same edit as before, so the rules read only the end of the text.
    for (const auto& c : cases) {
        EXPECT_EQ(shown(c.rule(c.before, "")), "nil") << c.script;
        EXPECT_EQ(shown(c.rule(longText + c.before, c.key)), c.edit) << c.script;
        EXPECT_EQ(shown(c.rule(c.before, std::string(1000, 'k'))), "nil") << c.script;
        EXPECT_NO_FATAL_FAILURE((void)c.rule("\xED\xA0\x80", c.key)) << c.script;
        EXPECT_EQ(shown(c.rule("", c.key)), "nil") << c.script;
    }
}

TEST(SyllableRules, BurmeseTypingDeletingAndSettling) {
    // The field starts with one consonant. The type helper applies the rule's edit when there is
    // one and otherwise inserts the key as it is.
    StringTarget field("\u1000");
    auto type = [&](std::string key) {
        if (auto e = Burmese::edit(*field.documentContextBeforeInput(), key)) e->apply(field);
        else field.insertText(key);
    };
    type("\u1031");
    // A sign typed after the consonant is stored behind a zero width space; settled would drop the
    // space and deleteEdit would remove both.
    EXPECT_EQ(field.text(), "\u1000\u200B\u1031");
    EXPECT_EQ(shown(Burmese::settled(field.text())), "(\u200B\u1031 -> \u1031)");
    EXPECT_EQ(shown(Burmese::deleteEdit(field.text())), "(\u200B\u1031 -> )");
    type("\u1001");
    // The next consonant takes the zero width space's place, so the sign now follows it.
    EXPECT_EQ(field.text(), "\u1000\u1001\u1031");
    EXPECT_EQ(shown(Burmese::deleteEdit(field.text())), "(\u1001\u1031 -> \u1031)");
    Burmese::deleteEdit(field.text())->apply(field);
    // Deleting removes the consonant before the sign and keeps the sign. A sign that follows a
    // consonant directly has nothing left to settle.
    EXPECT_EQ(field.text(), "\u1000\u1031");
    EXPECT_EQ(shown(Burmese::settled("\u1000\u1031")), "nil");
    // Every Burmese rule, and Tibetan's edit, gives nil on an empty text.
    for (const char* empty : {""}) {
        EXPECT_EQ(shown(Burmese::edit(empty, "\u1031")), "nil");
        EXPECT_EQ(shown(Burmese::deleteEdit(empty)), "nil");
        EXPECT_EQ(shown(Burmese::settled(empty)), "nil");
        EXPECT_EQ(shown(Tibetan::edit(empty, "\u0F84")), "nil");
    }
}

// Feeds the keys one byte at a time, since every key here is ASCII. Each edit is applied to a
// fresh target built from the text so far; without an edit, the key is appended.
std::string typed(std::string text, const std::string& keys, LanguageInfo::Composing by) {
    for (const auto& key : keys) {
        const std::string k(1, key);
        if (auto e = Vietnamese::edit(text, k, by)) {
            StringTarget field(text);
            e->apply(field);
            text = field.text();
        } else {
            text += k;
        }
    }
    return text;
}

TEST(VietnameseComposition, TelexVniAndViqr) {
    using C = LanguageInfo::Composing;
    struct Case {
        const char* keys;
        C by;
        const char* text;
    } cases[] = {
        {"vietj", C::telex, "viẹt"},    {"vieetj", C::telex, "việt"},   {"vieetjj", C::telex, "viêtj"},
        {"aa", C::telex, "â"},          {"aaa", C::telex, "aa"},         {"dd", C::telex, "đ"},
        {"w", C::telex, "ư"},           {"ww", C::telex, "w"},           {"muaw", C::telex, "mưa"},
        {"quaw", C::telex, "quă"},      {"tuongw", C::telex, "tương"},   {"thuow", C::telex, "thuơ"},
        {"thuown", C::telex, "thươn"},  {"hoas", C::telex, "hoá"},       {"hais", C::telex, "hái"},
        {"toans", C::telex, "toán"},    {"nguoiwf", C::telex, "người"},  {"usan", C::telex, "uán"},
        {"bs", C::telex, "bs"},         {"VIETej", C::telex, "VIỆT"},    {"W", C::telex, "Ư"},
        {"baz", C::telex, "baz"},       {"ba0", C::vni, "ba0"},          {"6", C::vni, "6"},
        {"viet65", C::vni, "việt"},     {"mua7", C::vni, "mưa"},         {"a8", C::vni, "ă"},
        {"d9", C::vni, "đ"},            {"^", C::viqr, "^"},             {"viet^.", C::viqr, "việt"},
        {"dd", C::viqr, "đ"},           {"a(", C::viqr, "ă"},            {"ba's", C::viqr, "bás"},
        {"vietj", C::none, "vietj"},    {"bas z", C::telex, "bá z"},     {"gias", C::telex, "giá"},
        {"quys", C::telex, "quý"},
    };
    for (const auto& c : cases) EXPECT_EQ(typed("", c.keys, c.by), c.text) << c.keys;

    // Eleven letters before the caret are never changed; a run of thousands
    // is read only at its end.
    EXPECT_EQ(shown(Vietnamese::edit("abcdefghija", "a", C::telex)), "nil");
    EXPECT_EQ(shown(Vietnamese::edit("bcdefghija", "a", C::telex)), "nil");
    // Only the word after the space is read, and the edit reaches back only over "et", the part it
    // changes.
    EXPECT_EQ(shown(Vietnamese::edit("x viet", "j", C::telex)), "(et -> ẹt)");
    EXPECT_EQ(shown(Vietnamese::edit(std::string(5000, 'a'), "s", C::telex)), "nil");
    // A key of two letters and an empty key both give nil.
    EXPECT_EQ(shown(Vietnamese::edit("viet", "jj", C::telex)), "nil");
    EXPECT_EQ(shown(Vietnamese::edit("viet", "", C::telex)), "nil");
}

TEST(VietnameseComposition, LettersAndSyllables) {
    using Vietnamese::Letter;
    using Vietnamese::Shape;
    using Vietnamese::Tone;
    const auto& parts = Vietnamese::parts();
    // Each entry maps a letter's text to its base, shape, tone and a capital flag.
    EXPECT_EQ(parts.at("Ự"), (Letter{'u', Shape::horn, Tone::dot, true}));
    EXPECT_EQ(parts.at("đ"), (Letter{'d', Shape::stroke, Tone::none, false}));
    // Only precomposed letters are keys; a letter followed by a combining mark is not.
    EXPECT_FALSE(parts.contains("é\u0301"));
    // join rebuilds every entry's text from its parts, so the map and join agree both ways.
    for (const auto& [text, letter] : parts) EXPECT_EQ(Vietnamese::join(letter), text);
    auto letters = [&](std::string_view word) {
        Vietnamese::Letters out;
        // Splits the word into characters and looks each one up; at throws on any character the
        // map lacks.
        for (auto c : platform::characters(word)) out.push_back(parts.at(std::string(c)));
        return out;
    };
    EXPECT_TRUE(Vietnamese::isSyllable(letters("ngh")));
    EXPECT_TRUE(Vietnamese::isSyllable(letters("người")));
    EXPECT_FALSE(Vietnamese::isSyllable(letters("bs")));
    EXPECT_FALSE(Vietnamese::isSyllable(letters("ưe")));
    EXPECT_TRUE(Vietnamese::isSyllable(letters("khuya")));
    // The same letters with a breve in place of the last vowel are rejected as a syllable.
    EXPECT_FALSE(Vietnamese::isSyllable(letters("khuyă")));
}

}  // namespace
}  // namespace velmoran
