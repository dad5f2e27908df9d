// Cutting long texts into pieces: sizes, the white space around pieces, and
// fenced code kept whole.
#include <gtest/gtest.h>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Engine/Pieces.hpp"

namespace velmoran {
namespace {

using Pieces::Piece;

// Rebuilds the input from the pieces in order. Tests compare the result with the original to prove
// no character was dropped or moved.
std::string joined(const std::vector<Piece>& pieces) {
    std::string out;
    for (const Piece& p : pieces) out += p.lead + p.text + p.gap;
    return out;
}

// Sentences of exactly `length` characters (the stop included), each followed by one space.
std::string sentences(std::size_t count, std::size_t length) {
    // Each sentence is length − 1 copies of a letter plus its stop, then one space, so it takes
    // length + 1 characters. The letter cycles A to Z so that neighbouring sentences differ.
    std::string out;
    for (std::size_t i = 0; i < count; ++i) {
        out += std::string(length - 1, static_cast<char>('A' + i % 26));
        out += ". ";
    }
    return out;
}

TEST(Prose, BlankGivesNothing) {
    // Text that is empty or only white space gives no pieces at all, not one blank piece.
    EXPECT_TRUE(Pieces::prose("", 500).empty());
    EXPECT_TRUE(Pieces::prose(" \n\t\n  ", 500).empty());
}

TEST(Prose, ShortTextStaysWholeWithItsSpacing) {
    const auto pieces = Pieces::prose("\n\n  Hello there.\nBye. \n", 500);
    // The fields run text, gap, asIs, lead. White space before the text becomes the lead and white
    // space after it becomes the gap. The newline inside stays in the text.
    EXPECT_EQ(pieces, (std::vector<Piece>{{"Hello there.\nBye.", " \n", false, "\n\n  "}}));
}

TEST(Prose, AThirdOverTheSizeIsStillOnePiece) {
    // 666 characters of one sentence stay whole at size 500; 667 are cut.
    const std::string word = "word ";
    std::string text;
    while (text.size() < 666) text += word;
    // The text is cut to exactly 666 characters and ends with a stop, so it is one sentence. 500
    // plus a third is 666⅔, so 666 fits.
    text.resize(666);
    text.back() = '.';
    EXPECT_EQ(Pieces::prose(text, 500).size(), 1u);
    // One more character makes it 667, just past the allowance.
    text.insert(0, "x");
    EXPECT_GT(Pieces::prose(text, 500).size(), 1u);
}

TEST(Prose, SentencesArePackedUpToTheSize) {
    // Twelve sentences of 100 characters (101 with their space): four to a piece of 500.
    const std::string text = sentences(12, 100);
    // At 240, two sentences take 202 characters and a third would make 303, so there are six
    // pieces of two. At 500, four take 404 and a fifth would make 505. The extra third therefore
    // applies only to a single sentence, not to packing several.
    for (const std::size_t size : {240u, 500u}) {
        SCOPED_TRACE(size);
        const auto pieces = Pieces::prose(text, size);
        EXPECT_EQ(joined(pieces), text);
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            const Piece& p = pieces[i];
            // The size limit counts lead and gap along with the text.
            EXPECT_LE(platform::characterCount(p.lead + p.text + p.gap), size);
            EXPECT_FALSE(p.asIs);
            EXPECT_TRUE(p.lead.empty());  // the space between sentences goes with the one before
            if (i + 1 < pieces.size()) {
                EXPECT_EQ(p.gap, " ");
            }
        }
        EXPECT_EQ(pieces.size(), size == 500 ? 3u : 6u);
    }
}

TEST(Prose, LongSentenceIsCutAtSpaces) {
    std::string text;
    // The 300 six-character words and the end make one sentence of 1,804 characters. That is far
    // past the 320 allowed at size 240, so it has to be cut between words.
    for (int i = 0; i < 300; ++i) text += "word" + std::to_string(i % 10) + " ";
    text += "end.";
    const auto pieces = Pieces::prose(text, 240);
    ASSERT_GT(pieces.size(), 1u);
    EXPECT_EQ(joined(pieces), text);
    for (std::size_t i = 0; i + 1 < pieces.size(); ++i) {
        // The last piece is left out of the check, since only pieces followed by a cut end in a
        // single space.
        EXPECT_LE(platform::characterCount(pieces[i].text), 240u);
        EXPECT_EQ(pieces[i].gap, " ");
    }
}

TEST(Prose, OneHugeWordIsOnePiece) {
    // A word with no space in it can't be cut. All 100,000 characters must land in one piece's
    // text.
    const std::string word(100000, 'x');
    const auto pieces = Pieces::prose("Start here. " + word + " and the end.", 500);
    EXPECT_EQ(joined(pieces), "Start here. " + word + " and the end.");
    bool whole = false;
    for (const Piece& p : pieces) whole = whole || p.text == word;
    EXPECT_TRUE(whole);
}

TEST(Prose, CharactersNotBytesAreCounted) {
    // 600 Hangul syllables (1,800 bytes) in sentences of 60: within 666 at size 500.
    std::string text;
    for (int i = 0; i < 10; ++i) {
        for (int j = 0; j < 59; ++j) text += "가";
        text += ".";
    }
    EXPECT_EQ(Pieces::prose(text, 500).size(), 1u);
}

TEST(Split, WithoutFencesIsProse) {
    const std::string text = sentences(12, 100);
    // Without a fence, split gives exactly what prose gives.
    EXPECT_EQ(Pieces::split(text, 500), Pieces::prose(text, 500));
    // A single ``` with no closing fence is treated as plain prose.
    const std::string lone = "Use ``` to open a block.\nThat is all.";
    EXPECT_EQ(Pieces::split(lone, 500), Pieces::prose(lone, 500));
}

TEST(Split, FencedBlocksStayWhole) {
    const std::string code = "```cpp\nint main() {\n    return 0;\n}\n```";
    const std::string text = "Look at this:\n\n" + code + "\n\n\nIt does nothing.";
    const auto pieces = Pieces::split(text, 500);
    // The blank lines before a block stay with the prose piece ahead of it as its gap. Those after
    // the block are the block's own gap, and the block is marked asIs.
    EXPECT_EQ(pieces, (std::vector<Piece>{{"Look at this:", "\n\n", false, ""},
                                          {code, "\n\n\n", true, ""},
                                          {"It does nothing.", "", false, ""}}));
    EXPECT_EQ(joined(pieces), text);
}

TEST(Split, BlocksAtTheStartInARowAndLong) {
    // This block is more than ten times the size of 240, yet it stays one asIs piece.
    const std::string big = "```\n" + std::string(3000, 'x') + "\n```";
    const std::string text = big + "\n" + "```\nsecond\n```" + "  \nAfter.";
    const auto pieces = Pieces::split(text, 240);
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(pieces[0], (Piece{big, "\n", true, ""}));
    // The spaces and newline after the second block are its gap. No empty prose piece sits between
    // the blocks.
    EXPECT_EQ(pieces[1], (Piece{"```\nsecond\n```", "  \n", true, ""}));
    EXPECT_EQ(pieces[2], (Piece{"After.", "", false, ""}));
}

TEST(Split, UnbalancedFencesAndLayoutAlwaysSurvive) {
    // Lone fences, fences inside a line, and an empty pair are all included. For these, only a
    // lossless rejoin is required.
    const std::vector<std::string> texts = {
        "```\nopen only " + sentences(10, 90),
        "  \n```a```\n```b",
        "\n\n```x```",
        sentences(8, 90) + "```\ncode\n``` " + sentences(8, 90) + "```",
        "``````",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        EXPECT_EQ(joined(Pieces::split(text, 240)), text);
    }
}

TEST(Split, LongMixedTextIsCutWithoutLoss) {
    std::string text;
    while (text.size() < 200000) text += "Ship it on 3/14.  Then tell the team!\n\n```sh\nmake  all\n```\n";
    // The final fence never closes and is followed by 20,000 characters with no space.
    text += "``` unclosed " + std::string(20000, 'z');
    const auto pieces = Pieces::split(text, 500);
    EXPECT_EQ(joined(pieces), text);
    for (const Piece& p : pieces) {
        // Blocks kept as they are may be anything. Every prose piece must carry some text.
        if (!p.asIs) {
            EXPECT_FALSE(p.text.empty());
        }
    }
}

}  // namespace
}  // namespace velmoran
