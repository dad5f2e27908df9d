#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "VelmoranKit/Engine/Checks.hpp"
#include "VelmoranKit/Engine/Problem.hpp"
#include "VelmoranKit/Engine/Runner.hpp"

namespace velmoran {
namespace {

using Kind = Problem::Kind;

std::vector<Kind> kinds(const std::vector<Problem>& problems) {
    std::vector<Kind> out;
    for (const Problem& problem : problems) out.push_back(problem.kind());
    return out;
}

struct ShortenCase {
    const char* name;
    std::string result;
    std::string draft;
    std::vector<Kind> expected;
};

class ChecksShorten : public testing::TestWithParam<ShortenCase> {};

TEST_P(ChecksShorten, FindsTheProblemsInOrder) {
    const ShortenCase& c = GetParam();
    EXPECT_EQ(kinds(Checks::shorten(c.result, c.draft, {"en", "ko"})), c.expected);
}

const std::string draft200 = "We moved the quarterly planning review to the big room on the second floor because the "
                             "projector in the small room broke again and facilities said they cannot fix it before "
                             "Friday noon, sorry about it";

INSTANTIATE_TEST_SUITE_P(
    Table, ChecksShorten,
    testing::Values(
        ShortenCase{"ShortDraftGrewBy5", "see you at the lake soon!", "see you at the lake!", {Kind::tooLong}},
        ShortenCase{"ShortDraftGrewBy4", "see you at the lake soon", "see you at the lake!", {}},
        ShortenCase{"NotShorter", "Meet me at the gate, OK?", "Meet me at the gate OK?", {Kind::tooLong}},
        ShortenCase{"LongDraftCutTooLittle", draft200.substr(0, 111), draft200, {Kind::tooLong}},
        ShortenCase{"LongDraftCutEnough", draft200.substr(0, 110), draft200, {}},
        ShortenCase{"InventedNumber", "Meet at 6", "Meet at 5 please", {Kind::invented}},
        ShortenCase{"KoreanWordDropped", "회의 취소됐어요", "내일 회의 취소됐어요", {Kind::cut}},
        ShortenCase{"QuestionLost", "Lunch tomorrow.", "Do you want to have lunch tomorrow?", {Kind::cut, Kind::notAQuestion}},
        ShortenCase{"OneLinkLost", "Slides are up", "The slides are up at https://a.example/s", {Kind::cut, Kind::missing}},
        ShortenCase{"TwoLinksLostAreNotReported", "Slides and notes up",
                    "Slides https://a.example/s and notes https://b.example/n", {}},
        ShortenCase{"MentionsLost", "Can you review?", "@sam @dana can you review this today?", {Kind::cut, Kind::missing}}),
    [](const testing::TestParamInfo<ShortenCase>& info) { return std::string(info.param.name); });

TEST(ChecksShorten, RegisterOfShortAndLongerDrafts) {
    // 30 characters or fewer may lose their register cues; a changed register is reported.
    const Problem polite = Problem::registerOf(Lang::Register::polite);
    const auto shortProblems = Checks::shorten("회의 취소", "내일 회의 취소됐어요", {"ko"});
    EXPECT_EQ(std::count(shortProblems.begin(), shortProblems.end(), polite), 0);
    const auto turned = Checks::shorten("내일 회의 취소됐어. 다들 알려줘", "내일 오후 회의가 취소되었어요. 다들 꼭 알려 주세요. 고마워요.", {"ko"});
    EXPECT_EQ(std::count(turned.begin(), turned.end(), polite), 1) << testing::PrintToString(kinds(turned));
}

TEST(ChecksSpare, WordsOfAShortDraft) {
    EXPECT_EQ(Checks::spare("회의 취소됐어요", "내일 회의 취소됐어요"), (std::vector<std::string>{"내일"}));
    EXPECT_TRUE(Checks::spare("회의", std::string(46, 'x') + " 내일").empty());
    // Fillers are skipped, also as the start of a longer word.
    EXPECT_TRUE(Checks::spare("ok", "really therefore youth").empty());
    EXPECT_EQ(Checks::spare("Lunch at noon", "Lunch at noon near the harbour"), (std::vector<std::string>{"near", "harbour"}));
}

TEST(ChecksWritten, EchoAndLimits) {
    const std::vector<std::string> echo{"Hey, let's meet at 5"};  // key of 14 characters
    const auto kindsOf = [&](const std::string& result) {
        return kinds(Checks::written(result, "en", {"meet at 5"}, {}, echo, std::nullopt, 200, {"en"}));
    };
    EXPECT_EQ(kindsOf("Hey, let's meet at 5 ok!"), std::vector<Kind>{Kind::echo});          // 16
    EXPECT_EQ(kindsOf("Hey, let's meet at 5 then"), std::vector<Kind>{Kind::echo});         // 18
    EXPECT_EQ(kindsOf("Hey, let's meet at 5 today"), std::vector<Kind>{Kind::echo});        // 19
    EXPECT_EQ(kindsOf("Hey, let's meet at 5 please"), std::vector<Kind>{});                 // 20
    EXPECT_EQ(kinds(Checks::written("Meet at 5 with Maya", "en", {"meet at 5"}, {}, {}, std::nullopt, 10, {"en"})),
              (std::vector<Kind>{Kind::invented, Kind::tooLong}));
}

TEST(ChecksWritten, KeptFactsAndSpelledNumbers) {
    const auto problems = Checks::written("Bring three chairs, see https://a.example", "en", {"bring 3 chairs and 4 cups https://a.example"},
                                          {"bring 3 chairs and 4 cups https://a.example"}, {}, std::nullopt, 500, {"en"});
    EXPECT_EQ(problems, std::vector<Problem>{Problem::missing({"4"})});
}

TEST(ChecksCustom, ListNumbersAreNotInvented) {
    const std::string list = "1. Milk\n2. Bread\n3. Eggs x 12";
    EXPECT_EQ(Checks::custom(list, "en", false, false, {"milk bread eggs"}, {"en"}),
              std::vector<Problem>{Problem::invented({"12"})});
    EXPECT_TRUE(Checks::custom(list, "en", false, true, {"milk bread eggs"}, {"en"}).empty());
    EXPECT_TRUE(Checks::custom("Bonjour à tous, merci pour la soirée", "en", true, true, {"thanks"}, {"en"}).empty());
}

TEST(ChecksOffer, AbsentTimesAreLostOnceAndExtraTimesInvented) {
    const auto problems = Checks::offer("How about 3:00 PM, or 5 pm?", {"3:00 PM", "4:30 PM"}, "when can we meet",
                                        false, std::nullopt, {"en"});
    EXPECT_EQ(problems, (std::vector<Problem>{Problem::lost({"4:30 PM"}), Problem::invented({"5"})}));
    // A dropped time is a grave fault, so a writer that keeps dropping it falls back.
    EXPECT_GE(Runner::weight(problems), 20);
    EXPECT_TRUE(Checks::offer("3:00 PM or 4:30 PM work for me.", {"3:00 PM", "4:30 PM"}, "when", false,
                              std::nullopt, {"en"})
                    .empty());
}

struct AnswerCase {
    const char* name;
    std::string reply;
    std::string message;
    std::string language;
    bool expected;
};

class ChecksAnswersForMe : public testing::TestWithParam<AnswerCase> {};

TEST_P(ChecksAnswersForMe, Decides) {
    const AnswerCase& c = GetParam();
    EXPECT_EQ(Checks::answersForMe(c.reply, c.message, c.language), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ChecksAnswersForMe,
    testing::Values(AnswerCase{"Defers", "I'll check and get back to you", "Are you coming tomorrow?", "en", false},
                    AnswerCase{"Commits", "Yes, I can come", "Are you coming tomorrow?", "en", true},
                    AnswerCase{"OnlyThanks", "Thanks so much!", "Are you coming tomorrow?", "en", false},
                    AnswerCase{"PromisesUnasked", "I'll bring the cake", "Party at 7", "en", true},
                    AnswerCase{"KoreanDefers", "확인하고 알려줄게", "내일 올래?", "ko", false},
                    AnswerCase{"KoreanAnswers", "응 갈게", "내일 올래?", "ko", true},
                    AnswerCase{"KoreanCommitsUnasked", "내일 갈게", "내일 파티 있어요", "ko", true},
                    AnswerCase{"OtherLanguage", "Oui, je viens", "Tu viens ?", "fr", false}),
    [](const testing::TestParamInfo<AnswerCase>& info) { return std::string(info.param.name); });

TEST(ChecksSaysFree, EnglishAndKorean) {
    EXPECT_TRUE(Checks::saysFree("I’m free after 3"));
    EXPECT_FALSE(Checks::saysFree("I'm not free"));
    EXPECT_TRUE(Checks::saysFree("참석 가능합니다"));
    EXPECT_FALSE(Checks::saysFree("참석 불가능합니다"));
    EXPECT_FALSE(Checks::saysFree("시간 됩니다만 오후는 어렵습니다"));
}

struct SpelledCase {
    const char* name;
    std::string number;
    std::string draft;
    std::string result;
    bool expected;
};

class ChecksSpelled : public testing::TestWithParam<SpelledCase> {};

TEST_P(ChecksSpelled, Decides) {
    const SpelledCase& c = GetParam();
    EXPECT_EQ(Checks::spelled(c.number, c.draft, c.result), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ChecksSpelled,
    testing::Values(SpelledCase{"EnglishWord", "3", "3 apples", "three apples", true},
                    SpelledCase{"WordInBoth", "3", "three or 3 apples", "three apples", false},
                    SpelledCase{"Month", "3", "3월 5일", "March 5", true},
                    SpelledCase{"MonthAbbreviated", "12", "2024-12-01", "Dec 1", true},
                    SpelledCase{"KoreanCounter", "3", "3시에 봐", "세 시에 봐", true},
                    SpelledCase{"ChineseTwo", "2", "2人", "两人", true},
                    SpelledCase{"ChineseTwoAfterNumeral", "2", "12月", "十二月", false},
                    SpelledCase{"ChineseTwelve", "12", "12月", "十二月", true},
                    SpelledCase{"ChineseTwoWithoutCounter", "2", "2", "两", false},
                    SpelledCase{"Thirteen", "13", "13", "thirteen", false},
                    SpelledCase{"Zero", "0", "0", "zero", false},
                    SpelledCase{"ThirtyDigits", "123456789012345678901234567890", "x", "y", false},
                    SpelledCase{"PerPerson", "1", "1인당 만원", "10,000 won per person", true},
                    SpelledCase{"NotAtAll", "1", "1도 몰라", "하나도 몰라", true},
                    SpelledCase{"ChatTwo", "2", "me 2 to", "me too to", true},
                    SpelledCase{"ChatFour", "4", "4 u", "for you", true},
                    SpelledCase{"FullWidthIsNotANumber", "３", "３ apples", "three apples", false}),
    [](const testing::TestParamInfo<SpelledCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velmoran
