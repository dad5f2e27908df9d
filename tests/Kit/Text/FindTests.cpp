#include "VelmoranKit/Text/Find.hpp"
#include "VelmoranKit/Text/Find+Needs.hpp"

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <unicode/regex.h>

#include "tests/support/CaseNames.hpp"

#include "VelmoranKit/Engine/Facts.hpp"

namespace velmoran {
namespace {

using Find::Groups;
using std::nullopt;

// A pattern no other test uses, so that storing it is always a miss.
std::string uniquePattern() {
    static std::atomic<int> next{0};
    return "uq" + std::to_string(next++) + "z";
}

// A broken pattern of this test file: the registry names where it is defined.
const Find::Pattern brokenProbe{"(unclosed"};
const Find::PatternTable tableProbe{
    {"ok", "fine"},
    {"exact", "Fine"},
};

TEST(Find, RegisteredPatternsSayWhereTheyAreDefined) {
    std::vector<Find::Registered> mine;
    for (const Find::Registered& r : Find::registered()) {
        if (r.file.ends_with("FindTests.cpp")) mine.push_back(r);
    }
    ASSERT_EQ(mine.size(), 3u);
    EXPECT_EQ(mine[0].text, "(unclosed");
    // The table's rows register at the table, after the pattern above it.
    EXPECT_GT(mine[1].line, mine[0].line);
    EXPECT_LE(mine[1].line, mine[2].line);
    EXPECT_LE(mine[2].line, mine[0].line + 4);
    EXPECT_EQ(Find::cached(brokenProbe), nullptr);
    EXPECT_FALSE(Find::has(brokenProbe, "(unclosed"));
    ASSERT_NE(tableProbe.find("ok"), nullptr);
    EXPECT_TRUE(Find::has(*tableProbe.find("ok"), "FINE"));
    EXPECT_EQ(tableProbe.find("missing"), nullptr);
}

// Brings the cache to exactly one entry by driving it through its emptying.
void emptyCache() {
    while (Find::cacheCount() <= 900) ASSERT_TRUE(Find::cached(uniquePattern()));
    ASSERT_TRUE(Find::cached(uniquePattern()));
    ASSERT_EQ(Find::cacheCount(), 1u);
}

TEST(Find, WordBoundaryIsTheLatinExpression) {
    EXPECT_EQ(Find::latinWordBoundary.size(), 279u);
    const auto compiled = Find::cached("\\b");
    ASSERT_TRUE(compiled);
    std::string source;
    compiled->pattern().toUTF8String(source);
    EXPECT_EQ(source, Find::latinWordBoundary);
}

struct HasCase {
    const char* pattern;
    const char* text;
    bool exactly;
    bool expected;
};

class FindHas : public ::testing::TestWithParam<HasCase> {};

TEST_P(FindHas, MatchesAsTheKitReadsPatterns) {
    const HasCase& c = GetParam();
    EXPECT_EQ(Find::has(c.pattern, c.text, c.exactly), c.expected) << c.pattern << " in " << c.text;
}

std::string hasLabel(const HasCase& c) {
    return std::string(c.text) + (c.expected ? " has" : " lacks");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FindHas,
    ::testing::Values(
        // Case-insensitive unless exactly.
        HasCase{"hello", "HELLO", false, true}, HasCase{"hello", "HELLO", true, false},
        HasCase{"hello", "hello", true, true},
        // \b is a Latin word boundary; Hangul is invisible to it.
        HasCase{"\\bcat\\b", "the cat.", false, true}, HasCase{"\\bcat\\b", "concat", false, false},
        HasCase{"\\bcat\\b", "고양이cat이야", false, true}, HasCase{"\\b내일\\b", "내일", false, false},
        HasCase{"\\b내일\\b", "내일 봐", false, false}, HasCase{"\\bcafé\\b", "un café noir", false, true},
        HasCase{"\\bcaf\\b", "café", false, false}, HasCase{"\\bnaïve\\b", "so NAÏVE!", false, true},
        HasCase{"\\bcat\\b", "catкот", false, true},
        // \B keeps the engine's own meaning.
        HasCase{"\\Bcat", "concat", false, true}, HasCase{"\\Bcat", "cat", false, false},
        // An escaped backslash before "b" and \Q...\E text stay literal.
        HasCase{"a\\\\b", "a\\b", false, true}, HasCase{"\\Q\\b\\E!", "x\\b!", false, true},
        // No options beyond case: "." stops at line ends, ^ and $ hold the text's ends,
        // spaces and "#" are literal.
        HasCase{"a.b", "a\nb", false, false}, HasCase{"^b", "a\nb", false, false},
        HasCase{"a$", "a\nb", false, false}, HasCase{"a b", "ab", false, false},
        HasCase{"a #b", "a #b", false, true},
        // Invalid UTF-8 in the text reads as U+FFFD and does not crash.
        HasCase{"a", "\xff\xfe""a", false, true}, HasCase{"\\x{FFFD}", "ok\xc3", false, true},
        HasCase{"b", "\xed\xa0\x80", false, false}),
    ::velmoran::testing::caseNamesBy(&hasLabel));

TEST(Find, BothModesTakeTheirOwnEntry) {
    emptyCache();
    const std::string pattern = uniquePattern();
    ASSERT_TRUE(Find::cached(pattern, false));
    ASSERT_TRUE(Find::cached(pattern, true));
    EXPECT_EQ(Find::cacheCount(), 3u);
    EXPECT_EQ(Find::cached(pattern, false), Find::cached(pattern, false));
    EXPECT_NE(Find::cached(pattern, false), Find::cached(pattern, true));
    EXPECT_EQ(Find::cacheCount(), 3u);
}

TEST(Find, InsensitivePatternStartingWithEqualsDoesNotStandInForAnExactOne) {
    // "=" before a pattern is how an exact pattern's key is told apart; an
    // insensitive "=cow" must not be served to an exact "cow".
    ASSERT_TRUE(Find::cached("=cow", false));
    EXPECT_TRUE(Find::has("cow", "cow", true));
    EXPECT_FALSE(Find::has("cow", "COW", true));
    EXPECT_TRUE(Find::has("=cow", "=COW", false));
}

TEST(Find, PatternThatDoesNotCompileMatchesNothingAndIsNotStored) {
    for (const char* broken : {"(abc", "a)", "[z-a]", "\\", "x{2,1}"}) {
        SCOPED_TRACE(broken);
        const std::size_t before = Find::cacheCount();
        EXPECT_EQ(Find::cached(broken), nullptr);
        EXPECT_EQ(Find::cached(broken, true), nullptr);
        EXPECT_FALSE(Find::has(broken, "abc (abc a)"));
        EXPECT_FALSE(Find::has(broken, "abc (abc a)", true));
        EXPECT_EQ(Find::replace(broken, "abc (abc", "x"), "abc (abc");
        EXPECT_EQ(Find::first(broken, "abc (abc"), nullopt);
        EXPECT_TRUE(Find::all(broken, "abc (abc").empty());
        EXPECT_TRUE(Find::ranges(broken, "abc (abc").empty());
        EXPECT_EQ(Find::cacheCount(), before);
    }
}

TEST(Find, EmptiesOnlyWhenStoringBeyondNineHundredAndOne) {
    emptyCache();
    const std::string early = uniquePattern();
    const auto held = Find::cached(early);
    while (Find::cacheCount() < 900) ASSERT_TRUE(Find::cached(uniquePattern()));
    ASSERT_TRUE(Find::cached(uniquePattern()));
    EXPECT_EQ(Find::cacheCount(), 901u);
    EXPECT_EQ(Find::cached(early), held);  // a hit stores nothing
    EXPECT_EQ(Find::cacheCount(), 901u);

    const std::string last = uniquePattern();
    const auto newest = Find::cached(last);
    EXPECT_EQ(Find::cacheCount(), 1u);
    EXPECT_EQ(Find::cached(last), newest);
    EXPECT_EQ(Find::cacheCount(), 1u);
    // A pattern a caller still holds outlives the emptying.
    EXPECT_TRUE(held);
    std::string source;
    held->pattern().toUTF8String(source);
    EXPECT_EQ(source, early);
}

TEST(Find, GroupsGiveAbsentAndEmptyApart) {
    EXPECT_EQ(Find::first("(a)|(b)", "b"), (Groups{"b", nullopt, "b"}));
    EXPECT_EQ(Find::first("(x?)y", "y"), (Groups{"y", ""}));
    EXPECT_EQ(Find::first("(\\d+)", "none"), nullopt);
    // Always case-insensitive; groups come back as UTF-8.
    EXPECT_EQ(Find::first("(CAFÉ) (\\p{Hangul}+)", "un café 내일"), (Groups{"café 내일", "café", "내일"}));
    EXPECT_EQ(Find::all("(\\w)(\\d)?", "a1 B"),
              (std::vector<Groups>{{"a1", "a", "1"}, {"B", "B", nullopt}}));
    EXPECT_TRUE(Find::all("q", "abc").empty());
}

TEST(Find, RangesCountUtf16Units) {
    const auto found = Find::ranges("o(k)", "😀 ok, 한 OK");
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].range, (Find::Range{3, 2}));
    EXPECT_EQ(found[0].groups, (Groups{"ok", "k"}));
    EXPECT_EQ(found[1].range, (Find::Range{9, 2}));
    EXPECT_EQ(found[1].groups, (Groups{"OK", "K"}));
    // Empty matches advance rather than repeat.
    EXPECT_EQ(Find::ranges("x*", "ab").size(), 3u);
}

struct ReplaceCase {
    const char* pattern;
    const char* text;
    const char* templ;
    bool exactly;
    const char* expected;
};

class FindReplace : public ::testing::TestWithParam<ReplaceCase> {};

TEST_P(FindReplace, ExpandsTheTemplatePerMatch) {
    const ReplaceCase& c = GetParam();
    EXPECT_EQ(Find::replace(c.pattern, c.text, c.templ, c.exactly), c.expected);
}

std::string replaceLabel(const ReplaceCase& c) {
    return std::string(c.text) + " " + c.templ;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FindReplace,
    ::testing::Values(ReplaceCase{"(\\d+)", "a 12 b 3", "[$1]", false, "a [12] b [3]"},
                      ReplaceCase{"cat", "Cat cat CAT", "dog", false, "dog dog dog"},
                      ReplaceCase{"cat", "Cat cat CAT", "dog", true, "Cat dog CAT"},
                      ReplaceCase{"\\bcat\\b", "cat concat 내cat", "<$0>", false, "<cat> concat 내<cat>"},
                      ReplaceCase{"(a)|(b)", "ab", "[$2]", false, "[][b]"},
                      ReplaceCase{"x", "x", "\\$1\\\\", false, "$1\\"},
                      ReplaceCase{"😀", "a😀b", "é", false, "aéb"},
                      // A broken template leaves the text as it was.
                      ReplaceCase{"(a)", "banana", "$9", false, "banana"},
                      ReplaceCase{"(a)", "banana", "x$", false, "banana"},
                      // No match returns the very bytes given, even ill-formed ones.
                      ReplaceCase{"q", "a\xff", "z", false, "a\xff"}),
    ::velmoran::testing::caseNamesBy(&replaceLabel));

TEST(Find, EscapedTextsMatchLiterally) {
    for (const std::string text : {"a.b*c", "\\b", "x\\E(y", "\\Q[a-z]{2}", "$1 (x)|^", "a\\", "한글 ? #", "tab\there"}) {
        SCOPED_TRACE(text);
        const std::string pattern = Find::escapedPattern(text);
        EXPECT_EQ(Find::first(pattern, "<" + text + ">"), (Groups{text}));
        EXPECT_EQ(Find::replace("x", "x", Find::escapedTemplate(text)), text);
    }
    EXPECT_FALSE(Find::has(Find::escapedPattern("a.b"), "axb"));
}

TEST(Find, RunawayBacktrackingEndsAsNoMatch) {
    const auto start = std::chrono::steady_clock::now();
    // Exponential on a short text: the engine's time limit stops it.
    const std::string shortText = std::string(40, 'a') + "!";
    EXPECT_FALSE(Find::has("^(a+)+$", shortText));
    EXPECT_EQ(Find::replace("(a*)*b", shortText, "x"), shortText);
    EXPECT_EQ(Find::first("(a|a)*b", shortText), nullopt);
    // On a megabyte the same patterns exhaust the engine's backtrack stack.
    const std::string text = std::string(1 << 20, 'a') + "!";
    EXPECT_FALSE(Find::has("^(a+)+$", text));
    EXPECT_TRUE(Find::all("(a|aa)+$", text).empty());
    EXPECT_EQ(Find::replace("(a*)*b", text, "x"), text);
    // A deep repetition exhausts the engine's backtrack stack rather than ours.
    const std::string pairs = [] {
        std::string s;
        for (int i = 0; i < (1 << 19); ++i) s += "ab";
        return s;
    }();
    EXPECT_NO_THROW(Find::all("(?:a|b)*c", pairs));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
}

TEST(Find, LongTextsAreSearchedToTheEnd) {
    // A word-table alternation over a megabyte must not be cut off by the guard above.
    std::string text;
    while (text.size() < (1u << 20)) text += "lorem ipsum dolor sit amet ";
    text += "see you TOMORROW";
    const std::string words = "\\b(?:today|tonight|tomorrow|yesterday|monday|tuesday|wednesday|thursday|friday)\\b";
    EXPECT_TRUE(Find::has(words, text));
    const auto found = Find::ranges(words, text);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].groups, (Groups{"TOMORROW"}));
}

// Every day word the kit reads, in every language, as one alternation: the
// largest linear pattern there is.
std::string allDayWords() {
    std::string joined;
    for (const auto& [language, entries] : Facts::tables()) {
        for (const Facts::DayEntry& entry : entries) {
            for (const std::string* form : {&entry.sure, &entry.maybe}) {
                if (form->empty()) continue;
                if (!joined.empty()) joined += '|';
                joined += "(?:" + *form + ")";
            }
        }
    }
    return joined;
}

class FindLongText : public ::testing::TestWithParam<std::size_t> {};

TEST_P(FindLongText, LargeWordTablesMatchAtTheEndOfOrdinaryText) {
    const std::string words = allDayWords();
    ASSERT_GT(words.size(), 5000u);
    ASSERT_TRUE(Find::cached(words));
    std::string text;
    while (text.size() < GetParam()) {
        text += "Thanks for the notes on the quarterly plan, the numbers look right to me and the team agrees. ";
        text += "다음 분기 계획은 팀 회의에서 다시 이야기해요. ";
    }
    text += "Can we meet on Friday?";
    EXPECT_TRUE(Find::has(words, text));
    const auto found = Find::ranges(words, text);
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(found.back().groups[0], "Friday");
}

INSTANTIATE_TEST_SUITE_P(Sizes, FindLongText, ::testing::Values(4u << 10, 16u << 10, 64u << 10),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                             return std::to_string(info.param >> 10) + "KB";
                         });

TEST(Find, CatastrophicBacktrackingEndsQuicklyAsNoMatch) {
    const std::string text = std::string(30, 'a') + "b";
    EXPECT_FALSE(Find::has("(a+)+$", text));
    EXPECT_EQ(Find::first("(a+)+$", text), nullopt);
    EXPECT_TRUE(Find::ranges("(a+)+$", text).empty());
    // The same pattern still matches where it can without runaway work.
    EXPECT_TRUE(Find::has("(a+)+$", std::string(30, 'a')));
}

TEST(Find, ASearchAfterAStoppedOneStartsAfresh) {
    // A thread searches with the same pattern again and again: a search that
    // ran out of budget or of stack leaves nothing behind for the next one.
    const std::string runaway = std::string(40, 'a') + "!";
    for (int round = 0; round < 3; ++round) {
        EXPECT_FALSE(Find::has("^(a+)+$", runaway));
        EXPECT_TRUE(Find::has("^(a+)+$", std::string(40, 'a')));
        EXPECT_EQ(Find::first("(a+)+$", std::string(30, 'a') + "b"), nullopt);
        EXPECT_EQ(Find::replace("(a+)+$", "x aaa", "<$0>"), "x <aaa>");
    }
    // Long texts read many times over, and texts that differ only at the end.
    const std::string base(200, 'z');
    for (int round = 0; round < 6; ++round) {
        const std::string text = base + std::to_string(round);
        EXPECT_EQ(Find::first("z([0-9])$", text), (Groups{"z" + std::to_string(round), std::to_string(round)}));
    }
}

TEST(Find, SearchesGoOnAfterTheCacheIsDropped) {
    EXPECT_TRUE(Find::has("\\bdropped\\b", "not dropped yet"));
    Find::dropCache();
    EXPECT_EQ(Find::cacheCount(), 0u);
    EXPECT_TRUE(Find::has("\\bdropped\\b", "now DROPPED"));
    EXPECT_FALSE(Find::has("\\bdropped\\b", "undropped"));
}

TEST(Find, ManyThreadsShareTheCacheWhileItEmpties) {
    constexpr int threads = 8;
    constexpr int rounds = 300;  // 2400 new patterns: the cache empties more than once
    std::atomic<int> wrong{0};
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) {
        pool.emplace_back([t, &wrong] {
            for (int i = 0; i < rounds; ++i) {
                const std::string key = "k" + std::to_string(t) + "_" + std::to_string(i);
                const std::string number = std::to_string(t * 1000 + i);
                const auto got = Find::first(key + "=(\\d+)", "x " + key + "=" + number + " y");
                if (got != Groups{key + "=" + number, number}) ++wrong;
                if (!Find::has("\\bshared\\b", "a SHARED b") || Find::has("\\bshared\\b", "unshared")) ++wrong;
                if (Find::replace("(\\d)", "a1", "<$1>", true) != "a<1>") ++wrong;
                if (Find::cached("(broken")) ++wrong;
            }
        });
    }
    for (auto& th : pool) th.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_LE(Find::cacheCount(), 901u);
}

// What a pattern's every match must hold, read from its text: the reader
// proves it or says nothing.
TEST(Find, NeedsAreWhatEveryMatchHolds) {
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases{
        {"monday", {"monday"}},
        {"\\bmondays?\\b", {"monday"}},
        {"\\btues(?:days?)?\\b", {"tues"}},
        {"colou?r", {"colo"}},
        {"a?b", {"b"}},
        {"ab+c", {"ab"}},
        {"a{0,2}bc", {"bc"}},
        {"a{2}b", {"a"}},
        {"[a-z]+ing\\b", {"ing"}},
        {"\\p{L}+ber", {"ber"}},
        {"\\x{41}bc", {"bc"}},
        {"\\.com", {".com"}},
        {"[\\]x]yz", {"yz"}},
        {"[[:alpha:]&&[^q]]zz", {"zz"}},
        {"다다음 ?주|담담 ?주", {"다다음", "담담"}},
        {"(?<![0-9])2일 ?(?:뒤|후)", {"2일"}},
        {"(?<=우리 )낼(?= ?봐)", {"낼"}},
        {"\\d+ ?(?:kg|lb)s?", {"kg", "lb"}},
        {"(a|b)c*", {"a", "b"}},
        {"(?<name>ab)c", {"ab"}},
        {"(?>xy)+z", {"xy"}},
        {"x(?:y|)z", {"x"}},
        // Nothing proved: a branch that needs nothing, an optional group,
        // other inline flags, quoted runs, look-arounds alone, classes alone,
        // more than two dozen texts.
        {"a|b?", {}},
        {"(?:abc)?", {}},
        {"(?i)abc", {"abc"}},
        {"x|(?i:yz)", {"x", "yz"}},
        {"(?s)abc", {}},
        {"\\Qa.b\\E", {}},
        {"(?=abc)", {}},
        {"[abc]+", {}},
        {"\\w+", {}},
        {"", {}},
        {"(unclosed", {}},
        {"a|b|c|d|e|f|g|h|i|j|k|l|m|n|o|p|q|r|s|t|u|v|w|x|y", {}},
    };
    for (const auto& [pattern, expected] : cases) EXPECT_EQ(Find::needs(pattern), expected) << pattern;
    // An exact pattern that turns case-insensitive part-way needs nothing this reader proves.
    EXPECT_EQ(Find::needs("(?i)abc", true), std::vector<std::string>{});
}

// A long text that lacks what a pattern needs is answered without the
// engine; every answer stays the engine's own, case folding included.
TEST(Find, LongTextsGetTheEnginesAnswers) {
    const std::string filler(80, '.');
    const std::vector<std::pair<std::string, std::string>> cases{
        {"strasse", "STRAẞE"}, {"straße", "strasse"}, {"ss", "ß"}, {"file", "ﬁle"}, {"fi", "ﬁ"},
        {"kelvin", "\u212Aelvin"}, {"\\bsun\\b", "\u017Fun"}, {"istanbul", "İstanbul"}, {"ıi", "II"},
        {"monday", "MONDAY"}, {"monday", "tuesday"}, {"\\bmondays?\\b", "Mondays"}, {"a\\.b", "a.b"},
        {"다다음 ?주", "다다음주"}, {"다다음 ?주", "다음 주"}, {"café", "CAFÉ"}, {"cafe\u0301", "café"},
        {"x\\x{FFFD}", "x\xff"}, {"ok", "o\xffk"},
    };
    for (const auto& [pattern, word] : cases) {
        for (const bool exactly : {false, true}) {
            const std::string text = filler + word + filler;
            const auto compiled = Find::cached(pattern, exactly);
            ASSERT_TRUE(compiled) << pattern;
            UErrorCode status = U_ZERO_ERROR;
            const icu::UnicodeString input = icu::UnicodeString::fromUTF8(text);
            std::unique_ptr<icu::RegexMatcher> engine(compiled->matcher(input, status));
            ASSERT_TRUE(U_SUCCESS(status));
            const bool found = engine->find(status);
            EXPECT_EQ(Find::has(pattern, text, exactly), found) << pattern << " in " << word << (exactly ? " exactly" : "");
            EXPECT_EQ(Find::replace(pattern, text, "#", exactly) != text, found) << pattern << " in " << word;
        }
    }
    // What was proved absent is not searched, and still answers "no match".
    const std::string longText = filler + "nothing of the kind" + filler;
    EXPECT_FALSE(Find::has("\\bwednesdays?\\b", longText));
    EXPECT_TRUE(Find::all("\\bwednesdays?\\b", longText).empty());
    EXPECT_EQ(Find::replace("\\bwednesdays?\\b", longText, "x"), longText);
}

}  // namespace
}  // namespace velmoran
