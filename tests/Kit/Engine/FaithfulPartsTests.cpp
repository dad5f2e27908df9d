// The pieces mending is built from: the list of differences and its cap, the
// test whether refusals are few, the finishing steps, the English fixes in
// their order, the Korean misspellings, and inputs at and past the limits.
#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Engine/Faithful.hpp"
#include "VelmoranKit/Text/Find.hpp"
#include "tests/support/CaseNames.hpp"

namespace velmoran {
namespace {

using Faithful::Difference;
using Diffs = std::vector<Difference>;

std::string repeat(std::string_view piece, std::size_t times) {
    std::string out;
    for (std::size_t k = 0; k < times; ++k) out += piece;
    return out;
}

// Each difference pairs a half-open draft range with a half-open result range; {a,b,c} against
// {a,x,c} replaces index 1 with index 1, giving {{1,2},{1,2}}.
TEST(FaithfulDifferences, FollowOneLongestCommonSubsequence) {
    using V = std::vector<char>;
    EXPECT_EQ(Faithful::differences(V{}, V{}), Diffs{});
    EXPECT_EQ(Faithful::differences(V{'x'}, V{}), (Diffs{{{0, 1}, {0, 0}}}));
    EXPECT_EQ(Faithful::differences(V{}, V{'x', 'y'}), (Diffs{{{0, 0}, {0, 2}}}));
    EXPECT_EQ(Faithful::differences(V{'a', 'b', 'c'}, V{'a', 'x', 'c'}), (Diffs{{{1, 2}, {1, 2}}}));
    EXPECT_EQ(Faithful::differences(V{'a', 'b'}, V{'a', 'b'}), Diffs{});
    // After the common start only the rest of one side remains.
    EXPECT_EQ(Faithful::differences(V{'a', 'b'}, V{'a', 'b', 'c'}), (Diffs{{{2, 2}, {2, 3}}}));
    // On a tie the draft side steps first: x is dropped, then x added after y.
    EXPECT_EQ(Faithful::differences(V{'x', 'y'}, V{'y', 'x'}), (Diffs{{{0, 1}, {0, 0}}, {{2, 2}, {1, 2}}}));
    // Units may be words: "cant" replaced by "can not" is one difference, draft [1,2) against
    // result [1,3).
    EXPECT_EQ(Faithful::differences(std::vector<std::string>{"i", "cant", "come"},
                                    std::vector<std::string>{"i", "can", "not", "come"}),
              (Diffs{{{1, 2}, {1, 3}}}));
}

// The cap applies to draft length times result length: 1,000 × 1,200 = 1,200,000 cells fits, so
// the 200 inserted units at 500 are located exactly.
TEST(FaithfulDifferences, TableIsCappedAtOnePointTwoMillionCells) {
    // 1,000 × 1,200 cells is within the cap: the insertion is found.
    std::vector<int> draft(1000);
    std::iota(draft.begin(), draft.end(), 0);
    std::vector<int> result = draft;
    result.insert(result.begin() + 500, 200, -1);
    EXPECT_EQ(Faithful::differences(draft, result), (Diffs{{{500, 500}, {500, 700}}}));
    // One more draft unit passes the cap: one whole difference.
    draft.push_back(5000);
    // 1,001 × 1,200 = 1,201,200 passes the cap, so the whole of both sides becomes one difference
    // instead of a table being built.
    EXPECT_EQ(Faithful::differences(draft, result), (Diffs{{{0, 1001}, {0, 1200}}}));
    // Far past the cap costs nothing and cannot overflow.
    const std::vector<int> huge(3'000'000, 1);
    // 3,000,000 × 2 = 6,000,000 cells is past the cap, and the answer is still one whole
    // difference with no table.
    EXPECT_EQ(Faithful::differences(huge, std::vector<int>(2, 1)), (Diffs{{{0, 3'000'000}, {0, 2}}}));
}

// The listed sizes are summed: a sum up to 4 always passes ({2,2} with zero draft), otherwise it
// must not exceed 0.45 of the second argument, as 10 gives 4.5 and 12 gives 5.4.
TEST(FaithfulFew, UpToFourOrUnderHalfOfTheDraft) {
    EXPECT_TRUE(Faithful::few({}, 0));
    EXPECT_TRUE(Faithful::few({4}, 1));
    EXPECT_TRUE(Faithful::few({2, 2}, 0));
    EXPECT_FALSE(Faithful::few({5}, 10));  // 5 > 4.5
    EXPECT_TRUE(Faithful::few({5}, 12));   // 5 <= 5.4
    EXPECT_FALSE(Faithful::few({3, 3}, 0));
}

struct StepCase {
    const char* name;
    const char* draft;
    const char* result;
    const char* expected;
};

// gtest prints a failing parameter with this, so the message shows the case name rather than raw
// bytes.
void PrintTo(const StepCase& c, std::ostream* out) { *out << c.name; }

class FaithfulAsked : public ::testing::TestWithParam<StepCase> {};
// The question mark is restored only where the draft asked and the result ends with a single
// period; another question, a doubled mark or an ellipsis leave the result alone.
TEST_P(FaithfulAsked, PutsBackAQuestionMark) {
    EXPECT_EQ(Faithful::asked(GetParam().result, GetParam().draft), GetParam().expected);
}
INSTANTIATE_TEST_SUITE_P(
    Cases, FaithfulAsked,
    ::testing::Values(StepCase{"before a space and emoji", "are you coming? 😊", "Are you coming. 😊",
                               "Are you coming? 😊"},
                      StepCase{"a question elsewhere", "are you coming?", "Is it on? You are coming.",
                               "Is it on? You are coming."},
                      StepCase{"a doubled question mark", "really??", "Really.", "Really."},
                      StepCase{"an ellipsis", "are you coming?", "Are you coming..", "Are you coming.."},
                      StepCase{"no punctuation at all", "", "", ""}),
    ::velmoran::testing::CaseNames{});

class FaithfulEmoji : public ::testing::TestWithParam<StepCase> {};
// A draft's trailing emoji missing from the result is appended after its period as one whole
// cluster, so a zwj family or a toned thumb stays intact.
TEST_P(FaithfulEmoji, PutsBackTrailingEmoji) {
    EXPECT_EQ(Faithful::emoji(GetParam().result, GetParam().draft), GetParam().expected);
}
INSTANTIATE_TEST_SUITE_P(
    Cases, FaithfulEmoji,
    ::testing::Values(StepCase{"after the period", "see you 😊", "See you.", "See you. 😊"},
                      StepCase{"kept elsewhere", "see you 😊", "See 😊 you.", "See 😊 you."},
                      StepCase{"a zwj family", "see you 👨‍👩‍👧", "See you. ", "See you. 👨‍👩‍👧"},
                      StepCase{"a skin tone is its own emoji", "ok 👍🏽", "OK 👍", "OK 👍🏽"},
                      StepCase{"no emoji in the draft", "see you", "See you.", "See you."}),
    ::velmoran::testing::CaseNames{});

class FaithfulUnstopped : public ::testing::TestWithParam<StepCase> {};
// A period that follows laughter is removed unless the draft had its own, and the trailing spaces
// after it are kept.
TEST_P(FaithfulUnstopped, TakesAwayAPeriodAfterLaughter) {
    EXPECT_EQ(Faithful::unstopped(GetParam().result, GetParam().draft), GetParam().expected);
}
INSTANTIATE_TEST_SUITE_P(
    Cases, FaithfulUnstopped,
    ::testing::Values(StepCase{"korean laughter", "너무 웃겨 ㅋㅋ", "너무 웃겨 ㅋㅋ.  ", "너무 웃겨 ㅋㅋ  "},
                      StepCase{"english laughter", "so funny LOL", "So funny lol.", "So funny lol"},
                      StepCase{"the draft had its own period", "너무 웃겨 ㅋㅋ.", "너무 웃겨 ㅋㅋ.", "너무 웃겨 ㅋㅋ."},
                      StepCase{"no laughter", "so funny", "So funny.", "So funny."}),
    ::velmoran::testing::CaseNames{});

// Each English fix on its own, and two that depend on the order.
class FaithfulEnglish : public ::testing::TestWithParam<StepCase> {};
// Case names start with the step number; steps 3 and 7 share a case showing the contraction is
// mended first, so "he dont" becomes "he doesn't".
TEST_P(FaithfulEnglish, FinishingFixes) {
    EXPECT_EQ(Faithful::finishedEnglish(GetParam().result, GetParam().draft), GetParam().expected);
}
INSTANTIATE_TEST_SUITE_P(
    Steps, FaithfulEnglish,
    ::testing::Values(
        StepCase{"1 id before a verb", "", "id love to come", "I'd love to come"},
        StepCase{"1 an id that is a noun", "", "my id is here", "my id is here"},
        StepCase{"2 yeah of the draft", "yeah sure", "Yes, sure.", "Yeah, sure."},
        StepCase{"2 yes of the draft", "yes sure", "Yes, sure.", "Yes, sure."},
        StepCase{"3 at the start", "", "dont go", "Don't go"},
        StepCase{"3 mid sentence", "", "ok dont go", "ok don't go"},
        StepCase{"3 after a sentence", "", "It's fine. dont worry", "It's fine. Don't worry"},
        StepCase{"3 before a period", "", "I know I cant.", "I know I can't."},
        StepCase{"3 inside words addresses and paths", "", "dontcha a@dont /dont dont-care x.dont",
                 "dontcha a@dont /dont dont-care x.dont"},
        StepCase{"3 im and ive anywhere", "", "so im here and ive seen it", "so I'm here and I've seen it"},
        StepCase{"4 a lone i", "", "i think i'm right", "I think I'm right"},
        StepCase{"4 i before a period or slash", "", "part i. or i/o", "part i. or i/o"},
        StepCase{"4 code in the draft", "for i in range: x = i", "i think so", "i think so"},
        StepCase{"4 a numeral after a counting word", "see step i below", "i think so", "i think so"},
        StepCase{"5 it were at the start", "", "it were fine", "it was fine"},
        StepCase{"5 it were after if", "", "If it were me", "If it were me"},
        StepCase{"6 they was after a comma", "", "We came, they was late", "We came, they were late"},
        StepCase{"7 she don't after because", "", "because she don't care", "because she doesn't care"},
        StepCase{"7 follows the contraction fix", "", "because he dont care", "because he doesn't care"},
        StepCase{"8 mum of the draft", "my mum says hi", "My Mom says hi, mom, and mom", "My Mum says hi, mum, and mom"},
        StepCase{"8 a draft with both", "mum or mom", "Mom", "Mom"}),
    ::velmoran::testing::CaseNames{});

// Every row must be a pattern registered by a file whose path contains "Faithful" and not marked
// exactly, and it must compile, so the table and the registry cannot drift apart.
TEST(FaithfulWrongs, FiftyThreeRegisteredRowsAppliedInOrder) {
    ASSERT_EQ(Faithful::wrongs().size(), 53u);
    const std::vector<Find::Registered> registered = Find::registered();
    for (const Faithful::Wrong& row : Faithful::wrongs()) {
        const bool found = std::any_of(registered.begin(), registered.end(), [&](const Find::Registered& r) {
            return r.text == row.pattern && !r.exactly && r.file.find("Faithful") != std::string::npos;
        });
        EXPECT_TRUE(found) << row.pattern;
        EXPECT_NE(Find::cached(row.pattern), nullptr) << row.pattern;
    }
    EXPECT_EQ(Faithful::wrongs().front().pattern, "됬");
    EXPECT_EQ(Faithful::wrongs().back().replacement, "요");
}

// Rows apply in table order, and text inside a closed backtick pair is left alone, while an
// unclosed backtick protects nothing.
TEST(FaithfulWrongs, CommonMisspellingsOutsideCode) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"다 됬어", "다 됐어"},
        {"안되요", "안돼요"},  // the third row comes before the fourth
        {"그건 안되.", "그건 안 돼."},
        {"감사드림니다", "감사드립니다"},
        {"몇일 걸려?", "며칠 걸려?"},
        {"내가 할께요", "내가 할게요"},
        {"그랬었자나", "그랬었잖아"},
        {"가려구요", "가려고요"},
        {"알았어여", "알았어요"},
        {"밥 먹엇어", "밥 먹었어"},
        {"바꼈어", "바뀌었어"},
        {"`됬` 됬 `됬", "`됬` 됐 `됬"},
        {"", ""},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(Faithful::respelledKorean(text), expected) << text;
}

// Dropped kana are filled back into verb endings, and an already correct phrase comes back
// unchanged.
TEST(FaithfulSpelledJapanese, VerbEndings) {
    EXPECT_EQ(Faithful::spelledJapanese("行きまた。"), "行きました。");
    EXPECT_EQ(Faithful::spelledJapanese("行きまか？"), "行きますか？");
    EXPECT_EQ(Faithful::spelledJapanese("でしたけと、"), "でしたけど、");
    EXPECT_EQ(Faithful::spelledJapanese("またね"), "またね");
}

// --- inputs at and past the limits ---------------------------------------------

TEST(FaithfulLimits, EntryLimitsOfNineHundredAndFourteenHundred) {
    // One needless synonym in a long text: mended while within the limits.
    const std::string body = repeat("We are happy to see you here. ", 29);  // 870 characters
    // 29 sentences of 30 characters make 870, so the draft is 879 characters and the result 886.
    std::string draft = body + "It is fun";
    std::string result = body + "It is enjoyable.";
    const std::string mended = body + "It is fun.";
    ASSERT_EQ(platform::characterCount(draft), 879u);
    EXPECT_EQ(Faithful::polish(result, draft, "en"), mended);
    // Trailing spaces stand in the tail and change no word.
    EXPECT_EQ(Faithful::polish(result + repeat(" ", 1400 - 886), draft, "en"), mended + repeat(" ", 514));
    EXPECT_EQ(Faithful::polish(result + repeat(" ", 1401 - 886), draft, "en"), result + repeat(" ", 515));
    // 879 + 21 = 900 is the draft limit and is mended; 901 is past it.
    EXPECT_EQ(Faithful::polish(result, draft + repeat(" ", 21), "en"), mended);
    EXPECT_EQ(Faithful::polish(result, draft + repeat(" ", 22), "en"), result);
}

TEST(FaithfulLimits, HugeAndBrokenTextsComeBackUnharmed) {
    const std::string huge = repeat("가나다라 abc 😊 ", 10'000);
    // A result equal to its draft, or an unrelated short result, comes back as given even at this
    // size.
    EXPECT_EQ(Faithful::polish(huge, huge, "ko"), huge);
    EXPECT_EQ(Faithful::polish("Fine.", huge, "en"), "Fine.");
    // Just under the limits, every letter different: the capped table gives
    // one whole difference and the result comes back.
    const std::string draft = repeat("가", 899);
    const std::string result = repeat("나", 1399);
    EXPECT_EQ(Faithful::polish(result, draft, "ko"), result);
    // Invalid UTF-8 in either text, or a cut-off character at the end, must not throw.
    const std::string broken = "ok \xff\xfe go \xc3";
    EXPECT_NO_THROW(Faithful::polish(broken, broken, "en"));
    EXPECT_NO_THROW(Faithful::polish("テスト\xe3", "テスト", "ja"));
}

TEST(FaithfulLimits, DecomposedHangulIsComposedFirst) {
    // Decomposed Hangul is composed before matching, so the draft's misspelling lines up and the
    // output is composed.
    EXPECT_EQ(Faithful::polish(platform::nfd("다 됐어"), platform::nfd("다 됬어"), "ko"), "다 됐어");
    // The result's 정말 is returned to the draft's 진짜, even though the draft came decomposed.
    EXPECT_EQ(Faithful::polish("오늘은 정말 좋아", platform::nfd("오늘은 진짜 좋아"), "ko"), "오늘은 진짜 좋아");
    // Where mending does not apply the result is given back as it came.
    EXPECT_EQ(Faithful::polish(platform::nfd("좋아"), "좋아", "nl"), platform::nfd("좋아"));
}

TEST(FaithfulLimits, CaseFoldingThatChangesLength) {
    // "İ" lower-cases to two scalars; the keys still line up with the words.
    EXPECT_EQ(Faithful::polish("I love Istanbul.", "I love İstanbul", "en"), "I love Istanbul.");
    EXPECT_EQ(Faithful::polish("Wir gehen zur STRASSE.", "wir gehen zur Straße", "de"), "Wir gehen zur STRASSE.");
    // The result's added word "really" is removed even though İ lowercases to two scalars before
    // it.
    EXPECT_EQ(Faithful::polish("İİİ really they like it.", "İİİ they like it", "en"), "İİİ they like it.");
}

}  // namespace
}  // namespace velmoran
