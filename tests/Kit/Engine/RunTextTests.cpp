#include <gtest/gtest.h>

#include <string>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Engine/RunText.hpp"

using velmoran::RunText::prepare;
using velmoran::platform::characterCount;

namespace {

std::string repeat(const std::string& piece, std::size_t times) {
    std::string out;
    out.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i) out += piece;
    return out;
}

struct PrepareCase {
    const char* name;
    std::string input;
    std::string expected;
};

class RunTextPrepare : public ::testing::TestWithParam<PrepareCase> {};

TEST_P(RunTextPrepare, cutsAsTheRuleSays) { EXPECT_EQ(prepare(GetParam().input), GetParam().expected); }

const std::string a4000 = repeat("a", 4000);
const std::string acute = "e\u0301";  // one character of two scalars

INSTANTIATE_TEST_SUITE_P(
    Cases, RunTextPrepare,
    ::testing::Values(
        PrepareCase{"empty", "", ""},
        PrepareCase{"blank", " \t\r\n\u2028\u00a0\u0085 ", ""},
        PrepareCase{"trimsBothEnds", "\n\t  hello there \u3000\r\n", "hello there"},
        PrepareCase{"exactly4000", "  " + a4000 + "\n", a4000},
        // 4001: the first character goes, then up to and including the first space.
        PrepareCase{"oneOver", "x" + repeat("a", 10) + " " + repeat("b", 3989), repeat("b", 3989)},
        PrepareCase{"lineFeedIsABreak", "x" + repeat("a", 10) + "\n" + repeat("b", 3989), repeat("b", 3989)},
        // The tail starts with a space: only that space goes.
        PrepareCase{"tailStartsWithSpace", "x" + std::string("   ") + repeat("b", 3997),
                    "  " + repeat("b", 3997)},
        PrepareCase{"noBreakKeepsWholeTail", repeat("a", 5000), a4000},
        // Tab and carriage return (also a CR LF pair) are no breaks.
        PrepareCase{"tabIsNoBreak", "x" + repeat("a", 10) + "\t" + repeat("b", 3989),
                    repeat("a", 10) + "\t" + repeat("b", 3989)},
        PrepareCase{"crlfIsNoBreak", "x" + repeat("a", 10) + "\r\n" + repeat("b", 3989),
                    repeat("a", 10) + "\r\n" + repeat("b", 3989)},
        // A space carrying a combining mark is one character and no space.
        PrepareCase{"spaceWithMarkIsNoBreak", "x" + repeat("a", 10) + " \u0301" + repeat("b", 3989),
                    repeat("a", 10) + " \u0301" + repeat("b", 3989)},
        // Hangul syllables and emoji count one each.
        PrepareCase{"koreanNotCut", repeat("가", 4000), repeat("가", 4000)},
        PrepareCase{"familyEmojiCountsOne", repeat("\U0001F468\u200D\U0001F469\u200D\U0001F467", 4000),
                    repeat("\U0001F468\u200D\U0001F469\u200D\U0001F467", 4000)},
        // The cut falls between characters, never between a letter and its mark.
        PrepareCase{"cutInsideCluster", repeat(acute, 4001), repeat(acute, 4000)},
        PrepareCase{"cutInsideClusterWithBreak", acute + acute + " " + repeat(acute, 3999),
                    repeat(acute, 3999)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RunText, neverSplitsAClusterAndStaysWithinTheLimit) {
    // Lone combining marks and megabytes of them: no crash, a bounded result.
    const std::string marks = repeat("\u0301", 1 << 20);
    const std::string out = prepare("a " + marks);
    EXPECT_LE(characterCount(out), velmoran::RunText::maxCharacters);
    EXPECT_TRUE(velmoran::platform::isValidUtf8(out));
}

TEST(RunText, invalidBytesDoNotCrash) {
    const std::string bytes = "\xff\xfe hello \xc3";
    EXPECT_NO_THROW(prepare(bytes));
    EXPECT_NO_THROW(prepare(repeat("\xe0\x80 ", 300000)));
}

}  // namespace
