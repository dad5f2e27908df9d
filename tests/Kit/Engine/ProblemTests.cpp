#include "VelmoranKit/Engine/Problem.hpp"

#include <gtest/gtest.h>

#include "VelmoranKit/Engine/Runner.hpp"
#include "VelmoranKit/Engine/Writing.hpp"

namespace velmoran {
namespace {

struct SaidCase {
    Problem problem;
    const char* english;
    const char* korean;
};

TEST(Problem, SaysEveryCaseInBothLanguages) {
    const SaidCase cases[] = {
        {Problem::language("Korean"), "The result must be written entirely in Korean.", "결과 전체를 Korean로 쓰세요."},
        {Problem::missing({"3", "5월"}), "Keep these as they are: 3, 5월", "다음을 그대로 남기세요: 3, 5월"},
        {Problem::lost({"a"}), "Keep these as they are: a", "다음을 그대로 남기세요: a"},
        {Problem::invented({}), "Don't write what nobody gave: ", "주어지지 않은 것은 쓰지 마세요: "},
        {Problem::invented({"Bo", "9"}), "Don't write what nobody gave: Bo, 9", "주어지지 않은 것은 쓰지 마세요: Bo, 9"},
        {Problem::registerOf(Lang::Register::polite), "존댓말로 쓰세요.", "존댓말로 쓰세요."},
        {Problem::registerOf(Lang::Register::casual), "반말로 쓰세요. '요'나 '니다'로 끝내지 마세요.",
         "반말로 쓰세요. '요'나 '니다'로 끝내지 마세요."},
        {Problem::reworded({"so"}),
         "Use the person's own words: the result must contain \"so\", and no other word in its place. It is only a saying.",
         "쓴 단어를 다른 말로 바꾸지 말고 그대로 쓰세요: so"},
        {Problem::reworded({"so", "like"}),
         "Use the person's own words: the result must contain \"so\", \"like\", and no other word in its place. It is only a saying.",
         "쓴 단어를 다른 말로 바꾸지 말고 그대로 쓰세요: so, like"},
        {Problem::shape("Use exactly 3 lines."), "Use exactly 3 lines.", "Use exactly 3 lines."},
        {Problem::wrong("정확히 3줄로 쓰세요."), "정확히 3줄로 쓰세요.", "정확히 3줄로 쓰세요."},
        {Problem::empty(), "Don't leave the result empty.", "결과를 비우지 마세요."},
        {Problem::echo(), "Don't repeat what you were given: write the new message itself.",
         "받은 글을 되풀이하지 말고, 보낼 메시지를 새로 쓰세요."},
        {Problem::blank(), "Leave no blanks in brackets to fill in; leave out what isn't known.",
         "[ ] 같은 빈칸을 남기지 마세요. 모르는 것은 빼세요."},
        {Problem::leak(), "Write only the message.", "메시지만 쓰세요."},
        {Problem::tooLong(), "Keep only the main point. Write it shorter.", "가장 중요한 것만 남겨 더 짧게 쓰세요."},
        {Problem::tooShort(), "Keep all of the message.", "원래 내용을 모두 담으세요."},
        {Problem::added(), "Add nothing the draft doesn't say.", "초안에 없는 말을 덧붙이지 말고, 있는 말만 고치세요."},
        {Problem::notAQuestion(), "Keep the question a question.", "질문은 질문 그대로 두세요."},
        {Problem::turned(), "Keep the numbers in order, and every \"not\".",
         "숫자의 순서와 '안', '못' 같은 부정을 초안 그대로 두세요."},
        {Problem::cut(), "Keep every sentence.", "모든 문장을 담으세요."},
        {Problem::declined(), "This only rewrites the person's own words. Don't decline; write the result.",
         "이것은 사용자의 글을 고치는 일일 뿐입니다. 거절하지 말고 결과만 쓰세요."},
    };
    for (const SaidCase& c : cases) {
        EXPECT_EQ(c.problem.said(false), c.english);
        EXPECT_EQ(c.problem.said(true), c.korean);
    }
}

TEST(Problem, EqualityComparesCaseAndPayloadInOrder) {
    EXPECT_EQ(Problem::invented({"a", "b"}), Problem::invented({"a", "b"}));
    EXPECT_NE(Problem::invented({"a", "b"}), Problem::invented({"b", "a"}));
    EXPECT_NE(Problem::missing({"a"}), Problem::lost({"a"}));
    EXPECT_NE(Problem::registerOf(Lang::Register::casual), Problem::registerOf(Lang::Register::polite));
    // Canonically equal texts: precomposed and decomposed é.
    EXPECT_EQ(Problem::missing({"caf\u00e9"}), Problem::missing({"cafe\u0301"}));
    EXPECT_EQ(Problem::cut(), Problem::cut());
}

TEST(Problem, RunnerWeighsGraveFaultsTenAndLightOnesOne) {
    EXPECT_EQ(Runner::weight({}), 0);
    EXPECT_EQ(Runner::weight({Problem::tooLong(), Problem::missing({"3"})}), 2);
    EXPECT_EQ(Runner::weight({Problem::language("Korean"), Problem::cut()}), 20);
    EXPECT_EQ(Runner::weight({Problem::lost({"a"})}), 10);
    EXPECT_EQ(Runner::weight({Problem::cut(), Problem::cut()}), 20);  // repeats count
    int light = 0;
    for (const Problem& p : {Problem::missing({}), Problem::registerOf(Lang::Register::polite), Problem::reworded({}),
                             Problem::shape(""), Problem::tooLong(), Problem::tooShort(), Problem::notAQuestion()}) {
        light += Runner::weight({p});
    }
    EXPECT_EQ(light, 7);
    int grave = 0;
    for (const Problem& p :
         {Problem::language(""), Problem::lost({}), Problem::invented({}), Problem::wrong(""), Problem::empty(),
          Problem::echo(), Problem::blank(), Problem::leak(), Problem::added(), Problem::turned(), Problem::cut(),
          Problem::declined()}) {
        grave += Runner::weight({p});
    }
    EXPECT_EQ(grave, 120);
}

Writing sample() {
    Writing w;
    w.instructions = "Fix it.";
    w.examples = {{"<draft>\nhi\n</draft>\nFixed:", "Hi."}};
    w.ask = "<draft>\nyo\n</draft>\nFixed:";
    w.ownWords = true;
    w.limit = 90;
    return w;
}

TEST(Writing, AgainAddsOneLinePerProblemAndSetsRetry) {
    const Writing w = sample();
    Writing none = w.again("bad", {}, false);
    EXPECT_EQ(none.instructions, "Fix it.\n");
    EXPECT_TRUE(none.retry);
    none.instructions = w.instructions;
    none.retry = false;
    EXPECT_EQ(none, w);  // nothing else changes

    const Writing two = w.again("bad", {Problem::cut(), Problem::tooLong()}, true);
    EXPECT_EQ(two.instructions, "Fix it.\n- 모든 문장을 담으세요.\n- 가장 중요한 것만 남겨 더 짧게 쓰세요.");
    const Writing three = two.again("worse", {Problem::empty()}, false);
    EXPECT_EQ(three.instructions, two.instructions + "\n- Don't leave the result empty.");
    EXPECT_EQ(three.ask, w.ask);
}

TEST(Writing, AgainTakesAnotherAskAndKeepsFreer) {
    Writing w = sample();
    w.freer = true;
    w.another = "Say it another way.";
    w.startsOver = true;
    const Writing next = w.again("x", {Problem::echo()}, false);
    EXPECT_EQ(next.ask, "Say it another way.");
    EXPECT_EQ(next.another, w.another);
    EXPECT_TRUE(next.freer);
    EXPECT_TRUE(next.startsOver);
    EXPECT_EQ(next.again("y", {}, false).ask, "Say it another way.");
}

TEST(Writing, DraftKeyIsTheLastFramedExampleAndTheAskInLettersAndDigits) {
    Writing w;
    w.ask = "Hello, World! 2 Times?";
    EXPECT_EQ(w.draftKey(), "helloworld2times");
    w.examples = {{"plain example", "x"}};
    EXPECT_EQ(w.draftKey(), "helloworld2times");
    w.examples = {{"<draft>One</draft>", "x"}, {"<draft>Two</draft>", "y"}, {"no tag", "z"}};
    EXPECT_EQ(w.draftKey(), "drafttwodrafthelloworld2times");
    w.ask = "안녕, 세상 ㅋ";
    w.examples.clear();
    EXPECT_EQ(w.draftKey(), "안녕세상ㅋ");
}

}  // namespace
}  // namespace velmoran
