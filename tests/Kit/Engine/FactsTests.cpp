/*
 * Pulls digit runs, links, mentions, codes and emoji out of free text, then compares a result text
 * against a draft or against source texts. Extraction feeds the comparisons: missing, invented and
 * inventedLinks report what one side holds that the other does not. swapped and turned check
 * whether numbers changed order, and keeps checks whether one literal survives in a text. The last
 * test runs every entry point on twenty thousand items and on broken UTF-8.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "VelmoranKit/Engine/Facts.hpp"

namespace {

namespace Facts = velmoran::Facts;
using Strings = std::vector<std::string>;

// Repeated runs appear once ("a1b1" gives one "1"), but "07" and "7" stay apart because runs are
// compared as written, leading zeros included.
TEST(FactsNumbers, ReadsDigitRuns) {
    EXPECT_EQ(Facts::numbers(""), Strings{});
    EXPECT_EQ(Facts::numbers("a1b1"), Strings{"1"});
    // Fullwidth digits join neighbouring ASCII digits into a single run and come back as ASCII, so
    // "１２3" gives "123".
    EXPECT_EQ(Facts::numbers("１２3"), Strings{"123"});
    // A decimal point or thousands comma ends a run, so "1,234" yields "1" and "234" in order of
    // first appearance.
    EXPECT_EQ(Facts::numbers("3.5 and 1,234"), (Strings{"3", "5", "1", "234"}));
    EXPECT_EQ(Facts::numbers("07 7"), (Strings{"07", "7"}));
    EXPECT_EQ(Facts::numbers("42"), Strings{"42"});  // a run at the very end
    // A keycap is one non-ASCII character: it ends a run and is no number.
    EXPECT_EQ(Facts::numbers("12 3\u20E3 4"), (Strings{"12", "4"}));
    // Only ASCII and fullwidth digits count, so Arabic-Indic and Devanagari digits give nothing.
    EXPECT_EQ(Facts::numbers("٣ ३"), Strings{});  // digits of other scripts
    // Texts of ASCII only are read byte by byte: they give the same runs as
    // when one non-ASCII letter sends the text through the grapheme reading.
    for (const std::string text : {"a 12, 3\r\n45 x 12 0x1F 9", "\r\n7\r\n77\n", "1.5e10 and -3 (44)"}) {
        // The appended " é" adds no digit, so any difference between the two calls would come from
        // the two reading paths.
        Strings plain = Facts::numbers(text);
        EXPECT_EQ(plain, Facts::numbers(text + " \u00E9")) << text;
        EXPECT_FALSE(plain.empty());
    }
}

// Every kind comes back in text order: a trailing period stays out of the link, and both the
// scheme and the shortcode are found in upper case.
TEST(FactsLiterals, FindsEveryKindInOrder) {
    EXPECT_EQ(Facts::literals("See https://a.example/x?y=1. Then `make all` or mail jo.e+1@ex-ample.co.kr, ping @lobby "
                              "and :thumbs_up: and HTTPS://B.EXAMPLE and :SMILE:"),
              (Strings{"https://a.example/x?y=1", "`make all`", "jo.e+1@ex-ample.co.kr", "@lobby", ":thumbs_up:",
                       "HTTPS://B.EXAMPLE", ":SMILE:"}));
    // A link ends at the first non-ASCII letter or at a closing parenthesis, while a mention may
    // hold Hangul and a hyphen.
    EXPECT_EQ(Facts::literals("링크 https://a.kr/경로 (https://b.kr/x) 와 @로비-1"),
              (Strings{"https://a.kr/", "https://b.kr/x", "@로비-1"}));
    // An at sign after a word character or another at sign starts no mention.
    EXPECT_EQ(Facts::literals("a@b @@c"), Strings{});
    EXPECT_EQ(Facts::literals("plain words"), Strings{});
}

// Codes pair digits with "#", "*" or a letter-hyphen prefix, and unlike numbers a repeated code is
// listed each time.
TEST(FactsCodes, FindsCodesThatTouchNothing) {
    EXPECT_EQ(Facts::codes("Order #12345, dial 1234# then ABC-123 and #7a-b*"),
              (Strings{"#12345", "1234#", "ABC-123", "#7a-b*"}));
    EXPECT_EQ(Facts::codes("ABC-123 twice ABC-123"), (Strings{"ABC-123", "ABC-123"}));
    // Each candidate here touches a slash, at sign, dot or digit on one side, so none counts.
    EXPECT_EQ(Facts::codes("x/ABC-123 ABC-123/y ABC-123@host #1 12#3 a.ABC-1"), Strings{});
}

// Skin tones and variation selectors stay with their base, repeats are kept, and a text symbol
// like © is no emoji.
TEST(FactsEmoji, KeepsJoinedCharactersWhole) {
    EXPECT_EQ(Facts::emoji("great 👍🏽 and ❤️!"), (Strings{"👍🏽", "❤️"}));
    EXPECT_EQ(Facts::emoji("a 😀 b 😀"), (Strings{"😀", "😀"}));
    EXPECT_EQ(Facts::emoji("no emoji © here"), Strings{});
}

struct TwoTexts {
    const char* first;
    const char* second;
    Strings expected;
};

// "1,234" and "1234" match either way, but runs compare whole: "12345" supports none of "1", "234"
// or "5".
TEST(FactsMissing, ForgivesThousandsCommasBothWays) {
    const std::vector<TwoTexts> cases = {
        {"It costs 1,234 won", "It costs 1234 won", {}},
        {"It costs 1234 won", "It costs 1,234 won", {}},
        {"Rooms 3 and 4", "Room 3", {"4"}},
        {"1,234 and 5", "1 234", {"5"}},
        {"1,234 and 5", "12345", {"1", "234", "5"}},
    };
    for (const auto& c : cases) EXPECT_EQ(Facts::missing(c.first, c.second), c.expected) << c.first;
}

// Support goes beyond equal digits: 3 pm backs 15:00, "both" backs 2, "09" backs 9 and 21, and
// "1,2" backs 12, whereas "a week" does not back 7.
TEST(FactsInvented, ForgivesWhatSourcesSupport) {
    struct Case {
        const char* result;
        Strings sources;
        Strings expected;
    };
    const std::vector<Case> cases = {
        {"See you at 15:00", {"meet at 3 pm"}, {}},
        {"I bought 2 tickets", {"I bought both tickets"}, {}},
        {"30분에 만나", {"한 시 반에 만나"}, {}},
        {"It lasts 7 days", {"It lasts a week"}, {"7"}},
        {"Revenue was 2,500,000 dollars", {"Revenue was 2.5 million dollars"}, {}},
        {"Call at 9 or 21", {"Call at 09"}, {}},
        {"Room 12 and 0 and 44", {"Room 1,2"}, {"44"}},
        {"Total 5 of 6", {}, {"5", "6"}},
    };
    for (const auto& c : cases) EXPECT_EQ(Facts::invented(c.result, c.sources), c.expected) << c.result;
}

// Mentions such as @team are not reported; links and addresses are, each occurrence separately.
TEST(FactsInventedLinks, ReportsLinksAndAddressesNoSourceHolds) {
    EXPECT_EQ(Facts::inventedLinks("Write to a@b.com or @team at https://x.example/a", {}),
              (Strings{"a@b.com", "https://x.example/a"}));
    EXPECT_EQ(Facts::inventedLinks("See https://x.example/a) and https://y.example", {"from (https://x.example/a"}),
              Strings{"https://y.example"});
    EXPECT_EQ(Facts::inventedLinks("Mail a@b.com", {"mail A@B.COM"}), Strings{"a@b.com"});  // case-sensitive search
    // A link with a trailing mark of its own counts when a source has it without the mark.
    EXPECT_EQ(Facts::inventedLinks("see https://x.example/a-", {"see https://x.example/a"}), Strings{});
    // Links inside other text, inside each other, and across several sources.
    EXPECT_EQ(Facts::inventedLinks("https://a.example https://b.ex/y https://ab.ex https://c.example/p",
                                   {"at https://a.example/xy", "https://ab.exhttps://b.ex/y", "https://c.example"}),
              Strings{"https://c.example/p"});
    EXPECT_EQ(Facts::inventedLinks("https://b.ex and https://b.ex", {"https://ab.ex"}),
              (Strings{"https://b.ex", "https://b.ex"}));
}

// Reversing all numbers counts as swapped, but trading only the first two of three does not, nor
// does a number missing from the result.
TEST(FactsOrder, SwappedAndTurned) {
    EXPECT_TRUE(Facts::swapped("from 3 to 5", "from 5 to 3"));
    EXPECT_FALSE(Facts::swapped("from 3 to 5", "only 5"));
    EXPECT_TRUE(Facts::swapped("1, 2, 3", "3, 2, 1"));
    EXPECT_FALSE(Facts::swapped("1, 2, 3", "2, 1, 3"));
    EXPECT_FALSE(Facts::swapped("3 and 5", "3 and 5"));

    // A from-to pair reversed is turned whether it is written with Korean 에서/로, English from/to,
    // or one in each language.
    EXPECT_TRUE(Facts::turned("3시에서 5시로 바꿔요", "5시에서 3시로 바꿔요"));
    EXPECT_TRUE(Facts::turned("moved from 3 to 5", "moved from 5 to 3"));
    EXPECT_TRUE(Facts::turned("3시에서 5시로", "From 5 pm to 3 pm"));
    EXPECT_FALSE(Facts::turned("from 3 to 3", "from 3 to 3"));
    EXPECT_FALSE(Facts::turned("from 3 to 5", "from 3 to 5"));
    EXPECT_FALSE(Facts::turned("from 3 to 5", "no change here"));
}

// A mention may come back as its bare name after "at", ignoring case and an article, but only as a
// whole word.
TEST(FactsKeeps, MentionMayComeBackAsAPlace) {
    EXPECT_TRUE(Facts::keeps("https://a.example", "see https://a.example now"));
    EXPECT_TRUE(Facts::keeps("@lobby", "Meet At The LOBBY at noon"));
    EXPECT_TRUE(Facts::keeps("@lobby", "meet at lobby"));
    EXPECT_FALSE(Facts::keeps("@lobby", "meet the lobbyist"));
    EXPECT_FALSE(Facts::keeps("@lobby", "meet at the lobbyist"));
    EXPECT_TRUE(Facts::keeps("@로비", "로비에서 만나요"));
    EXPECT_TRUE(Facts::keeps("@a.b", "meet at a.b"));  // the name is matched literally
    EXPECT_FALSE(Facts::keeps("@a.b", "meet at axb"));
    // Code keeps its backticks: the bare word does not keep it.
    EXPECT_FALSE(Facts::keeps("`code`", "code"));
}

TEST(FactsBadInput, LargeAndBrokenTextsEndCleanly) {
    std::string huge;
    for (int i = 0; i < 20000; ++i) huge += "item " + std::to_string(i) + " at https://x.example/" + std::to_string(i) + " ";
    // Each "item i" and its link share the number i, and repeats collapse, so exactly one run per
    // item remains.
    EXPECT_EQ(Facts::numbers(huge).size(), 20000u);
    EXPECT_EQ(Facts::literals(huge).size(), 20000u);
    EXPECT_TRUE(Facts::inventedLinks(huge, {huge}).empty());
    EXPECT_TRUE(Facts::invented(huge, {huge}).empty());
    EXPECT_FALSE(Facts::swapped(huge, huge));
    EXPECT_FALSE(Facts::turned(huge, huge));
    EXPECT_TRUE(Facts::missing(huge, huge).empty());
    EXPECT_FALSE(Facts::keeps("@nobody", huge));
    const std::string broken = "12\xff\xfe" "34 \xe2\x82";
    // Invalid bytes end a run without stopping the reading.
    EXPECT_EQ(Facts::numbers(broken), (Strings{"12", "34"}));
    EXPECT_TRUE(Facts::emoji(broken).empty());
    // A broken link supports itself: both sides are read repaired.
    const std::string brokenLink = "see https://x.example/\xfe";
    // Both sides are read repaired in the same way, so the broken link is found in its own source.
    EXPECT_EQ(Facts::inventedLinks(brokenLink, {brokenLink}), Strings{});
}

}  // namespace
