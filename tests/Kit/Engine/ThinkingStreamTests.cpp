#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Engine/ThinkingStream.hpp"

using velmoran::RunEvent;
using velmoran::ThinkingStream;
namespace platform = velmoran::platform;

namespace {

struct Sent {
    std::vector<std::string> texts;
    ThinkingStream stream{[this](const RunEvent& event) {
        const auto* thinking = event.as<RunEvent::Thinking>();
        ASSERT_NE(thinking, nullptr);
        texts.push_back(thinking->text);
    }};
};

std::string repeat(std::string_view unit, std::size_t times) {
    std::string out;
    out.reserve(unit.size() * times);
    for (std::size_t i = 0; i < times; ++i) out += unit;
    return out;
}

// The rules as they read, counting every text from scratch: what the stream
// must match while counting only what is new.
struct Reference {
    std::vector<std::string> texts;
    std::string text, sent;

    static bool beginsWith(const std::string& text, const std::string& start) {
        if (!text.starts_with(start)) return false;
        return start.empty() || platform::characterCount(start) + platform::characterCount(text.substr(start.size())) ==
                                    platform::characterCount(text);
    }
    void decide(bool lineEnded) {
        const auto now = platform::characterCount(text), before = platform::characterCount(sent);
        if (lineEnded || (now >= before && now - before >= 48) || !beginsWith(text, sent)) {
            sent = text;
            texts.push_back(text);
        }
    }
    void set(const std::string& whole) {
        text = std::string(platform::suffixCharacters(whole, ThinkingStream::limit));
        decide(text.ends_with('\n'));
    }
    void add(const std::string& piece) {
        if (piece.empty()) return;
        text = std::string(platform::suffixCharacters(text + piece, ThinkingStream::limit));
        decide(piece.find('\n') != std::string::npos);
    }
};

}  // namespace

TEST(ThinkingStream, SendsOnLineEndsOn48NewCharactersAndOnRewrites) {
    Sent s;
    s.stream.set(repeat("a", 47));
    EXPECT_TRUE(s.texts.empty()) << "47 characters without a line end";
    s.stream.set(repeat("a", 48));
    ASSERT_EQ(s.texts, std::vector<std::string>{repeat("a", 48)});

    s.stream.set(repeat("a", 48) + "b\n");
    EXPECT_EQ(s.texts.back(), repeat("a", 48) + "b\n") << "a line end is sent however little grew";

    s.stream.set("Rethinking.");
    EXPECT_EQ(s.texts.back(), "Rethinking.") << "a rewritten, shorter text is sent at once";

    s.stream.set("");
    EXPECT_EQ(s.texts.back(), "") << "emptied after something was sent";
    EXPECT_EQ(s.texts.size(), 4u);
}

TEST(ThinkingStream, HeldBackTextLeavesOnFinishOnce) {
    Sent s;
    s.stream.set("");
    s.stream.finish();
    EXPECT_TRUE(s.texts.empty()) << "nothing to send for an empty text";

    s.stream.set("Let me think");
    s.stream.finish();
    s.stream.finish();
    EXPECT_EQ(s.texts, std::vector<std::string>{"Let me think"});

    s.stream.set("Let me think\n");
    s.stream.finish();
    EXPECT_EQ(s.texts.size(), 2u) << "finish right after a send emits nothing";
}

TEST(ThinkingStream, AddLooksForALineEndAnywhereInThePiece) {
    Sent s;
    s.stream.add("");
    s.stream.finish();
    EXPECT_TRUE(s.texts.empty());
    s.stream.add("First");
    s.stream.add(" step\nand");
    ASSERT_EQ(s.texts, std::vector<std::string>{"First step\nand"});
    s.stream.add(repeat("x", 47));
    EXPECT_EQ(s.texts.size(), 1u);
    s.stream.add("y");
    EXPECT_EQ(s.texts.back(), "First step\nand" + repeat("x", 47) + "y");
}

TEST(ThinkingStream, TheWindowSlidesAndNeverSplitsACharacter) {
    // Emoji of several scalars, flags (a pair of regional indicators each),
    // a combining accent and Hangul jamo: the cut keeps whole characters.
    const std::vector<std::string> units{"👍🏽", "👨‍👩‍👧", "🇰🇷", "e\u0301", "\u1100\u1161\u11A8", "\r\n"};
    for (const auto& unit : units) {
        SCOPED_TRACE(unit);
        Sent s;
        const std::string whole = "x" + repeat(unit, ThinkingStream::limit + 7);
        s.stream.set(whole);
        ASSERT_EQ(s.texts.size(), 1u);
        EXPECT_EQ(s.texts[0], repeat(unit, ThinkingStream::limit));
        EXPECT_TRUE(platform::isValidUtf8(s.texts[0]));

        // Growing by one more character slides the window: sent again.
        s.stream.set(whole + "z");
        ASSERT_EQ(s.texts.size(), 2u);
        EXPECT_EQ(s.texts[1], repeat(unit, ThinkingStream::limit - 1) + "z");
    }

    // Flags after an odd regional indicator: the pairs count from the start
    // of the run, so a cut by position alone would split every flag.
    Sent s;
    const std::string odd = "🇰" + repeat("🇰🇷", ThinkingStream::limit);
    s.stream.set(odd);
    // Pairs: 🇰🇰 🇷🇰 ... 🇷🇰 and a lone 🇷 at the end.
    EXPECT_EQ(s.texts.at(0), "🇷" + repeat("🇰🇷", ThinkingStream::limit - 1));
    EXPECT_EQ(s.texts.at(0), std::string(platform::suffixCharacters(odd, ThinkingStream::limit)));
}

TEST(ThinkingStream, ATextThatShrinksPastTheLimitIsCutFromItsNewEnd) {
    Sent s;
    std::string whole;
    for (int i = 0; i < 7000; ++i) whole += static_cast<char>('a' + i % 26);
    s.stream.set(whole);
    const std::string shorter = whole.substr(0, 6500);
    s.stream.set(shorter);
    ASSERT_EQ(s.texts.size(), 2u);
    EXPECT_EQ(s.texts[1], shorter.substr(500));
    s.stream.set("short again");
    EXPECT_EQ(s.texts.back(), "short again");
}

namespace {

// Feeds a mixed text crossing the limit as growing prefixes (set) and as
// pieces (add), cut at the given byte offsets, and compares every event with
// the rules counted from scratch.
void matchesRecounting(bool betweenScalars) {
    const std::vector<std::string> units{"Thinking about it. ", "👍🏽", "e\u0301", "🇰🇷", "한국어 ", "\n", "👨‍👩‍👧",
                                         "\r\n", "\u1100", "\u1161"};
    std::string whole;
    for (std::size_t i = 0; platform::characterCount(whole) < ThinkingStream::limit + 400; ++i)
        whole += units[(i * 7 + i / 3) % units.size()];
    std::vector<std::size_t> cuts;
    for (std::size_t at = 0; at < whole.size();) {
        at = std::min(whole.size(), at + 1 + (at * 31 % 197));
        while (betweenScalars && at < whole.size() && (static_cast<unsigned char>(whole[at]) & 0xC0) == 0x80) ++at;
        cuts.push_back(at);
    }

    Sent bySet, byAdd;
    Reference setRef, addRef;
    std::size_t from = 0;
    for (const auto at : cuts) {
        const std::string prefix = whole.substr(0, at);
        bySet.stream.set(prefix);
        setRef.set(prefix);
        const std::string piece = whole.substr(from, at - from);
        byAdd.stream.add(piece);
        addRef.add(piece);
        from = at;
    }
    bySet.stream.finish();
    byAdd.stream.finish();
    for (auto* ref : {&setRef, &addRef}) {
        if (ref->text != ref->sent) ref->texts.push_back(ref->text);
        // What leaves is repaired: a token may end inside a sequence.
        for (auto& text : ref->texts) text = platform::repairUtf8(text);
    }
    EXPECT_EQ(bySet.texts, setRef.texts);
    EXPECT_EQ(byAdd.texts, addRef.texts);
    EXPECT_EQ(bySet.texts.back(), std::string(platform::suffixCharacters(whole, ThinkingStream::limit)));
}

}  // namespace

TEST(ThinkingStream, GrowingAPieceAtATimeMatchesRecountingEveryTime) {
    // Cut between scalars, so often inside a character, as tokens are.
    matchesRecounting(true);
}

TEST(ThinkingStream, TokensCutInsideAByteSequenceAreCountedWhenComplete) {
    matchesRecounting(false);
}
