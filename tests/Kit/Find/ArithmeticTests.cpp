// Plain sums: the grammar, percentages, the limits, and input that is no sum.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "VelmoranKit/Find/Arithmetic.hpp"

namespace {

using velmoran::Arithmetic;

// Builds a fresh Arithmetic for each text; value() gives nullopt for anything that is not an
// accepted sum.
std::optional<double> value(const std::string& text) { return Arithmetic(text).value(); }

// The table pins these rules. ^ groups to the right: 2^3^2 is 2^9 = 512. Minus applies before ^:
// -2^2 is 4. A percent after + or - takes that share of the left side (1,200+15% is 1380, 200-10%
// is 180); alone, 5% is 0.05. Commas and spaces group digits, and results must stay below 1e15
// (10^14 passes, 10^15 does not).
TEST(Arithmetic, sums) {
    const struct {
        std::string text;
        std::optional<double> value;
    } cases[] = {
        {"12*3", 36}, {"3x4", 12}, {"3×4", 12}, {"7÷2", 3.5}, {"1,200+15%", 1380}, {"1 000", 1000},
        {"2^3^2", 512}, {"-2^2", 4}, {"2^-1", 0.5}, {"2^65", std::nullopt}, {"10^14", 1e14},
        {"10^15", std::nullopt}, {"(3+4)*2", 14}, {"(50)%", 0.5}, {"5%", 0.05}, {"-(-3)", 3}, {"+5", 5},
        {"1/0", std::nullopt}, {"0/0", std::nullopt}, {"0/5", 0}, {"200+2*10%", 240}, {"200+10%*2", 200.2},
        {"200-10%", 180}, {"200*10%", 20}, {"2(3)", std::nullopt}, {"1e3", std::nullopt}, {"3X4", std::nullopt},
        {"(1+2", std::nullopt}, {"1+2)", std::nullopt}, {"", std::nullopt}, {"(-8)^0.5", std::nullopt},
        {".5+1", 1.5}, {"1.2.3", std::nullopt}, {"1+", std::nullopt}, {"-", std::nullopt}, {"2^64", std::nullopt},
        {"1^1^1^70", std::nullopt}, {"٣+٤", std::nullopt}, {"３+４", std::nullopt}, {"1²", std::nullopt},
        {"999999999999999", 999999999999999}, {"1000000000000000", std::nullopt},
        {std::string(70, '9'), std::nullopt}, {"--5", 5}, {"-+-5", 5}, {"5%%", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(value(c.text), c.value) << c.text;

    // Evaluating twice gives the same value.
    const Arithmetic sum("(1+2)*3");
    EXPECT_EQ(sum.value(), 9);
    EXPECT_EQ(sum.value(), 9);
}

// Eleven nested pairs evaluate; a twelfth pair gives nullopt.
TEST(Arithmetic, limits) {
    std::string eleven = "1";
    for (int i = 0; i < 11; ++i) eleven = "(" + eleven + ")";
    EXPECT_EQ(value(eleven), 1);
    EXPECT_EQ(value("(" + eleven + ")"), std::nullopt);

    // A chain of signs is bounded like the parentheses, and never reaches deep.
    EXPECT_EQ(value(std::string(Arithmetic::longestSignChain, '-') + "5"), 5);
    EXPECT_EQ(value(std::string(Arithmetic::longestSignChain + 1, '-') + "5"), std::nullopt);
    EXPECT_EQ(value(std::string(100000, '-')), std::nullopt);
    EXPECT_EQ(value(std::string(100000, '-') + "1"), std::nullopt);

    // Long expressions end in one pass.
    std::string ones = "1";
    for (int i = 0; i < 5000; ++i) ones += "+1";
    EXPECT_EQ(value(ones), 5001);
    std::string powers = "1";
    for (int i = 0; i < 5000; ++i) powers += "^1";
    EXPECT_EQ(value(powers), 1);
    // Ten thousand open parentheses, digits or letters are refused outright. Ten thousand digits
    // are also far past the 1e15 limit.
    EXPECT_EQ(value(std::string(10000, '(')), std::nullopt);
    EXPECT_EQ(value(std::string(10000, '7')), std::nullopt);
    EXPECT_EQ(value(std::string(10000, 'x')), std::nullopt);
}

}  // namespace
