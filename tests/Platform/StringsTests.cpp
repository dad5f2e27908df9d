/*
 * Checks the UTF-8 text helpers against tables of inputs and expected results. The helpers cover
 * splitting text into user-perceived characters and cutting whole ones from either end, repairing
 * ill-formed bytes, converting to and from UTF-16 and UTF-32, and mapping offsets between
 * encodings. They also cover trimming, locale-free case mapping, folding, normalization and
 * replacing substrings. One cluster table feeds splitting, counting, byte offsets, prefixes and
 * suffixes alike, so each row checks all of them against the same expected pieces. Long generated
 * texts check that suffixes found from the end agree with a full split from the start.
 */
#include "Platform/Foundation/Strings.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace velmoran::platform;

namespace {

// Characters made of several code points; each must stay one character to the splitter, so a text
// built from them has a count known in advance, as eAcute + family + "a" counts three.
const std::string eAcute = "e\u0301";                                     // é as e + combining acute
const std::string family = "\U0001F469\u200D\U0001F469\u200D\U0001F467";  // 👩‍👩‍👧
const std::string korea = "\U0001F1F0\U0001F1F7";                         // 🇰🇷
const std::string japan = "\U0001F1EF\U0001F1F5";                         // 🇯🇵
const std::string gak = "\u1100\u1161\u11A8";                             // 각 as three jamo
const std::string thumbsUpDark = "\U0001F44D\U0001F3FF";                  // skin tone modifier

// One row of the cluster table: characters is the expected split, whose pieces laid end to end
// must give text byte for byte, and name labels failures through SCOPED_TRACE.
struct ClusterCase {
    const char* name;
    std::string text;
    std::vector<std::string> characters;
};

std::vector<ClusterCase> clusterCases() {
    // \r\n joins into one character but \n\r stays two; regional indicators pair from the start of
    // their run, so a third is left alone; a mark with nothing before it stands alone.
    return {
        {"empty", "", {}},
        {"ascii", "abc", {"a", "b", "c"}},
        {"crlf is one", "a\r\nb\n\r", {"a", "\r\n", "b", "\n", "\r"}},
        {"combining acute", "caf" + eAcute + "!", {"c", "a", "f", eAcute, "!"}},
        {"lone combining mark", "\u0301a", {"\u0301", "a"}},
        {"family zwj", "x" + family + "y", {"x", family, "y"}},
        {"two flags", korea + japan, {korea, japan}},
        {"odd regional indicator", korea + "\U0001F1EF", {korea, "\U0001F1EF"}},
        {"hangul jamo", gak + "\uAC01", {gak, "\uAC01"}},
        {"skin tone", thumbsUpDark + "a", {thumbsUpDark, "a"}},
        // Ill-formed bytes are U+FFFD each, and a following mark joins them.
        {"invalid bytes", std::string("a\xFF\xC3") + "\u0301b", {"a", "\xFF", std::string("\xC3") + "\u0301", "b"}},
    };
}

std::vector<std::string> asStrings(const std::vector<std::string_view>& views) {
    return {views.begin(), views.end()};
}

}  // namespace

TEST(StringsTest, CharactersCountAndCutWholeClusters) {
    for (const auto& c : clusterCases()) {
        SCOPED_TRACE(c.name);
        const auto parts = characters(c.text);
        EXPECT_EQ(asStrings(parts), c.characters);
        // An ASSERT here ends the whole test, not just this row, since the offset checks below
        // rest on the expected pieces.
        ASSERT_EQ(characterCount(c.text), c.characters.size());

        // The views point into the original bytes and cover them exactly.
        std::size_t offset = 0;
        for (const auto& part : parts) {
            // Equal pointers, not just equal bytes: each view must alias text at the running
            // offset, with no gaps between views.
            EXPECT_EQ(part.data(), c.text.data() + offset);
            offset += part.size();
        }
        EXPECT_EQ(offset, c.text.size());

        std::string prefix, all;
        for (const auto& piece : c.characters) all += piece;
        // n runs one past the count to check clamping: for "abc", n = 4 gives prefix and suffix
        // "abc" and offset 3.
        for (std::size_t n = 0; n <= c.characters.size() + 1; ++n) {
            std::string expectedPrefix, expectedSuffix;
            for (std::size_t i = 0; i < std::min(n, c.characters.size()); ++i) {
                expectedPrefix += c.characters[i];
                expectedSuffix = c.characters[c.characters.size() - 1 - i] + expectedSuffix;
            }
            EXPECT_EQ(prefixCharacters(c.text, n), expectedPrefix) << n;
            EXPECT_EQ(suffixCharacters(c.text, n), expectedSuffix) << n;
            // The offset is the byte length of the first n characters: in "caf" + eAcute + "!", n
            // = 4 ends after the two-byte mark, at byte 6.
            EXPECT_EQ(characterOffset(c.text, n), expectedPrefix.size()) << n;
        }
    }
}

TEST(StringsTest, CharacterCountOfInvalidTextMatchesItsRepair) {
    // Counting ill-formed bytes must split them as repairUtf8 divides them, one character per
    // replacement: a truncated sequence taking the following mark, an encoded surrogate, the
    // family and a lone lead byte at the end.
    const std::string text = std::string("\xE2\x82") + "\u0301" + "\xED\xA0\x80" + family + "\xF0";
    EXPECT_EQ(characterCount(text), characterCount(repairUtf8(text)));
}

TEST(StringsTest, LargeTextIsCountedInOnePass) {
    std::string text;
    for (int i = 0; i < 100000; ++i) text += eAcute + family + "a";
    EXPECT_EQ(characterCount(text), 300000u);
    EXPECT_EQ(suffixCharacters(text, 2), family + "a");
    EXPECT_EQ(prefixCharacters(text, 2), eAcute + family);
}

TEST(StringsTest, SuffixOfALongTextAgreesWithTheWholeText) {
    // Clusters whose boundaries depend on what stands before them: joiner
    // sequences, flags paired from the start of their run, a base with fifty
    // marks, a conjunct across a virama, and bytes that are no UTF-8.
    std::string zalgo = "e";
    for (int i = 0; i < 50; ++i) zalgo += "\u0301";
    const std::vector<std::string> pieces{family, "\U0001F1E9\U0001F1EA", zalgo, "\u0915\u094D\u0937", "a",
                                          "\xE2\x82", "\r\n", eAcute};
    std::string text;
    // The index formula scatters the eight pieces so each sits beside various others; i = 3 gives
    // 21 + 1 = 22, piece 6.
    for (int i = 0; i < 400; ++i) text += pieces[static_cast<std::size_t>(i * 7 + i / 3) % pieces.size()];
    // An odd run of 301 regional indicators pairs from its start, so the last stands alone; a
    // suffix can only find that by counting the run back to its beginning.
    for (int flags = 0; flags < 301; ++flags) text += "\U0001F1E9";
    // Cuts every 7 bytes through the last 1500, so many end inside a multi-byte sequence, a mark
    // run or the flag run.
    for (std::size_t cut = text.size() - 1500; cut <= text.size(); cut += 7) {
        const std::string_view part(text.data(), cut);
        const auto all = characters(part);
        for (std::size_t n = 1; n <= 4; ++n) {
            const std::size_t from = all.size() > n ? all.size() - n : 0;
            const std::size_t offset = from < all.size() ? static_cast<std::size_t>(all[from].data() - part.data()) : cut;
            ASSERT_EQ(suffixCharacters(part, n), part.substr(offset)) << cut << " " << n;
        }
    }
}

TEST(StringsTest, RepairReplacesEachMaximalBadSubpart) {
    struct Case {
        const char* name;
        std::string input;
        std::string repaired;
    };
    const std::string fffd = "\uFFFD";
    const std::vector<Case> cases = {
        {"valid stays", "a\u00E9\U0001F600", "a\u00E9\U0001F600"},
        {"truncated 3-byte", std::string("a\xE2\x82") + "b", "a" + fffd + "b"},
        {"truncated at end", "\xF0\x9F\x98", fffd},
        {"overlong slash", "\xC0\xAF", fffd + fffd},
        {"overlong 3-byte nul", "\xE0\x80\x80", fffd + fffd + fffd},
        {"encoded surrogate", "\xED\xA0\x80", fffd + fffd + fffd},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},
        {"lone continuation", "\x80", fffd},
        {"invalid lead bytes", "\xFE\xFF", fffd + fffd},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(repairUtf8(c.input), c.repaired);
        // Valid exactly when repair changes nothing; the conversions and the UTF-16 length must
        // see the same replacements as repairUtf8.
        EXPECT_EQ(isValidUtf8(c.input), c.input == c.repaired);
        EXPECT_TRUE(isValidUtf8(repairUtf8(c.input)));
        EXPECT_EQ(fromUtf16(toUtf16(c.input)), c.repaired);
        EXPECT_EQ(fromUtf32(toUtf32(c.input)), c.repaired);
        EXPECT_EQ(utf16Length(c.input), toUtf16(c.repaired).size());
    }
}

TEST(StringsTest, ConversionsRepairLoneSurrogatesAndBadScalars) {
    // Each unpaired UTF-16 surrogate becomes one U+FFFD, as do scalars that are surrogates or
    // above U+10FFFF.
    EXPECT_EQ(fromUtf16(u"a\xD800" u"b"), "a\uFFFDb");
    EXPECT_EQ(fromUtf16(u"\xDC00"), "\uFFFD");
    EXPECT_EQ(fromUtf16(u"\U0001F600"), "\U0001F600");
    EXPECT_EQ(fromScalar(0xD800), "\uFFFD");
    EXPECT_EQ(fromScalar(0x110000), "\uFFFD");
    EXPECT_EQ(fromScalar(0x1F600), "\U0001F600");
    EXPECT_EQ(toUtf16("a\U0001F600"), u"a\U0001F600");
    EXPECT_EQ(toUtf32("a\U0001F600"), U"a\U0001F600");
}

TEST(StringsTest, Utf16OffsetsBothWaysRoundDownInsideSequences) {
    // bytes:  a=0 | 😀=1..4 | é=5..6 | b=7 | end=8
    // units:  a=0 | 😀=1..2 | é=3    | b=4 | end=5
    const std::string text = "a\U0001F600\u00E9b";
    ASSERT_EQ(utf16Length(text), 5u);
    const std::vector<std::pair<std::size_t, std::size_t>> utf8To16 = {
        {0, 0}, {1, 1}, {2, 1}, {4, 1}, {5, 3}, {6, 3}, {7, 4}, {8, 5}, {99, 5}};
    for (auto [bytes, units] : utf8To16) EXPECT_EQ(utf16Offset(text, bytes), units) << bytes;
    const std::vector<std::pair<std::size_t, std::size_t>> utf16To8 = {
        {0, 0}, {1, 1}, {2, 1}, {3, 5}, {4, 7}, {5, 8}, {99, 8}};
    for (auto [units, bytes] : utf16To8) EXPECT_EQ(utf8Offset(text, units), bytes) << units;
}

TEST(StringsTest, TrimSets) {
    struct Case {
        std::string text;
        std::string trimmedWhitespace;
        std::string trimmedBoth;
    };
    // Two sets: trimWhitespace takes space separators and tab, trimWhitespaceAndNewlines also line
    // and paragraph breaks, NEL, VT and FF; neither takes format characters, ill-formed bytes or
    // marks.
    const std::vector<Case> cases = {
        {"", "", ""},
        {" \t a b \t ", "a b", "a b"},
        {"\u3000x\u3000", "x", "x"},                                   // ideographic space is Zs
        {"\u00A0x\u202F", "x", "x"},                                   // no-break spaces are Zs
        {"\nx\r\n", "\nx\r\n", "x"},                                   // line breaks only in the wider set
        {"\u2028x\u2029", "\u2028x\u2029", "x"},                       // Zl, Zp
        {"\u0085x\x0B\x0C", "\u0085x\x0B\x0C", "x"},                   // NEL, VT, FF
        {"\u200Bx\u200B", "\u200Bx\u200B", "\u200Bx\u200B"},           // zero width space is Cf
        {" \xFF ", "\xFF", "\xFF"},                                    // bad bytes are not space
        {" \u0301 ", "\u0301", "\u0301"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(trimWhitespace(c.text), c.trimmedWhitespace);
        EXPECT_EQ(trimWhitespaceAndNewlines(c.text), c.trimmedBoth);
        EXPECT_EQ(isBlank(c.text), c.trimmedBoth.empty());
    }
    EXPECT_TRUE(isBlank(" \t\r\n\u3000\u2028"));
    EXPECT_FALSE(isWhitespace(U'\n'));
    EXPECT_TRUE(isWhitespaceOrNewline(U'\n'));
}

TEST(StringsTest, CaseMappingIsLocaleFree) {
    struct Case {
        std::string text, lower, upper, fold;
    };
    // ß upper-cases and folds to ss, changing length; a word-final capital sigma lowers to final
    // sigma but folds to plain sigma; ill-formed bytes come out as U+FFFD.
    const std::vector<Case> cases = {
        {"Hello", "hello", "HELLO", "hello"},
        {"Stra\u00DFe", "stra\u00DFe", "STRASSE", "strasse"},
        {"I\u0131", "i\u0131", "II", "i\u0131"},                    // dotless ı stays
        {"\u0130", "i\u0307", "\u0130", "i\u0307"},                // dotted İ: root rules, not Turkish
        {"\u03A3\u039F\u03A3", "\u03C3\u03BF\u03C2", "\u03A3\u039F\u03A3", "\u03C3\u03BF\u03C3"},
        {"a\xFF", "a\uFFFD", "A\uFFFD", "a\uFFFD"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(lowercased(c.text), c.lower);
        EXPECT_EQ(uppercased(c.text), c.upper);
        EXPECT_EQ(caseFolded(c.text), c.fold);
    }
}

// folded drops case and marks: composed é, decomposed e + U+0301 and plain e all end as e, while
// the result stays composed where no mark is lost, as the Hangul syllable shows.
TEST(StringsTest, FoldingIgnoresCaseAndDiacritics) {
    EXPECT_EQ(folded("Caf\u00E9"), folded("cafe"));
    EXPECT_EQ(folded("CAF" + eAcute), "cafe");
    EXPECT_EQ(folded("Stra\u00DFe"), "strasse");
    EXPECT_EQ(folded("\u0130stanbul"), "istanbul");
    EXPECT_EQ(folded("\u1FB3"), "\u03B1");  // alpha with ypogegrammeni loses the mark
    EXPECT_EQ(folded("\uAC01"), "\uAC01");  // Hangul recomposes
    EXPECT_NE(folded("cafe"), folded("cafes"));
}

TEST(StringsTest, NormalizationAndCanonicalEquality) {
    const std::string composed = "caf\u00E9";
    const std::string decomposed = "caf" + eAcute;
    EXPECT_EQ(nfc(decomposed), composed);
    EXPECT_EQ(nfd(composed), decomposed);
    EXPECT_EQ(nfc(gak), "\uAC01");
    EXPECT_EQ(nfd("\uAC01"), gak);
    EXPECT_EQ(nfc("a\xFF"), "a\uFFFD");
    EXPECT_TRUE(canonicallyEqual(composed, decomposed));
    EXPECT_TRUE(canonicallyEqual("\u212B", "\u00C5"));                   // Angstrom sign
    EXPECT_TRUE(canonicallyEqual("q\u0307\u0323", "q\u0323\u0307"));     // mark order
    EXPECT_FALSE(canonicallyEqual("cafe", composed));
    // Only canonical equivalence counts: a ligature equal to fi by compatibility alone differs,
    // and so does case.
    EXPECT_FALSE(canonicallyEqual("\uFB01", "fi"));                      // compatibility only
    EXPECT_FALSE(canonicallyEqual("a", "A"));
}

// Matches are found left to right without overlap and the inserted text is never searched again,
// so a replacement holding the pattern cannot loop; an empty pattern would match everywhere and is
// left alone.
TEST(StringsTest, ReplacedAllGoesLeftToRightAndLeavesAnEmptyPatternAlone) {
    struct Case {
        std::string_view text, what, with, expected;
    } cases[] = {
        {"a-b-c", "-", "+", "a+b+c"},
        {"aaaa", "aa", "a", "aa"},         // not overlapping, the replacement not searched again
        {"abab", "ab", "abab", "abababab"},  // a replacement holding the pattern ends
        {"it’s", "’", "'", "it's"},
        {"x.y.z", ".", "", "xyz"},
        {"text", "", "+", "text"},  // an empty pattern replaces nothing
        {"", "a", "b", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(replacedAll(c.text, c.what, c.with), c.expected) << c.text << " / " << c.what;
}
