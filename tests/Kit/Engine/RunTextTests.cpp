#include <gtest/gtest.h>

#include <string>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Engine/RunText.hpp"

using velmoran::RunText::prepare;
using velmoran::platform::characterCount;

namespace {

std::string repeatText(const std::string& piece, std::size_t times) {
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

const std::string a4000 = repeatText("a", 4000);
const std::string acute = "e\u0301";  // one character of two scalars

INSTANTIATE_TEST_SUITE_P(
    Cases, RunTextPrepare,
    ::testing::Values(
        PrepareCase{"empty", "", ""},
        PrepareCase{"blank", " \t\r\n\u2028\u00a0\u0085 ", ""},
        PrepareCase{"trimsBothEnds", "\n\t  hello there \u3000\r\n", "hello there"},
        PrepareCase{"exactly4000", "  " + a4000 + "\n", a4000},
        // 4001: the first character goes, then up to and including the first space.
        PrepareCase{"oneOver", "x" + repeatText("a", 10) + " " + repeatText("b", 3989), repeatText("b", 3989)},
        PrepareCase{"lineFeedIsABreak", "x" + repeatText("a", 10) + "\n" + repeatText("b", 3989), repeatText("b", 3989)},
        // The tail starts with a space: only that space goes.
        PrepareCase{"tailStartsWithSpace", "x" + std::string("   ") + repeatText("b", 3997),
                    "  " + repeatText("b", 3997)},
        PrepareCase{"noBreakKeepsWholeTail", repeatText("a", 5000), a4000},
        // Tab and carriage return (also a CR LF pair) are no breaks.
        PrepareCase{"tabIsNoBreak", "x" + repeatText("a", 10) + "\t" + repeatText("b", 3989),
                    repeatText("a", 10) + "\t" + repeatText("b", 3989)},
        PrepareCase{"crlfIsNoBreak", "x" + repeatText("a", 10) + "\r\n" + repeatText("b", 3989),
                    repeatText("a", 10) + "\r\n" + repeatText("b", 3989)},
        // A space carrying a combining mark is one character and no space.
        PrepareCase{"spaceWithMarkIsNoBreak", "x" + repeatText("a", 10) + " \u0301" + repeatText("b", 3989),
                    repeatText("a", 10) + " \u0301" + repeatText("b", 3989)},
        // Hangul syllables and emoji count one each.
        PrepareCase{"koreanNotCut", repeatText("가", 4000), repeatText("가", 4000)},
        PrepareCase{"familyEmojiCountsOne", repeatText("\U0001F468\u200D\U0001F469\u200D\U0001F467", 4000),
                    repeatText("\U0001F468\u200D\U0001F469\u200D\U0001F467", 4000)},
        // The cut falls between characters, never between a letter and its mark.
        PrepareCase{"cutInsideCluster", repeatText(acute, 4001), repeatText(acute, 4000)},
        PrepareCase{"cutInsideClusterWithBreak", acute + acute + " " + repeatText(acute, 3999),
                    repeatText(acute, 3999)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RunText, neverSplitsAClusterAndStaysWithinTheLimit) {
    // Lone combining marks and megabytes of them: no crash, a bounded result.
    const std::string marks = repeatText("\u0301", 1 << 20);
    const std::string out = prepare("a " + marks);
    EXPECT_LE(characterCount(out), velmoran::RunText::maxCharacters);
    EXPECT_TRUE(velmoran::platform::isValidUtf8(out));
}

TEST(RunText, invalidBytesDoNotCrash) {
    const std::string bytes = "\xff\xfe hello \xc3";
    EXPECT_NE(prepare(bytes).find("hello"), std::string::npos);
    // A long run of broken sequences is still cut to one run's worth, at a word.
    const std::string cut = prepare(repeatText("\xe0\x80 ", 300000));
    EXPECT_FALSE(cut.empty());
    EXPECT_LE(characterCount(cut), velmoran::RunText::maxCharacters);
    EXPECT_NE(cut.front(), ' ');
}

}  // namespace
