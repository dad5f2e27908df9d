/*
 * Exercises the snippets shelf: the one-line preview of a snippet's text, and the panel's list
 * rows, shortcut badge, pressed fill, taps and empty state. It also checks that the switch between
 * the clipboard and snippets shelves keeps its tab order in both layout directions. Each view is
 * built in a ui::Host at a fixed size, and nodes are found by accessibility identifier or by node
 * type.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Platform/UI/Host.hpp"
#include "VelmoranKit/Design/KeyboardColors.hpp"
#include "VelmoranKit/Keyboard/SnippetsPanel.hpp"

namespace velmoran {
namespace {

namespace ui = platform::ui;

// In the preview, {date}, {time}, {day} and {clipboard} become bracketed labels and {cursor}
// becomes an ellipsis, while unknown or unclosed braces stay as typed. Runs of spaces, tabs and
// line breaks collapse to one space, and the ends are trimmed.
TEST(SnippetRow, PreviewsOnOneLine) {
    struct Case {
        const char* text;
        const char* preview;
    };
    for (const Case& c : {
             Case{"Hi {date}  {cursor} {name}\nbye", "Hi [Date] \u2026 {name} bye"},
             Case{"{time}{day}{clipboard}", "[Time][Weekday][Clipboard]"},
             Case{"  \t lead and trail \t ", "lead and trail"},
             Case{"a\n\n\nb", "a b"},
             Case{"{date", "{date"},
             Case{"(.*)+ [x] {DATE} $1", "(.*)+ [x] {DATE} $1"},
             Case{"", ""},
         }) {
        EXPECT_EQ(SnippetRow::preview(c.text), c.preview) << c.text;
    }
    const std::string long_(10000, 'x');
    // The preview does not shorten long text: all 10000 characters come back.
    EXPECT_EQ(SnippetRow::preview(long_), long_);
}

// A row is named "snippet-" plus its shortcut. Without a shortcut, it uses the id's first six
// characters in capitals, "1B2C3D" here.
TEST(SnippetsPanel, RowsBadgesAndPicks) {
    const std::vector<Snippet> items{
        Snippet{"7F3A9C2E-0000-4000-8000-000000000001", "Running late", "Late {time}", "rlate", Snippet::Kind::reply},
        Snippet{"1b2c3d4e-0000-4000-8000-000000000002", "   ", "Meeting\n  notes   for all of us, with a long tail of words here",
                "", Snippet::Kind::template_},
    };
    std::vector<std::string> picked;
    auto host = ui::Host::of(SnippetsPanel{items, [&](const Snippet& s) { picked.push_back(s.id); }}, {402, 300});
    ASSERT_TRUE(host->find("snippets-list"));
    EXPECT_FALSE(host->find("snippets-empty"));
    ASSERT_TRUE(host->find("snippet-rlate"));
    ASSERT_TRUE(host->find("snippet-1B2C3D"));
    const ui::Node* badge = host->find("shortcut-badge");
    ASSERT_TRUE(badge);
    EXPECT_EQ(badge->a11y->label, "Shortcut rlate");
    EXPECT_EQ(host->findAll("RoundedRectangle").size() >= 1, true);
    bool titled = false;
    // The blank title falls back to the collapsed text. The expected title is that text's first 40
    // characters, ending at "long".
    for (const ui::Node* text : host->findAll("Text")) titled |= text->text->text == "Meeting notes for all of us, with a long";
    EXPECT_TRUE(titled);
    EXPECT_TRUE(host->tap("snippet-rlate"));
    EXPECT_EQ(picked, std::vector<std::string>{items[0].id});
    // The pressed row shows the soft fill.
    host->press("snippet-1B2C3D");
    bool soft = false;
    for (const ui::Node* shape : host->findAll("RoundedRectangle")) {
        soft |= shape->fillPaint && shape->fillPaint->color && *shape->fillPaint->color == KeyboardColors::system().soft;
    }
    EXPECT_TRUE(soft);
    host->release("snippet-1B2C3D");
    EXPECT_EQ(picked.size(), 2u);

    // Without snippets the panel shows its empty node and no list, and the pick callback is null.
    auto empty = ui::Host::of(SnippetsPanel{{}, nullptr}, {402, 300});
    ASSERT_TRUE(empty->find("snippets-empty"));
    EXPECT_FALSE(empty->find("snippets-list"));
}

// Only rows are named "snippet-" and a shortcut, so a snippet whose shortcut
// is "badge" is found as itself and no part of a row takes a row's name.
TEST(SnippetsPanel, OnlyRowsAreNamedSnippet) {
    const std::vector<Snippet> items{
        Snippet{"7F3A9C2E-0000-4000-8000-000000000001", "Badge", "Show the badge", "badge", Snippet::Kind::reply},
        Snippet{"1B2C3D4E-0000-4000-8000-000000000002", "Running late", "Late", "rlate", Snippet::Kind::reply},
    };
    std::vector<std::string> picked;
    auto host = ui::Host::of(SnippetsPanel{items, [&](const Snippet& s) { picked.push_back(s.id); }}, {402, 300});
    std::vector<std::string> named;
    // The walk visits every node recursively and collects each identifier that starts with
    // "snippet-".
    std::function<void(const ui::Node&)> walk = [&](const ui::Node& node) {
        if (node.a11y->identifier.starts_with("snippet-")) named.push_back(node.a11y->identifier);
        for (const auto& child : node.children) walk(child);
    };
    walk(host->tree());
    // Exactly the two rows, in list order, carry the prefix. The badge of the "badge" shortcut
    // does not.
    EXPECT_EQ(named, (std::vector<std::string>{"snippet-badge", "snippet-rlate"}));
    EXPECT_TRUE(host->tap("snippet-badge"));
    EXPECT_EQ(picked, std::vector<std::string>{items[0].id});
}

TEST(ShelfSwitch, TabsStayLeftToRight) {
    // Raw shelf names are matched exactly, so "Clipboard" with a capital finds nothing.
    EXPECT_EQ(rawValue(KeyboardShelf::snippets), "snippets");
    EXPECT_EQ(fromKeyboardShelfRaw("clipboard"), KeyboardShelf::clipboard);
    EXPECT_FALSE(fromKeyboardShelfRaw("Clipboard"));
    for (const auto direction : {ui::LayoutDirection::leftToRight, ui::LayoutDirection::rightToLeft}) {
        KeyboardShelf shelf = KeyboardShelf::clipboard;
        auto host = ui::Host::of(ShelfSwitch{KeyboardShelf::clipboard, [&](KeyboardShelf s) { shelf = s; }}, {402, 60},
                                 ui::Env().with(ui::layoutDirection, direction));
        const ui::Node* clip = host->find("shelf-clipboard");
        const ui::Node* snips = host->find("shelf-snippets");
        ASSERT_TRUE(clip && snips);
        // Clipboard stays left of snippets even when the layout direction is right to left.
        EXPECT_LT(clip->frame.minX(), snips->frame.minX());
        EXPECT_TRUE(clip->a11y->isSelected);
        EXPECT_FALSE(snips->a11y->isSelected);
        EXPECT_TRUE(host->tap("shelf-snippets"));
        EXPECT_EQ(shelf, KeyboardShelf::snippets);
        bool bold = false;
        // The view was built with clipboard selected, so "Clipboard" must still be semibold after
        // the tap, which only reports the new shelf through the callback.
        for (const ui::Node* text : host->findAll("Text")) {
            if (text->text->text == "Clipboard") bold = text->text->font.weight == ui::FontWeight::semibold;
        }
        EXPECT_TRUE(bold);
    }
}

}  // namespace
}  // namespace velmoran
