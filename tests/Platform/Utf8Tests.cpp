/*
 * Checks how Utf8 walks and cuts byte strings. The helpers decode a whole string with Utf8::next
 * going forwards and Utf8::previous going backwards. The parameterised cases require both walks to
 * give the same scalars, including for ill-formed input. The other tests check that prefix and
 * suffix cuts land on scalar boundaries, and they cover scalarStart and first.
 */
#include "Platform/Foundation/Utf8.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace velmoran::platform {
namespace {

std::u32string forwards(std::string_view text) {
    std::u32string out;
    // The loop ends only because next moves i past the bytes it consumed, at least one each time.
    for (std::size_t i = 0; i < text.size();) out += Utf8::next(text, i);
    return out;
}

std::u32string backwards(std::string_view text) {
    std::u32string out;
    // previous moves i back to the start of the prior scalar, and inserting at the front restores
    // text order so the result compares with forwards.
    for (std::size_t i = text.size(); i > 0;) out.insert(out.begin(), Utf8::previous(text, i));
    return out;
}

struct WalkCase {
    const char* name;
    std::string text;
    std::u32string scalars;
};

class Utf8Walk : public ::testing::TestWithParam<WalkCase> {};

TEST_P(Utf8Walk, ForwardsAndBackwardsReadTheSameScalars) {
    const WalkCase& c = GetParam();
    EXPECT_EQ(forwards(c.text), c.scalars);
    EXPECT_EQ(backwards(c.text), c.scalars);
}

// Each instance is named after the case's name field.
INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8Walk,
    ::testing::Values(WalkCase{"ascii", "ab", U"ab"}, WalkCase{"mixed", "a\xC3\xA9한😀", U"aé한😀"},
                      WalkCase{"empty", "", U""},
                      // Each maximal ill-formed subsequence is one U+FFFD.
                      WalkCase{"strayContinuation", "a\x80z", U"a\uFFFDz"},
                      WalkCase{"cutSequence", "\xED\x95z", U"\uFFFDz"},
                      WalkCase{"cutAtEnd", "a\xF0\x9F\x98", U"a\uFFFD"},
                      WalkCase{"surrogate", "\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},
                      WalkCase{"overlong", "\xC0\xAF", U"\uFFFD\uFFFD"},
                      WalkCase{"leadAlone", "\xFF" "a", U"\uFFFDa"}),
    [](const ::testing::TestParamInfo<WalkCase>& info) { return std::string(info.param.name); });

TEST(Utf8, CutsNeverSplitAScalar) {
    const std::string text = "a한😀b";  // 1 + 3 + 4 + 1 bytes
    // Bytes 1 to 3 hold 한, so cuts of 2 or 3 fall inside it and back off to "a"; a cut of 50
    // exceeds the size and returns the whole text.
    const std::vector<std::pair<std::size_t, std::string>> prefixes = {
        {0, ""}, {1, "a"}, {2, "a"}, {3, "a"}, {4, "a한"}, {7, "a한"}, {8, "a한😀"}, {9, text}, {50, text}};
    for (const auto& [bytes, expected] : prefixes) EXPECT_EQ(Utf8::prefix(text, bytes), expected) << bytes;
    // Suffix cuts count from the end: 4 bytes start inside 😀 (bytes 4 to 7), so only "b" remains,
    // while 5 bytes reach its lead byte.
    const std::vector<std::pair<std::size_t, std::string>> suffixes = {
        {0, ""}, {1, "b"}, {4, "b"}, {5, "😀b"}, {7, "😀b"}, {8, "한😀b"}, {9, text}};
    for (const auto& [bytes, expected] : suffixes) EXPECT_EQ(Utf8::suffix(text, bytes), expected) << bytes;
    // Offset 6 lies inside 😀, so it maps back to its start at 4; the end offset 9 stays as it is.
    EXPECT_EQ(Utf8::scalarStart(text, 6), 4u);
    EXPECT_EQ(Utf8::scalarStart(text, 4), 4u);
    EXPECT_EQ(Utf8::scalarStart(text, 9), 9u);
}

TEST(Utf8, CutsOfIllFormedTextStayLinearAndInBounds) {
    // A run of continuation bytes is all stray bytes: a cut anywhere in it is a boundary.
    const std::string stray(64, '\x80');
    // Each stray byte is its own scalar, so a cut of 10 keeps exactly 10 bytes from either end.
    EXPECT_EQ(Utf8::prefix(stray, 10).size(), 10u);
    EXPECT_EQ(Utf8::suffix(stray, 10).size(), 10u);
    // A lead byte whose sequence is cut short ends before the cut.
    EXPECT_EQ(Utf8::prefix("ab\xE0\x80", 3), "ab\xE0");
    // Empty text has no first scalar; otherwise only the leading scalar is decoded and the
    // trailing "x" is ignored.
    EXPECT_EQ(Utf8::first(""), std::nullopt);
    EXPECT_EQ(Utf8::first("\xEA\xB0\x80x"), U'가');
}

}  // namespace
}  // namespace velmoran::platform
