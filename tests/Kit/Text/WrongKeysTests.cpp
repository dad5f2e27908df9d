#include "VelmoranKit/Text/WrongKeys.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace velmoran {
namespace {

using WrongKeys::Kind;
using WrongKeys::Lists;

struct Fix {
    const char* text;
    const char* fixed;
};

void expectFixes(Lists& lists, const std::vector<Fix>& cases) {
    for (const auto& c : cases) EXPECT_EQ(WrongKeys::fixed(c.text, lists), c.fixed) << c.text;
}

TEST(WrongKeys, ConvertsLatinKeysToHangul) {
    EXPECT_EQ(WrongKeys::hangul("dkssudgktpdy"), "안녕하세요");
    EXPECT_EQ(WrongKeys::hangul("rPtjd"), "계성");  // shifted P types ㅖ
    EXPECT_EQ(WrongKeys::hangul("dkssud!"), "안녕!");
    EXPECT_EQ(WrongKeys::hangul("hello"), std::nullopt);  // leaves a lone ㅗ
    EXPECT_EQ(WrongKeys::hangul("tst"), std::nullopt);    // consonants only
    EXPECT_EQ(WrongKeys::hangul("123"), std::nullopt);
}

TEST(WrongKeys, ConvertsHangulToLatinKeys) {
    EXPECT_EQ(WrongKeys::latin("ㅗ디ㅣㅐ"), "hello");
    EXPECT_EQ(WrongKeys::latin("안녕하세요"), "dkssudgktpdy");
    EXPECT_EQ(WrongKeys::latin("ㅃ"), WrongKeys::latin("ㅂ"));
    EXPECT_EQ(WrongKeys::latin("ㅘㄳ"), "hkrt");  // compound vowel and double final by their parts
    EXPECT_EQ(WrongKeys::latin("괜찮아"), "rhoscksgdk");
    EXPECT_EQ(WrongKeys::latin("a1ㅗ!"), "a1h!");
}

TEST(WrongKeys, ClassifiesWords) {
    struct Case {
        const char* word;
        std::optional<Kind> kind;
    };
    const std::vector<Case> cases{
        {"dkssud", Kind::hangul}, {"dkssud!?", Kind::hangul}, {"Dkssud", Kind::hangul},
        {"ㅗ디ㅣㅐ", Kind::latin}, {"ㅗ디ㅣㅐ.", Kind::latin},
        {"재깅", std::nullopt},  // English that composed into syllables only
        {"ㅋㅋㅋ", std::nullopt}, {"ㅠㅠ", std::nullopt}, {"ㅜㅜ", std::nullopt}, {"ㅡㅡ", std::nullopt},
        {"OK", std::nullopt}, {"USA", std::nullopt}, {"d", std::nullopt}, {"d...", std::nullopt},
        {"hello", std::nullopt}, {"ㅗa", std::nullopt}, {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(WrongKeys::candidate(c.word), c.kind) << c.word;
}

TEST(WrongKeys, NumbersAndPlainLetters) {
    for (const char* word : {"123", "1,000.50", "12:30", "٣٤", "½"}) EXPECT_TRUE(WrongKeys::isNumber(word)) << word;
    for (const char* word : {"", "1a", "-3", "12시"}) EXPECT_FALSE(WrongKeys::isNumber(word)) << word;
    EXPECT_EQ(WrongKeys::plain("\"don't!\""), "don't");
    EXPECT_EQ(WrongKeys::plain("(안녕)"), "안녕");
}

TEST(WrongKeys, FixesWithFixtureLists) {
    Lists lists({"the", "Hello", "world", "hi"}, {"안녕하세요", "안녕", "오늘", "하지", "한글", "솥"});
    expectFixes(lists, {
        {"dkssudgktpdy", "안녕하세요"},
        {"  dkssudgktpdy   gkwl ", "안녕하세요 하지"},
        {"dkssud!", "안녕!"},
        {"dkssud,", "안녕,"},
        {"\"dkssud\"", "\"dkssud\""},  // quotes keep it from looking like keys
        {"ㅗ디ㅣㅐ", "hello"},
        {"ㅗㅑ", "hi"},  // short, but a known word
        {"ㅗ디ㅣㅐ 42 재깅", "hello 42 재깅"},
        {"gksrmf test", "gksrmf test"},  // one plain Latin word closes the text to Korean
        {"gksrmf 2024", "한글 2024"},
        // Numbers inside a run stay as they are and do not break it.
        {"dkssud 123 gkwl", "안녕 123 하지"},
        {"dkssud 1,000 gkwl 12:30", "안녕 1,000 하지 12:30"},
        // Strict without Hangul: every word must be Korean.
        {"dkssud xkqn", "dkssud xkqn"},
        // With Hangul in the text half the run is enough, and the endings
        // and the syllable test count.
        {"오늘 dkssud xkqn", "오늘 안녕 타부"},
        {"오늘 dkssud xkqn xkqn", "오늘 dkssud xkqn xkqn"},
        {"오늘 dkssudrk", "오늘 안녕가"},
        {"오늘 dkssudgk", "오늘 안녕하"},
        {"오늘 gkdkssud", "오늘 하안녕"},
        {"dkssudrk", "안녕가"},
        {"dkssudgk", "dkssudgk"},
        // Known English, shorthand and laughter never become Korean.
        {"the", "the"},
        {"thx", "thx"},
        {"lol hahaha omg", "lol hahaha omg"},
        {"ㅋㅋㅋ ㅠㅠ ㅜㅜ ㅡㅡ", "ㅋㅋㅋ ㅠㅠ ㅜㅜ ㅡㅡ"},
        {"OK USA", "OK USA"},
        {"ㅁㄴㅇㄹㅎㅗ", "ㅁㄴㅇㄹㅎㅗ"},  // "asdfgh" cannot be said
        {"ㅏ", "ㅏ"},
    });
}

TEST(WrongKeys, WithoutListsHangulRunsStayAndLatinRunsStillConvert) {
    Lists lists({}, {});
    expectFixes(lists, {
        {"dkssudgktpdy", "dkssudgktpdy"},
        {"오늘 dkssud", "오늘 dkssud"},
        {"ㅗ디ㅣㅐ", "hello"},
        {"ㅗㅑ", "ㅗㅑ"},
        {" a   b ", "a b"},
    });
}

TEST(WrongKeys, FixesWithTheShippedTables) {
    EXPECT_FALSE(WrongKeys::lists().english()->empty());
    EXPECT_FALSE(WrongKeys::lists().syllables()->empty());
    expectFixes(WrongKeys::lists(), {
        {"dkssudgktpdy", "안녕하세요"},
        {"ㅗ디ㅣㅐ", "hello"},
        {"dkssudgktpdy ㅗ디ㅣㅐ", "안녕하세요 hello"},
        {"I think we should go home now", "I think we should go home now"},
        {"what are you doing here", "what are you doing here"},
    });
}

TEST(WrongKeys, SkipsLongTextsCodeAndLinks) {
    Lists lists({}, {"안녕"});
    std::string at600(598, 'x');
    at600 = " " + at600 + " ";
    EXPECT_EQ(WrongKeys::fixed(at600, lists), std::string(598, 'x'));
    const std::string at601 = at600 + "x";
    EXPECT_EQ(WrongKeys::fixed(at601, lists), at601);
    // Characters, not bytes, count: 300 syllables are 900 bytes.
    std::string syllables;
    for (int i = 0; i < 296; ++i) syllables += "가";
    EXPECT_EQ(WrongKeys::fixed(syllables + " dkssud", lists), syllables + " 안녕");
    for (const char* text : {"see https://dkssud.example  dkssud", "```dkssud```  dkssud"})
        EXPECT_EQ(WrongKeys::fixed(text, lists), text);
}

TEST(WrongKeys, ListsTakeTheLeadingWordsLowerCased) {
    std::vector<std::string> english{"The", "BE"};
    for (int i = 0; i < 30000; ++i) english.push_back("w" + std::to_string(i));
    Lists lists(english, {"가나", "다"});
    const auto en = lists.english();
    EXPECT_EQ(en->size(), 30000u);
    EXPECT_TRUE(en->contains("the"));
    EXPECT_TRUE(en->contains("be"));
    EXPECT_FALSE(en->contains("w29998"));
    EXPECT_EQ(*lists.syllables(), (Lists::Syllables{U'가', U'나', U'다'}));
}

}  // namespace
}  // namespace velmoran
