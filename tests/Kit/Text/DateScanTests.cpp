/*
 * Tests DateScan, which checks a text cheaply before running a pattern on it and then tries the
 * pattern only where it could begin. A Cues object is built once from a text. It answers whether
 * any of a set of `|`-separated words might occur in that text, and it reports which scripts and
 * digits the text holds. The `*At` searches must give exactly what the matching whole-text search
 * gives. `lastCharacters` must agree with the platform's own character cut. `Dates::marks` turns
 * `⟦n⟧` markers in a text into entries of its found list.
 */
#include "VelmoranKit/Text/DateScan.hpp"

#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Text/Dates.hpp"
#include "VelmoranKit/Text/Find.hpp"

namespace velmoran {
namespace {

// A clock after a word, with a look behind and an anchor, so that a search
// tried only at some places must still see the whole text around them.
const Find::Pattern clockAfterWord{R"((?<!not )\b(?:at|by) ([0-9]{1,2})(?::([0-9]{2}))?\b|^noon\b)"};
// Every branch of clockAfterWord begins with one of these words, so trying the pattern only where
// they occur can still reach every match.
constexpr std::string_view clockAfterWordStarts = "at|by|noon";

// A gate may say yes where a search would still fail, but it must never say no where the word is
// present. Letter case is ignored, so "NOON" opens "noon". "ab bc" stays shut for "abc" even
// though each adjacent pair appears, so the gate looks for more than pairs.
TEST(DateScanCues, GatesSayNoOnlyWhereNoWordIs) {
    struct Case {
        std::string text;
        std::string_view need;
        bool may;
    };
    const std::vector<Case> cases = {
        {"Meet at NOON", "noon", true},
        {"monday", "xyz|mon", true},
        {"mo nday", "mon", false},
        // Every pair of "abc" is there, the word is not.
        {"ab bc", "abc", false},
        {"ab yabc", "abc", true},
        {"ba", "ab", false},
        {"a", "a", true},
        {"", "a", false},
        {"다음 주 화요일", "요일", true},
        {"다음 주 화요", "요일", false},
        // Characters that case-fold into ASCII letters open every gate.
        {"ſunday", "xyz", true},
        {"4 \xE2\x84\xAA", "xyz", true},
        // So do ill-formed bytes, which the engine reads as U+FFFD.
        {"\xE3\x31\x32", "xyz", true},
        {"\xFF", "xyz", true},
        // A replacement character written as such is no ill-formed byte.
        {"\xEF\xBF\xBD", "xyz", false},
    };
    // The message names both the text and the need, since one need can be tried against several
    // texts.
    for (const Case& c : cases) EXPECT_EQ(DateScan::Cues(c.text).may(c.need), c.may) << c.text << " / " << c.need;
}

// The Cues flags are tested against the engine's reading of the text, not against the raw bytes.
TEST(DateScanCues, ScriptsAndDigitsAroundIllFormedBytes) {
    // The digits after a broken lead byte are digits to the engine.
    const DateScan::Cues broken("\xE3\x31\x32");
    EXPECT_TRUE(broken.digit());
    EXPECT_TRUE(broken.foldsToAscii());
    const DateScan::Cues mixed("내일 3pm 明日");
    EXPECT_TRUE(mixed.hangul());
    EXPECT_TRUE(mixed.latin());
    EXPECT_TRUE(mixed.digit());
    EXPECT_TRUE(mixed.japanese());
    // None of the characters in the mixed text fold into ASCII, even though it holds Latin
    // letters.
    EXPECT_FALSE(mixed.foldsToAscii());
    const DateScan::Cues plain("thanks!");
    EXPECT_FALSE(plain.hangul() || plain.digit() || plain.japanese() || plain.foldsToAscii());
}

// Unlike may, mayWord needs the word to begin a word. "format" holds "mat" only inside a word, so
// it says no. ", Mat" and "(mat" start a word, and case is ignored.
TEST(DateScanCues, WordGatesNeedAWordStart) {
    EXPECT_FALSE(DateScan::Cues("format").mayWord("mat"));
    EXPECT_TRUE(DateScan::Cues("a mat").mayWord("mat"));
    EXPECT_TRUE(DateScan::Cues("format, Mat").mayWord("mat"));
    EXPECT_TRUE(DateScan::Cues("(mat)").mayWord("xyz|mat"));
}

// The texts cover a look-behind that needs text before the try point ("not at 5"), "at" inside a
// word ("chat"), the `^noon` branch, letters joined to a Hangul syllable and an empty text.
TEST(DateScanSearch, TriedAtWordsAsAWholeSearchWouldFind) {
    const std::vector<std::string> texts = {
        "see you at 5", "not at 5 but by 6:30", "noon works",   "at noon",      "chat 5 or at 7",
        "AT 9 then",    "넷at 5 and by 7",      "at5 by 10:15", "lunch by 12?", "",
    };
    for (const std::string& text : texts) {
        const DateScan::Text scan(text);
        const auto whole = DateScan::ranges(clockAfterWord, scan);
        const auto at = DateScan::rangesAt(clockAfterWord, scan, clockAfterWordStarts);
        // This is an ASSERT so that the index loop below never reads past the shorter result.
        ASSERT_EQ(at.size(), whole.size()) << text;
        for (std::size_t i = 0; i < at.size(); ++i) {
            EXPECT_EQ(at[i].range.location, whole[i].range.location) << text;
            EXPECT_EQ(at[i].range.length, whole[i].range.length) << text;
            EXPECT_EQ(at[i].groups, whole[i].groups) << text;
        }
        EXPECT_EQ(DateScan::hasAt(clockAfterWord, scan, clockAfterWordStarts), DateScan::has(clockAfterWord, scan))
            << text;
        EXPECT_EQ(DateScan::firstAt(clockAfterWord, scan, clockAfterWordStarts), DateScan::first(clockAfterWord, scan))
            << text;
    }
}

// The n values include 0 and values longer than every text, so both ends of the cut are checked
// against `platform::suffixCharacters`.
TEST(DateScanText, KeptCharactersAreThePlatformsCut) {
    const std::vector<std::string> texts = {
        "", "short", "a\r\nb\r\nc", "e\xCC\x81\xCC\x81x", "한국어 텍스트", "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD ok"};
    for (const std::string& text : texts) {
        for (const std::size_t n : {0u, 1u, 2u, 3u, 5u, 40u}) {
            EXPECT_EQ(DateScan::lastCharacters(text, n), platform::suffixCharacters(text, n)) << text << " " << n;
        }
    }
}

// Only a well-formed `⟦digits⟧` marker whose index is inside the found list yields an entry, in
// text order. `⟦1⟧` gives second and `⟦0⟧` gives first. `⟦x⟧`, `⟦⟧`, `⟦7⟧` and the unclosed `⟦1`
// yield nothing. `⟦⟦0⟧` still yields first through its inner marker.
TEST(DatesMarks, MarkersInOrderAndOnlyWhole) {
    const Dates::Found first{{platform::Date{1.0}}, Dates::Kind::day, true, false, {}};
    const Dates::Found second{{platform::Date{2.0}}, Dates::Kind::week, false, false, {}};
    const Dates dates{"⟦1⟧ then ⟦0⟧, ⟦x⟧ ⟦⟧ ⟦7⟧ ⟦⟦0⟧ ⟦1", {first, second}, false};
    const std::vector<Dates::Found> marks = dates.marks();
    ASSERT_EQ(marks.size(), 3u);
    EXPECT_EQ(marks[0], second);
    EXPECT_EQ(marks[1], first);
    EXPECT_EQ(marks[2], first);
    // With an empty found list, even a well-formed index has no entry to return.
    EXPECT_TRUE((Dates{"⟦0⟧", {}, false}.marks().empty()));
}

}  // namespace
}  // namespace velmoran
