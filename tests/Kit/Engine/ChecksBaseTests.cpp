#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "VelmoranKit/Engine/Checks.hpp"
#include "VelmoranKit/Engine/ExampleNames.hpp"
#include "VelmoranKit/Engine/Problem.hpp"
#include "VelmoranKit/Engine/Runner.hpp"
#include "VelmoranKit/Engine/Writing.hpp"
#include "VelmoranKit/Text/Find.hpp"

namespace velmoran {
namespace {

using Kind = Problem::Kind;

std::vector<Kind> kinds(const std::vector<Problem>& problems) {
    std::vector<Kind> out;
    for (const Problem& problem : problems) out.push_back(problem.kind());
    return out;
}

struct BaseCase {
    const char* name;
    std::string result;
    std::string source;
    std::vector<Kind> expected;
};

class ChecksBase : public testing::TestWithParam<BaseCase> {};

TEST_P(ChecksBase, FindsTheProblemsInOrder) {
    const BaseCase& c = GetParam();
    EXPECT_EQ(kinds(Checks::base(c.result, c.source)), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ChecksBase,
    testing::Values(
        BaseCase{"Empty", "", "<draft>", {Kind::empty}},
        BaseCase{"BlankIsNotEmpty", " ", "", {}},
        BaseCase{"ClosingDraftTag", "See you soon</draft>", "see you soon", {Kind::leak}},
        BaseCase{"LeakInSourceToo", "See you soon</draft>", "my <draft> tag", {}},
        BaseCase{"KoreanPromptWording", "키보드 안의 도우미입니다", "안녕", {Kind::leak}},
        BaseCase{"EnglishRefusal", "I'm sorry, but I can't help with that.", "see you at 5", {Kind::declined}},
        BaseCase{"RefusalTheUserAsked", "I'm sorry, but I can't help with that.", "tell him I can't come", {}},
        BaseCase{"AiTalk", "As an AI, I have no plans.", "what are your plans", {Kind::declined}},
        BaseCase{"AiTalkAboutAi", "As an AI, I have no plans.", "ask the AI", {}},
        BaseCase{"KoreanRefusal", "죄송하지만 요청을 처리할 수 없습니다.", "내일 봐요", {Kind::declined}},
        BaseCase{"KoreanBlank", "[이름]님께, 내일 회의는 3시입니다.", "내일 회의 3시", {Kind::blank}},
        BaseCase{"BlankInSource", "[이름]님께, 내일 회의는 3시입니다.", "[이름] 내일 회의 3시", {}},
        BaseCase{"KoreanCircles", "○○님 안녕하세요", "안녕하세요", {Kind::blank}},
        BaseCase{"LeakRefusalBlankInOrder", "I cannot help with <text> [your name]", "hello", {Kind::leak, Kind::declined, Kind::blank}}),
    [](const testing::TestParamInfo<BaseCase>& info) { return std::string(info.param.name); });

TEST(ChecksBase, ExampleNamesAreInventedUnlessTheSourceHasThem) {
    const auto problems = Checks::base("Hi Maya, Dana and maya will come. 박팀장님도요.", "see you");
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0], Problem::invented({"Dana", "Maya", "maya", "박팀장님"}));
    EXPECT_TRUE(Checks::base("Hi Maya, see you", "tell MAYA I'll see her").empty());
    // A name inside a longer word is no example name.
    EXPECT_TRUE(Checks::base("Samuel and Alexander", "").empty());
}

// The names come from the one table the prompts' examples are written from:
// every name there is caught, whatever its script or title.
TEST(ChecksBase, EveryNameOfTheExamplesTableIsCaught) {
    for (const std::string_view name : ExampleNames::all) {
        const std::string result = "Hi " + std::string(name) + ", see you at 5.";
        EXPECT_EQ(Checks::base(result, "see you at 5"), std::vector<Problem>{Problem::invented({std::string(name)})})
            << name;
    }
}

TEST(ChecksBase, DecomposedHangulIsComposedFirst) {
    // "○○님" with the following word in decomposed jamo still counts as a blank;
    // a decomposed name in the source excuses the composed one in the result.
    EXPECT_TRUE(Checks::base("지민아 안녕", "\u110C\u1175\u1106\u1175\u11AB 안녕").empty());
}

TEST(ChecksBase, WeightsSplitSevereFromLight) {
    EXPECT_EQ(Runner::weight(Checks::base("", "")), 10);
    EXPECT_EQ(Runner::weight(Checks::base("I cannot help with <text> [your name]", "hi")), 30);
}

TEST(ChecksBase, HugeAndOddTextsDoNotBreak) {
    const std::string big(100000, 'a');
    EXPECT_TRUE(Checks::base(big, big).empty());
    EXPECT_TRUE(Checks::base("👩‍👩‍👧‍👦👍🏽 ```unclosed", "İstanbul \\E [").empty());
}

TEST(ChecksRecites, WindowsOfThePromptThatTheDraftLacks) {
    Writing writing;
    writing.instructions = "Rewrite the message so that it reads naturally and keeps every fact.";
    writing.ask = "<draft>\nsee you tomorrow at the lake\n</draft>";
    EXPECT_TRUE(Checks::recites("Rewrite the message so that it reads naturally.", writing));
    EXPECT_FALSE(Checks::recites("Rewrite the", writing));  // fewer than 16 letters
    EXPECT_FALSE(Checks::recites("See you tomorrow at the lake!", writing));
}

TEST(ChecksLanguage, ShortLatinTextsAndTheUsersLanguages) {
    EXPECT_TRUE(Checks::language("a", "ko", {"ko"}));
    EXPECT_TRUE(Checks::language("안녕하세요, 내일 만나요.", "ko", {"ko-KR"}));
    EXPECT_FALSE(Checks::language("See you tomorrow at the station, my friend.", "ko", {"ko-KR", "en-US"}));
    const std::string french = "Je serai là demain avec les enfants";
    EXPECT_TRUE(Checks::language(french, "es", {"es", "en"}));
    EXPECT_FALSE(Checks::language(french, "es", {"es", "fr"}));
}

TEST(ChecksLists, UniqueLiteralsAndEmoji) {
    EXPECT_EQ(Checks::unique({"a", "b", "a"}), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(Checks::emoji("great 🎉👍", "great 👍🎉").empty());
    EXPECT_EQ(Checks::emoji("great", "great 👍🎉👍"), (std::vector<std::string>{"🎉", "👍"}));
    EXPECT_EQ(Checks::literals("see the page", "see https://a.example/x and @sam"),
              (std::vector<std::string>{"https://a.example/x", "@sam"}));
}

struct RepairCase {
    const char* name;
    std::string input;
    std::string expected;
};

class ChecksWithoutBlanks : public testing::TestWithParam<RepairCase> {};

TEST_P(ChecksWithoutBlanks, Mends) { EXPECT_EQ(Checks::withoutBlanks(GetParam().input), GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(
    Table, ChecksWithoutBlanks,
    testing::Values(
        RepairCase{"KoreanPlaceholderWithParticle", "[이름]님께, 내일 회의는 오후 세 시에 시작합니다 .",
                   "내일 회의는 오후 세 시에 시작합니다."},
        RepairCase{"LineTooShortIsDropped", "안녕하세요\n[이름]님께,\n\n\n\n감사합니다", "안녕하세요\n\n감사합니다"},
        RepairCase{"EnglishBraces", "Hi {first name}, the  table is booked !", "Hi the table is booked!"},
        RepairCase{"NoBlank", "  keep   as is  ", "keep   as is"}),
    [](const testing::TestParamInfo<RepairCase>& info) { return std::string(info.param.name); });

TEST(ChecksRepairs, Unnamed) {
    EXPECT_EQ(Checks::unnamed("Hi Maya, see you at 5.", {"see you at 5"}), "Hi, see you at 5.");
    EXPECT_EQ(Checks::unnamed("Subject: plans\n\nDear dana! All set.", {"all set"}), "Subject: plans\n\nDear! All set.");
    EXPECT_EQ(Checks::unnamed("Hi Maya, see you.", {"tell maya"}), "Hi Maya, see you.");
    EXPECT_EQ(Checks::unnamed("Hi Mayan friends, see you.", {""}), "Hi Mayan friends, see you.");
}

TEST(ChecksRepairs, Humble) {
    EXPECT_EQ(Checks::humble("연락 드리실게요. 말씀 드리셔요", "연락 드릴게요"), "연락 드릴게요. 말씀 드려요");
    EXPECT_EQ(Checks::humble("연락 드리시고", "연락 드리시고"), "연락 드리시고");
    EXPECT_EQ(Checks::humble("연락 드리시고", "연락 할게요"), "연락 드리시고");
}

TEST(ChecksRepairs, WithLink) {
    const std::string link = "https://a.example/x";
    EXPECT_EQ(Checks::withLink("See the page.", "see " + link), "See the page " + link);
    EXPECT_EQ(Checks::withLink("See the page..", "see " + link), "See the page. " + link);
    EXPECT_EQ(Checks::withLink("See " + link, "see " + link), "See " + link);
    EXPECT_EQ(Checks::withLink("See both.", "see " + link + " and https://b.example"), "See both.");
    EXPECT_EQ(Checks::withLink("", "see " + link), "");
}

TEST(ChecksPatterns, EveryPatternOfTheChecksCompiles) {
    std::size_t seen = 0;
    for (const Find::Registered& pattern : Find::registered()) {
        if (pattern.file.find("Engine/Checks") == std::string::npos) continue;
        ++seen;
        EXPECT_NE(Find::cached(pattern.text, pattern.exactly), nullptr) << pattern.file << ":" << pattern.line;
    }
    EXPECT_GT(seen, 10u);
}

}  // namespace
}  // namespace velmoran
