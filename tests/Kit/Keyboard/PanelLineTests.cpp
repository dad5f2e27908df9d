/*
 * Tests the line that holds a panel field's text while the user types in it. The tests cover a
 * 120-character limit counted as the platform counts characters, line feeds that end typing
 * through onDone, caret moves clamped to the text, deleting, composing and the context the
 * keyboard reads. The tests then check the ten panel tile kinds' symbols, colours and drawn
 * images. Last come the keyboard metric colours in light and dark appearance, the keyboard height
 * and the environment defaults.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "Platform/Foundation/Strings.hpp"
#include "Platform/UI/Host.hpp"
#include "VelmoranKit/Design/Design.hpp"
#include "VelmoranKit/Keyboard/KeyboardView.hpp"
#include "VelmoranKit/Keyboard/PanelLine.hpp"

namespace velmoran {
namespace {

namespace ui = platform::ui;

// Repeats piece n times; with n at zero or below the loop never runs and the result is empty.
std::string times(std::string_view piece, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += piece;
    return out;
}

// The whole line, before and after the caret, must stay within 120 characters: 118 + 2 takes both,
// 120 takes nothing, and 100 before plus 10 after leaves room for only ten of thirteen typed
// characters. A line already at 130 is kept as it is but takes nothing more.
TEST(PanelLine, KeepsToTheLengthRule) {
    struct Case {
        const char* name;
        std::string before, after, typed, expectBefore;
    };
    // A skin-toned emoji counts as one character, so 119 of them take the é and drop what follows
    // it. A combining mark joins the last letter and adds no character, so even a full line takes
    // it.
    const Case cases[] = {
        {"two at 118", times("a", 118), "", "ab", times("a", 118) + "ab"},
        {"nothing at 120", times("a", 120), "", "c", times("a", 120)},
        {"ten after the caret", times("a", 100), times("z", 10), "bcdefghijklmn", times("a", 100) + "bcdefghijk"},
        {"longer kept", times("a", 130), "", "x", times("a", 130)},
        {"emoji count once", times("👍🏽", 119), "", "é🇰🇷", times("👍🏽", 119) + "é"},
        {"a mark joins its letter", times("a", 120), "", "\xCC\x81", times("a", 119) + "a\xCC\x81"},
    };
    for (const Case& c : cases) {
        PanelLine line("title", c.before + c.after);
        // Moves back by the character count of the text after the caret, not its byte count, so
        // the caret lands where before ends even with emoji.
        line.moveCursor(-static_cast<std::int64_t>(platform::characterCount(c.after)));
        line.insertText(c.typed);
        EXPECT_EQ(line.before(), c.expectBefore) << c.name;
        // The text after the caret is never trimmed to make room.
        EXPECT_EQ(line.after(), c.after) << c.name;
    }
}

TEST(PanelLine, LineFeedsEndTheTyping) {
    PanelLine line("subject", "hi");
    int done = 0;
    line.onDone = [&] { ++done; };
    line.insertText("ab\n");
    // The letters before the line feed go in, the line feed itself does not, and onDone runs once;
    // a lone line feed runs it again.
    EXPECT_EQ(line.text(), "hiab");
    EXPECT_EQ(done, 1);
    line.insertText("\n");
    EXPECT_EQ(line.text(), "hiab");
    EXPECT_EQ(done, 2);
    PanelLine full("subject", times("a", 130));
    full.insertText("x\ny");  // no length limit on this road
    EXPECT_EQ(full.text(), times("a", 130) + "xy");
    PanelLine unset("subject", "");
    unset.insertText("\n");  // no one listening: nothing happens
    EXPECT_EQ(unset.text(), "");
}

TEST(PanelLine, DeletesMovesAndComposes) {
    PanelLine line("to", "hello");
    std::vector<std::string> told;
    // Each caret move reports the two fields it changed, before then after.
    auto subscription = line.observers().observe([&](std::string_view field) { told.emplace_back(field); });
    // A move past the start stops at the start.
    line.moveCursor(-100);
    EXPECT_EQ(line.before(), "");
    EXPECT_EQ(line.after(), "hello");
    EXPECT_EQ(told, (std::vector<std::string>{"before", "after"}));
    // At the start there is nothing to delete, so the text stays whole.
    line.deleteBackward();
    EXPECT_EQ(line.text(), "hello");
    line.moveCursor(100);
    EXPECT_EQ(line.before(), "hello");
    line.moveCursor(-2);
    EXPECT_EQ(line.after(), "lo");
    // Even the extremes of std::int64_t only clamp the caret to an end; the text is never touched.
    for (const std::int64_t far : {std::int64_t{1'000'000'000}, std::int64_t{-1'000'000'000},
                                   std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::min()}) {
        line.moveCursor(far);
        EXPECT_EQ(line.text(), "hello");
    }
    line.moveCursor(100);
    // With the caret at the end, the edit replaces the one character before it, the o, with the
    // composed syllable.
    line.compose(HangulComposer::Edit(1, "한"));
    EXPECT_EQ(line.text(), "hell한");
    EXPECT_EQ(line.documentContextBeforeInput(), "hell한");
    EXPECT_EQ(line.documentContextAfterInput(), "");
    // The line has no selection and does not take marked text.
    EXPECT_FALSE(line.selectedText());
    EXPECT_FALSE(line.canMark());
    EXPECT_EQ(line.field(), "to");

    PanelLine emoji("x", "e\xCC\x81👍🏽");
    // The emoji with its modifier goes as one character, leaving the letter and its mark.
    emoji.deleteBackward();
    EXPECT_EQ(emoji.text(), "e\xCC\x81");
    // One step left crosses the letter and its mark together.
    emoji.moveCursor(-1);
    EXPECT_EQ(emoji.after(), "e\xCC\x81");
}

// Each of the ten kinds is drawn with a 28-point inner frame, and its image takes the .fill form
// exactly when the base name is in the filled set.
TEST(PanelTile, TenKindsOnTheirColours) {
    EXPECT_EQ(panelTileKinds.size(), 10u);
    EXPECT_EQ(symbol(PanelTileKind::withheld), "photo.badge.exclamationmark.fill");
    EXPECT_EQ(color(PanelTileKind::voice), SkillColor::red);
    EXPECT_EQ(color(PanelTileKind::access), SkillColor::graphite);
    EXPECT_EQ(tileKind(Snippet::Kind::reply), PanelTileKind::reply);
    EXPECT_EQ(tileKind(Snippet::Kind::template_), PanelTileKind::template_);
    EXPECT_EQ(tileKind(Snippet::Kind::prompt), PanelTileKind::prompt);
    for (const PanelTileKind kind : panelTileKinds) {
        auto host = ui::Host::of(PanelTile{kind});
        const ui::Node* tile = host->findTag("SkillTile");
        ASSERT_TRUE(tile);
        EXPECT_EQ(tile->children[0].children[0].frameSpec->width, 28);
        const ui::Node* glyph = host->findTag("Image");
        ASSERT_TRUE(glyph);
        // Works out the expected image name the same way: the base name, then .fill if the filled
        // set lists it.
        const std::string name = SkillSymbol::name(std::string(symbol(kind)));
        EXPECT_EQ(glyph->symbol, SkillSymbol::filled().contains(name) ? name + ".fill" : name);
    }
    auto reply = ui::Host::of(PanelTile{tileKind(Snippet::Kind::reply)});
    // A reply snippet's tile draws the filled arrow.
    EXPECT_EQ(reply->findTag("Image")->symbol, "arrowshape.turn.up.left.fill");
}

TEST(KeyboardMetrics, ColoursFollowTheAppearance) {
    struct Case {
        const ui::Color& color;
        const char* light;
        const char* dark;
    };
    for (const Case& c : {Case{KeyboardMetrics::plate(), "#E7E8EC", "#2D2D2E"}, Case{KeyboardMetrics::key(), "#FFFFFF", "#585858"},
                          Case{KeyboardMetrics::label(), "#000000", "#F5F5F5"},
                          Case{KeyboardMetrics::onLabel(), "#FFFFFF", "#1C1C1E"}}) {
        // Each metric colour must resolve in light mode to its light hex and in dark mode to its
        // dark hex; the plain hex colours serve as references resolved in light mode.
        EXPECT_EQ(c.color.resolve(ui::Appearance::aqua), ui::Color::hex(c.light).resolve(ui::Appearance::aqua));
        EXPECT_EQ(c.color.resolve(ui::Appearance::darkAqua), ui::Color::hex(c.dark).resolve(ui::Appearance::aqua));
    }
    EXPECT_EQ(KeyboardMetrics::height, 211);
    EXPECT_NE((KeyFade{true, false}), (KeyFade{true, true}));
    const ui::Env env;
    // A fresh environment has no headroom, is not a picture and has no callout preview; with()
    // returns an environment carrying the given preview.
    EXPECT_EQ(env[keyboardHeadroom], 0);
    EXPECT_FALSE(env[keyboardIsPicture]);
    EXPECT_FALSE(env[keyCalloutPreview]);
    EXPECT_EQ(env.with(keyCalloutPreview, std::optional<Key>(Key::space()))[keyCalloutPreview], Key::space());
}

}  // namespace
}  // namespace velmoran
