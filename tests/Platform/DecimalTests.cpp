// Decimal numbers read the same on every machine; one beyond a double's range
// is too small or too large by where its first digit stands, not by the sign
// of its exponent.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/Decimal.hpp"

namespace velmoran::platform {
namespace {

TEST(ReadDecimal, WellFormedAndNot) {
    const std::vector<std::pair<std::string, std::optional<double>>> cases = {
        {"12.5", 12.5}, {"-0.5", -0.5}, {"+2", 2},     {".5", 0.5},         {"5.", 5},
        {"1e3", 1000},  {"1000e-1", 100}, {"2E+2", 200}, {"", std::nullopt}, {".", std::nullopt},
        {"1e", std::nullopt}, {"e5", std::nullopt}, {"1,5", std::nullopt}, {" 1", std::nullopt}, {"0x10", std::nullopt},
    };
    for (const auto& [text, value] : cases) EXPECT_EQ(readDecimal(text), value) << text;
}

TEST(ReadDecimal, BeyondTheRangeTooLargeDoesNotReadTooSmallIsZero) {
    const std::string zeros400(400, '0');
    const std::vector<std::pair<std::string, std::optional<double>>> cases = {
        {"1e309", std::nullopt},
        {"-1e309", std::nullopt},
        {"1" + std::string(309, '0') + "e-0", std::nullopt},  // 1e309 with a minus after its "e"
        {"1" + zeros400 + "e-5", std::nullopt},               // 1e395
        {"0.1e310", std::nullopt},
        {"1e99999999999999999999", std::nullopt},
        {"1e-400", 0},
        {"0." + zeros400 + "1", 0},      // 1e-401 with no "e" at all
        {"0." + zeros400 + "1e+5", 0},   // 1e-396 with a plus after its "e"
        {"10e-330", 0},
        {"1e-99999999999999999999", 0},
        // Near the edges, still held.
        {"0." + zeros400 + "1e500", 1e99},
        {"0.01e310", 1e308},
        {"4.9e-324", 4.9e-324},
    };
    for (const auto& [text, value] : cases) EXPECT_EQ(readDecimal(text), value) << text.substr(0, 20) << "… (" << text.size() << ")";
    const auto negativeTiny = readDecimal("-0." + zeros400 + "1");
    ASSERT_TRUE(negativeTiny);
    EXPECT_EQ(*negativeTiny, 0);
    EXPECT_TRUE(std::signbit(*negativeTiny));
}

}  // namespace
}  // namespace velmoran::platform
