/*
 * Tests Reckon::sum, which recognises a request for arithmetic, works it out and returns the
 * expression with = or ≈ and the result. It returns nullopt when the text is not clearly a sum or
 * cannot be worked out. The cases cover phrasing, precedence, percentages, text that only looks
 * like a sum, and limits on length, depth and size.
 */
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "VelmoranKit/Text/Reckon.hpp"

namespace velmoran {
namespace {

using Answers = std::vector<std::pair<std::string, std::optional<std::string>>>;

void expectSums(const Answers& cases) {
    for (const auto& [request, expected] : cases) EXPECT_EQ(Reckon::sum(request), expected) << request;
}

TEST(ReckonSum, WorksOutAskedSums) {
    // Bare 3+4 is refused below, yet it is accepted with a trailing = or a question word, and
    // 12+34 is accepted as is. Results get thousands separators, and an inexact quotient shows two
    // places after ≈: 10/3 gives 3.33.
    expectSums({
        {"3 + 4", "3 + 4 = 7"},
        {"3+4=", "3+4 = 7"},
        {"3+4는 얼마야", "3+4 = 7"},
        {"12+34", "12+34 = 46"},
        {"1,200 × 3", "1,200 × 3 = 3,600"},
        {"(15+5)/4", "(15+5)/4 = 5"},
        {"10 / 3 =", "10 / 3 ≈ 3.33"},
        {"100/4", "100/4 = 25"},
        {"50000 - 3000", "50000 - 3000 = 47,000"},
        {"200 - 10%", "200 - 10% = 180"},
        {"2 x 4", "2 x 4 = 8"},
        {"what's 12*7", "12*7 = 84"},
        {"계산해줘: 10/4", "10/4 = 2.5"},
        {"7 ÷ 2 =", "7 ÷ 2 = 3.5"},
        {"1,000 - 2,500 =", "1,000 - 2,500 = -1,500"},
    });
}

// Exact values of the grammar: precedence, unary signs and percentages.
TEST(ReckonSum, GrammarGivesExactValues) {
    // A percent after + or - is taken of the left side: 200 + 10% is 220, and 100 + 50 + 10% is
    // 165. A bracketed or multiplied percent is plain hundredths instead, so (10)% adds 0.1 and
    // 10% * 2 adds 0.2.
    expectSums({
        {"200 + 10%=", "200 + 10% = 220"},
        {"100 + 50 + 10%=", "100 + 50 + 10% = 165"},
        {"200 + (10)%=", "200 + (10)% = 200.1"},
        {"200 + 10% * 2=", "200 + 10% * 2 = 200.2"},
        {"-5% + 0=", "-5% + 0 = -0.05"},
        {"2*50%", "2*50% = 1"},
        {"2+3*4=", "2+3*4 = 14"},
        {"(2+3)*4", "(2+3)*4 = 20"},
        {"-(2+3)*-4=", "-(2+3)*-4 = 20"},
        {"8/2/2=", "8/2/2 = 2"},
        {"10-2-3=", "10-2-3 = 5"},
        {"0.1+0.2=", "0.1+0.2 = 0.3"},
    });
}

TEST(ReckonSum, LeavesWhatOnlyLooksLikeASum) {
    // Refused are phone-number shapes, bare fractions like 3/4 or 120/80, x without spaces,
    // uppercase X, ^, implicit multiplication, unclosed brackets, a short digit group and a second
    // decimal point.
    expectSums({
        {"3+4", std::nullopt},
        {"3/4", std::nullopt},
        {"120/80", std::nullopt},
        {"10 - 20", std::nullopt},
        {"2x4", std::nullopt},
        {"010-1234-5678", std::nullopt},
        {"010-1234-5678 얼마야", std::nullopt},
        {"3 4 + 5", std::nullopt},
        {"2^3", std::nullopt},
        {"3 X 4", std::nullopt},
        {"2(3+4)", std::nullopt},
        {"(2+3", std::nullopt},
        {"1,000 + 2,50", std::nullopt},
        {"1.2.3 + 4", std::nullopt},
    });
}

TEST(ReckonSum, BadInputGivesNothing) {
    // Division by zero, including 0/0, and results too large to handle give nullopt, never an
    // infinite or rounded value.
    expectSums({
        {"100/0", std::nullopt},
        {"(5-5)/(5-5)=", std::nullopt},
        {"9999999999999999+1", std::nullopt},
        {"99999999*99999999=", std::nullopt},
    });
    // Sixty characters are read, sixty-one are not.
    const std::string sixty = "1+" + std::string(56, '0') + "+1";
    // 56 zeros between 1+ and +1 make 60 characters. The trailing = is not counted, since 61
    // characters with = are still read, while the extra leading 1 makes the expression itself 61.
    ASSERT_EQ(sixty.size(), 60u);
    EXPECT_EQ(Reckon::sum(sixty + "="), sixty + " = 2");
    EXPECT_EQ(Reckon::sum("1" + sixty + "="), std::nullopt);
    // Deep brackets, deep signs and a megabyte of text are refused, never a crash.
    EXPECT_EQ(Reckon::sum(std::string(5000, '(') + "1" + std::string(5000, ')') + "="), std::nullopt);
    EXPECT_EQ(Reckon::sum(std::string(5000, '-') + "1*1="), std::nullopt);
    EXPECT_EQ(Reckon::sum(std::string(1 << 20, '1') + "+1="), std::nullopt);
    // 25 nested brackets are still within the allowed depth.
    EXPECT_EQ(Reckon::sum("(((((((((((((((((((((((((1)))))))))))))))))))))))))*2="),
              "(((((((((((((((((((((((((1)))))))))))))))))))))))))*2 = 2");
}

}  // namespace
}  // namespace velmoran
