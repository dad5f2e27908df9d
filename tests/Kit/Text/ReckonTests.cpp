#include "VelmoranKit/Text/Reckon.hpp"

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/Kit/Text/DateReaderSupport.hpp"

namespace velmoran {
namespace {

using Answers = std::vector<std::pair<std::string, std::optional<std::string>>>;

const platform::Calendar reckonSeoul{"gregorian", "Asia/Seoul", "en_US_POSIX"};
const platform::Date reckonNow = testing_dates::at("Asia/Seoul", "2026-01-05 09:30");

std::optional<std::string> ask(const std::string& text) { return Reckon::answer(text, reckonNow, reckonSeoul); }

void expectAnswers(const Answers& cases) {
    for (const auto& [request, expected] : cases) EXPECT_EQ(ask(request), expected) << request;
}

TEST(ReckonNumber, ReadsPlainAndKoreanNumbers) {
    const std::vector<std::pair<std::string, std::optional<double>>> cases = {
        {"1,000", 1000},        {"1,0000", std::nullopt}, {"12345,678", std::nullopt}, {",5", std::nullopt},
        {"1.234", std::nullopt}, {"1.5.2", std::nullopt},  {"0.125", 0.125},           {"1.2345", 1.2345},
        {"", 0},                {"   ", 0},               {"3만5", 35000},            {"3만500", 30500},
        {"3만 500", 30500},     {"3만50", std::nullopt},  {"1억5천", 150000000},      {"1억5천만", 150000000},
        {"1억 5000", std::nullopt}, {"5천3백", std::nullopt}, {"3천2만", std::nullopt}, {"만", std::nullopt},
        {"2.5만", 25000},       {"1,000만", 10000000},    {"3천500", 3500},           {"-12.5", -12.5},
        {"1e3", 1000},          {"3억 5천만", 350000000}, {"２만", std::nullopt},     {"12abc", std::nullopt},
        // Too large to hold is no number; too small to hold is nothing at all.
        {std::string(400, '9'), std::nullopt}, {"1e400", std::nullopt}, {"1e-400", 0},
        {std::string(400, '9') + "억", std::nullopt},
        // Which of the two is told by where the first digit stands, not by the exponent's sign.
        {"1" + std::string(309, '0') + "e-0", std::nullopt}, {"0." + std::string(400, '0') + "1", 0},
    };
    for (const auto& [text, value] : cases) EXPECT_EQ(Reckon::number(text), value) << text;
}

TEST(ReckonShow, GroupsAndRoundsHalfToEven) {
    const std::vector<std::tuple<double, int, std::string>> cases = {
        {1234.5678, 2, "1,234.57"}, {0.012345, 2, "0.0123"}, {0.125, 2, "0.12"}, {2.5, 0, "2"},
        {3333.33, 0, "3,333"},      {0, 2, "0"},             {-0.05, 2, "-0.05"}, {1000000, 0, "1,000,000"},
        {1.5, 0, "2"},              {-1234.5, 1, "-1,234.5"}, {-0.4, 0, "0"},     {12, -3, "12"},
    };
    for (const auto& [value, places, shown] : cases) EXPECT_EQ(Reckon::show(value, places), shown) << value;
    EXPECT_FALSE(Reckon::show(std::numeric_limits<double>::infinity(), 2).empty());
    EXPECT_FALSE(Reckon::show(std::nan(""), 2).empty());
}

TEST(ReckonMark, EqualsOnlyWhenTheDigitsGiveTheValue) {
    EXPECT_EQ(Reckon::detail::mark(7500, "7,500"), "= ");
    EXPECT_EQ(Reckon::detail::mark(10000.0 / 3, "3,333"), "≈ ");
    EXPECT_EQ(Reckon::detail::mark(0.012345, "0.0123"), "≈ ");
    EXPECT_EQ(Reckon::detail::mark(0.0125, "0.0125"), "= ");
}

TEST(ReckonGate, RefusesBlankLongAndMultiLineRequests) {
    expectAnswers({
        {"", std::nullopt},
        {"   \n ", std::nullopt},
        {"15% of 80\n15% of 80", std::nullopt},
        {"15% of 80" + std::string(72, ' ') + "x", std::nullopt},
        {"  15% of 80 \n\n", "15% of 80 = 12"},
        {"15% of 80" + std::string(71, ' '), "15% of 80 = 12"},
        {std::string(1 << 20, '1') + " + 1", std::nullopt},
    });
}

TEST(ReckonSplit, SharesABill) {
    expectAnswers({
        {"30000원을 4명이서 나누면", "30,000원 ÷ 4명 = 7,500원"},
        {"10000원 3명이서", "10,000원 ÷ 3명 ≈ 3,333원"},
        {"회비 5000원씩 4명이면", "5,000원 × 4명 = 20,000원"},
        {"split $100 by three", "100 ÷ 3 ≈ 33.33"},
        {"120 split 4 ways", "120 ÷ 4 = 30"},
        {"split 100 by 1", std::nullopt},
        {"3만원 3명 얼마야", "30,000원 ÷ 3명 = 10,000원"},
        {"3만원 4빵", "30,000원 ÷ 4명 = 7,500원"},
        {"10달러 3명이서", "10달러 ÷ 3명 ≈ 3.33달러"},
        {"5000원씩 1명", "5,000원 × 1명 = 5,000원"},
    });
    EXPECT_EQ(Reckon::split("3만원 3명", false), std::nullopt);
    EXPECT_EQ(Reckon::split("3만원 3명이서", true), Reckon::split("3만원 3명이서", false));
}

TEST(ReckonPercent, FiveForms) {
    expectAnswers({
        {"15% of 80", "15% of 80 = 12"},
        {"10 percent of 200", "10% of 200 = 20"},
        {"18% tip on 45.50", "18% of 45.5 = 8.19"},
        {"20% off 50", "50 − 20% = 40"},
        {"5만원의 10%", "50,000원의 10% = 5,000원"},
        {"3만원에서 20% 할인하면", "30,000원 − 20% = 24,000원"},
        {"what's 12.5% of 1,000?", "12.5% of 1,000 = 125"},
        {"1.2.3% of 5", std::nullopt},
    });
}

TEST(ReckonPercent, NoAmountBeyondWhatADoubleShows) {
    // A result that cannot be shown digit for digit, or at all, is no answer.
    EXPECT_EQ(Reckon::percent("99999999999% of 99999999999"), std::nullopt);
    EXPECT_EQ(Reckon::percent(std::string(60, '9') + "% of 2"), std::nullopt);
    EXPECT_EQ(Reckon::split(std::string(70, '9') + "원 3명이서", false), std::nullopt);
    EXPECT_EQ(Reckon::percent("0.0000000000000000000001% of 1"), "0.0000000000000000000001% of 1 = 0.000000000000000000000001");
}

}  // namespace
}  // namespace velmoran
