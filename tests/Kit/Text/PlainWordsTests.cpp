#include "VelmoranKit/Text/PlainWords.hpp"

#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "VelmoranKit/Text/Find.hpp"
#include "tests/support/CaseNames.hpp"

namespace velmoran {
namespace {

struct PlainCase {
    const char* text;
    const char* from;
    const char* expected;
};

void PrintTo(const PlainCase& c, std::ostream* os) { *os << c.text << " (" << c.from << ")"; }

class PlainWordsRewrite : public ::testing::TestWithParam<PlainCase> {};

TEST_P(PlainWordsRewrite, GivesThePlainText) {
    const PlainCase& c = GetParam();
    EXPECT_EQ(PlainWords::plain(c.text, c.from), c.expected) << c.text << " (" << c.from << ")";
}

INSTANTIATE_TEST_SUITE_P(
    English, PlainWordsRewrite,
    ::testing::Values(
        // The "running late" pair runs before "mins" is spelled out.
        PlainCase{"running 10 mins late.", "en", "I'm running 10 minutes late."},
        PlainCase{"Sorry. running late", "en", "Sorry. I'm running late"},
        PlainCase{"be there in 5", "en", "I'll be there in 5"},
        PlainCase{"ok be there in 5", "en", "ok be there in 5"},
        PlainCase{"lol that was great", "en", "that was great"},
        PlainCase{"omg, ugh! fine", "en", "fine"},
        PlainCase{"so funny lol", "en", "so funny "},
        PlainCase{"lol.", "en", "lol."},
        PlainCase{"ur so nice", "en", "you're so nice"},
        PlainCase{"ur car is here", "en", "your car is here"},
        PlainCase{"coming w/ friends", "en", "coming with friends"},
        PlainCase{"coming w/ 2 people", "en", "coming w/ 2 people"},
        PlainCase{"I'm home rn", "en", "I'm home right now"},
        PlainCase{"meet rn gangnam station", "en", "meet rn gangnam station"},
        PlainCase{"BTW IDK", "en", "by the way I don't know"},
        PlainCase{"break a leg tmrw!", "en", "good luck tomorrow!"},
        PlainCase{"Let's grab drinks", "en", "Let's grab alcoholic drinks"},
        PlainCase{"baby's finally asleep", "en", "the baby is finally asleep"},
        PlainCase{"a piece of cake for you", "en", "a piece of cake for you"},
        PlainCase{"it was a piece of cake.", "en", "it was very easy."},
        PlainCase{"The meeting is at 3 in room 12.", "en", "The meeting is at 3 in room 12."}),
    ::velmoran::testing::CaseNames<>{});

INSTANTIATE_TEST_SUITE_P(
    Korean, PlainWordsRewrite,
    ::testing::Values(PlainCase{"낼 봐", "ko", "내일 봐"},
                      PlainCase{"낼게", "ko", "낼게"},
                      PlainCase{"담주 월요일에 보자", "ko", "다음 주 월요일에 보자"},
                      PlainCase{"10쪽 읽어", "ko", "10페이지 읽어"},
                      PlainCase{"비번이야", "ko", "비번이야"},
                      PlainCase{"비번 알려줘", "ko", "비밀번호 알려줘"},
                      PlainCase{"시험 미역국 먹었어", "ko", "시험 떨어졌어"},
                      PlainCase{"그럴 듯합니다", "ko", "그럴 것 같습니다"},
                      PlainCase{"비 올 듯해요", "ko", "비 올 것 같아요"},
                      PlainCase{"비 올 듯 ㅋㅋ", "ko", "비 올 것 같아 ㅋㅋ"},
                      PlainCase{"오늘 날씨가 좋네요", "ko", "오늘 날씨가 좋네요"}),
    ::velmoran::testing::CaseNames<>{});

INSTANTIATE_TEST_SUITE_P(Japanese, PlainWordsRewrite,
                         ::testing::Values(PlainCase{"めっちゃ美味しい", "ja", "とても美味しい"},
                                           PlainCase{"めちゃくちゃ楽しい", "ja", "とても楽しい"},
                                           PlainCase{"文字化けしてる", "ja", "文字が壊れてる"}),
    ::velmoran::testing::CaseNames<>{});

INSTANTIATE_TEST_SUITE_P(
    LeftAlone, PlainWordsRewrite,
    ::testing::Values(PlainCase{"idk, run `lol` first", "en", "idk, run `lol` first"},
                      PlainCase{"낼 봐 `x`", "ko", "낼 봐 `x`"},
                      PlainCase{"idk lol", "fr", "idk lol"},
                      PlainCase{"idk lol", "en-GB", "idk lol"},
                      PlainCase{"idk lol", "", "idk lol"}),
    ::velmoran::testing::CaseNames<>{});

TEST(PlainWords, PoliteTextGetsThePoliteEnding) {
    EXPECT_EQ(PlainWords::plain("내일은 비 올 듯. 우산 꼭 챙기세요.", "ko"), "내일은 비 올 것 같아요. 우산 꼭 챙기세요.");
}

TEST(PlainWords, TablesKeepEveryRule) {
    EXPECT_EQ(PlainWords::english().size(), 64u);
    EXPECT_EQ(PlainWords::korean().size(), 47u);
    EXPECT_EQ(PlainWords::japanese().size(), 4u);
}

TEST(PlainWords, LongTextWithoutSlangComesBackWhole) {
    std::string text;
    while (text.size() < 200000) text += "The quarterly report is attached for review. ";
    EXPECT_EQ(PlainWords::plain(text, "en"), text);
}

}  // namespace
}  // namespace velmoran
