// The English letter trigram model.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "VelmoranKit/Apps/Secret.hpp"
#include "VelmoranKit/Keyboard/EnglishLetterModel.hpp"

namespace velmoran {
namespace {

namespace M = EnglishLetterModel;

// index maps a to 0 through z to 25 and gives nothing for anything else: capitals, empty text, two
// letters, digits, marks, and accented letters whether precomposed or built with a combining mark.
TEST(EnglishLetterModel, IndexTakesOnlySingleLowerCaseAsciiLetters) {
    EXPECT_EQ(M::index("a"), 0);
    EXPECT_EQ(M::index("z"), 25);
    for (const char* other : {"A", "", "ab", "1", "'", "é", "a\u0301"}) EXPECT_FALSE(M::index(other)) << other;
}

TEST(EnglishLetterModel, ProbabilityReadsTheTableInItsIndexOrder) {
    // A table whose byte at each index is known, decoded as the shipped one is.
    std::string bytes(M::tableSize, '\0');
    // b and a each take 27 values, 0–25 for letters and 26 for no letter, and c takes 26, so "the"
    // sits at (19*27+7)*26+4 = 13524.
    const auto at = [](int b, int a, int c) { return static_cast<std::size_t>((b * 27 + a) * 26 + c); };
    bytes[at(26, 'q' - 'a', 'u' - 'a')] = 0;
    bytes[at('t' - 'a', 'h' - 'a', 'e' - 'a')] = 15;
    bytes[at(26, 26, 't' - 'a')] = 60;
    // The bytes go out as standard Base64 and come back through decode with both set bytes at
    // their indices.
    const auto table = M::decode(Base64URL::standard(bytes));
    EXPECT_EQ(table[at('t' - 'a', 'h' - 'a', 'e' - 'a')], 15);
    EXPECT_EQ(table[at(26, 26, 't' - 'a')], 60);

    // The first argument is the letter asked about, the second the letter just before it (a) and
    // the third the one before that (b); a candidate that is not a lowercase letter scores 0.
    EXPECT_EQ(M::probability("E", "h", "t"), 0.0) << "capitals are no candidates";
    EXPECT_EQ(M::probability("1", std::nullopt, std::nullopt), 0.0);
    EXPECT_EQ(M::probability("e", std::nullopt, "t"), M::probability("e", std::nullopt, "x"))
        << "without a, b is ignored";
    EXPECT_EQ(M::probability("e", "'", "7"), M::probability("e", std::nullopt, std::nullopt))
        << "marks and digits count as no letter";
}

TEST(EnglishLetterModel, ShippedTableHoldsItsTellingValuesAndRowsSumToOne) {
    // 25272 characters is the Base64 length of 27*27*26 = 18954 bytes: 6318 groups of three bytes,
    // four characters each.
    EXPECT_EQ(M::packed().size(), 25272u);
    // Byte 0 decodes to e^0 = 1, so u takes the whole row after q.
    EXPECT_DOUBLE_EQ(M::probability("u", "q", std::nullopt), 1.0);
    EXPECT_DOUBLE_EQ(M::probability("u", "q", "'"), 1.0) << "a mark before q is no letter";
    // With no letters before, each of these bytes decodes to e^(-byte/32); 60 gives about 0.153.
    const std::vector<std::pair<std::string, int>> start{{"t", 60}, {"a", 75}, {"b", 83}, {"s", 84}, {"o", 88}};
    for (const auto& [letter, byte] : start)
        EXPECT_DOUBLE_EQ(M::probability(letter, std::nullopt, std::nullopt), std::exp(-byte / 32.0)) << letter;
    for (char c = 'a'; c <= 'z'; ++c) {
        const std::string letter(1, c);
        if (letter == "t" || letter == "a" || letter == "b" || letter == "s" || letter == "o") continue;
        // Every other letter must score below o's e^(-88/32) in the no-letter context.
        EXPECT_LT(M::probability(letter, std::nullopt, std::nullopt), std::exp(-88 / 32.0)) << letter;
    }
    EXPECT_DOUBLE_EQ(M::probability("e", "h", "t"), std::exp(-15 / 32.0));
    for (char c = 'a'; c <= 'z'; ++c) {
        if (c != 'e') {
            EXPECT_LT(M::probability(std::string(1, c), "h", "t"), std::exp(-15 / 32.0)) << c;
        }
    }

    // Every context's 26 probabilities sum to 1 within the coding's rounding
    // (a factor e^(1/64) an entry; an entry clamped at 255 may only grow).
    const auto table = M::table();
    // The context number is b*27+a, giving 729 rows of 26 entries each.
    for (std::size_t context = 0; context < 27 * 27; ++context) {
        double sum = 0;
        int clamped = 0;
        for (std::size_t c = 0; c < 26; ++c) {
            sum += std::exp(-table[context * 26 + c] / 32.0);
            clamped += table[context * 26 + c] == 255;
        }
        EXPECT_GE(sum, std::exp(-1 / 64.0)) << context;
        EXPECT_LE(sum, std::exp(1 / 64.0) + clamped * std::exp(-255 / 32.0)) << context;
    }
}

// Text that is not Base64, decodes to too few or too many bytes, or is empty gives a table of all
// zeros rather than a partial one.
TEST(EnglishLetterModel, TextsThatAreNotTheTableDecodeToZeros) {
    for (const std::string& text : {std::string("not base64 at all!"), Base64URL::standard("short"),
                                    Base64URL::standard(std::string(M::tableSize + 1, 'x')), std::string()}) {
        const auto table = M::decode(text);
        for (auto v : table) ASSERT_EQ(v, 0);
    }
}

}  // namespace
}  // namespace velmoran
