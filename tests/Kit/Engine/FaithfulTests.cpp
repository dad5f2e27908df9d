#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Engine/Faithful.hpp"
#include "tests/support/CaseNames.hpp"

namespace {

using velmoran::Faithful::distance;

std::vector<std::string_view> chars(std::string_view text) { return velmoran::platform::characters(text); }

struct DistanceCase {
    const char* a;
    const char* b;
    std::size_t expected;
};

class FaithfulDistance : public ::testing::TestWithParam<DistanceCase> {};

TEST_P(FaithfulDistance, CountsCharacterEdits) {
    const auto& c = GetParam();
    EXPECT_EQ(distance(chars(c.a), chars(c.b)), c.expected) << c.a << " / " << c.b;
    EXPECT_EQ(distance(chars(c.b), chars(c.a)), c.expected) << "symmetric";
}

std::string distanceLabel(const DistanceCase& c) {
    return std::string(c.a) + " to " + c.b;
}

INSTANTIATE_TEST_SUITE_P(Cases, FaithfulDistance,
                         ::testing::Values(DistanceCase{"", "", 0}, DistanceCase{"", "abc", 3},
                                           DistanceCase{"kitten", "sitting", 3}, DistanceCase{"abc", "abc", 0},
                                           // no transposition: a swap costs two
                                           DistanceCase{"ab", "ba", 2},
                                           // the shared beginning and end are set aside
                                           DistanceCase{"hello world", "hello, world", 1},
                                           DistanceCase{"aaaa", "aa", 2},
                                           // characters, not bytes: a Hangul syllable and an emoji with tone
                                           DistanceCase{"안녕하세요", "안녕하새요", 1},
                                           DistanceCase{"ok 👍🏽", "ok 👍", 1}),
    ::velmoran::testing::caseNamesBy(&distanceLabel));

TEST(FaithfulDistanceTest, WorksOnScalarsAndLargeInputsInLinearMemory) {
    EXPECT_EQ(distance(std::vector<char32_t>{U'a', U'b'}, std::vector<char32_t>{U'a', U'c', U'b'}), 1u);
    // A long shared text with one edit in the middle costs nothing beyond the trim.
    std::vector<int> a(2'000'000, 7);
    std::vector<int> b = a;
    b[1'000'000] = 8;
    EXPECT_EQ(distance(a, b), 1u);
    // Fully different sequences of very different lengths: one row of the shorter.
    std::vector<int> longOne(200'000, 1);
    std::vector<int> shortOne(3, 2);
    EXPECT_EQ(distance(longOne, shortOne), 200'000u);
    EXPECT_EQ(distance(shortOne, longOne), 200'000u);
}

}  // namespace
