// The English letter trigram model.
#include <gtest/gtest.h>

#include <string>

#include "VelmoranKit/Apps/Secret.hpp"
#include "VelmoranKit/Keyboard/EnglishLetterModel.hpp"

namespace velmoran {
namespace {

namespace M = EnglishLetterModel;

TEST(EnglishLetterModel, IndexTakesOnlySingleLowerCaseAsciiLetters) {
    EXPECT_EQ(M::index("a"), 0);
    EXPECT_EQ(M::index("z"), 25);
    for (const char* other : {"A", "", "ab", "1", "'", "é", "a\u0301"}) EXPECT_FALSE(M::index(other)) << other;
}

TEST(EnglishLetterModel, ProbabilityReadsTheTableInItsIndexOrder) {
    // A table whose byte at each index is known, decoded as the shipped one is.
    std::string bytes(M::tableSize, '\0');
    const auto at = [](int b, int a, int c) { return static_cast<std::size_t>((b * 27 + a) * 26 + c); };
    bytes[at(26, 'q' - 'a', 'u' - 'a')] = 0;
    bytes[at('t' - 'a', 'h' - 'a', 'e' - 'a')] = 15;
    bytes[at(26, 26, 't' - 'a')] = 60;
    const auto table = M::decode(Base64URL::standard(bytes));
    EXPECT_EQ(table[at('t' - 'a', 'h' - 'a', 'e' - 'a')], 15);
    EXPECT_EQ(table[at(26, 26, 't' - 'a')], 60);

    // The shipped table has no data yet: zeros, so every letter weighs 1.
    EXPECT_DOUBLE_EQ(M::probability("u", "q", std::nullopt), 1.0);
    EXPECT_EQ(M::probability("E", "h", "t"), 0.0) << "capitals are no candidates";
    EXPECT_EQ(M::probability("1", std::nullopt, std::nullopt), 0.0);
    EXPECT_EQ(M::probability("e", std::nullopt, "t"), M::probability("e", std::nullopt, "x"))
        << "without a, b is ignored";
    EXPECT_EQ(M::probability("e", "'", "7"), M::probability("e", std::nullopt, std::nullopt))
        << "marks and digits count as no letter";
}

TEST(EnglishLetterModel, TextsThatAreNotTheTableDecodeToZeros) {
    for (const std::string& text : {std::string("not base64 at all!"), Base64URL::standard("short"),
                                    Base64URL::standard(std::string(M::tableSize + 1, 'x')), std::string()}) {
        const auto table = M::decode(text);
        for (auto v : table) ASSERT_EQ(v, 0);
    }
}

}  // namespace
}  // namespace velmoran
