/*
 * Builds the keyboard's shelf views from plain value structs. ShelfSwitch is a two-tab switch that
 * reports the chosen shelf through setShelf. SnippetRow shows a snippet's name, a one-line preview
 * and an optional shortcut badge. SnippetsPanel scrolls a list of those rows and hands the tapped
 * snippet to pick. Colours come from the environment's keyboardColors on each body call, and
 * shelfRow sets every row's height and grouping.
 */
#include "VelmoranKit/Keyboard/SnippetsPanel.hpp"

#include <algorithm>

#include "Platform/Foundation/Strings.hpp"
#include "Platform/UI/Button.hpp"
#include "VelmoranKit/Design/KeyboardColors.hpp"
#include "VelmoranKit/Keyboard/KeyboardView.hpp"
#include "VelmoranKit/Keyboard/PanelKit.hpp"
#include "VelmoranKit/Keyboard/PanelLine.hpp"
#include "VelmoranKit/Records/SnippetFill.hpp"
#include "VelmoranKit/Skills/Words.hpp"
#include "VelmoranKit/Text/Find.hpp"

namespace velmoran {

namespace ui = platform::ui;

namespace {

// Two or more spaces in a row; preview collapses them after line breaks have become spaces.
const Find::Pattern spaceRun{" {2,}"};

// Returns a view into the caller's text without leading or trailing spaces and tabs, or an empty
// view when nothing else is there: "\t a b " gives "a b". The view lives only as long as the text
// it points into.
std::string_view trimSpacesAndTabs(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

// Any value but the clipboard maps to "snippets".
std::string_view rawValue(KeyboardShelf shelf) { return shelf == KeyboardShelf::clipboard ? "clipboard" : "snippets"; }

// Exact, case-sensitive match; any other string gives no shelf.
std::optional<KeyboardShelf> fromKeyboardShelfRaw(std::string_view raw) {
    if (raw == "clipboard") return KeyboardShelf::clipboard;
    if (raw == "snippets") return KeyboardShelf::snippets;
    return std::nullopt;
}

// ---- the switch ---------------------------------------------------------------

ui::Node ShelfSwitch::body(const ui::Env& env) const {
    const KeyboardColors& colors = env[keyboardColors];
    // The selected tab gets the semibold weight, the bar's text colour and a filled capsule; the
    // other tab stays regular in the note colour. A long title shrinks to three quarters before it
    // is cut.
    const auto tab = [&](KeyboardShelf which, const char* title, const char* id) {
        const bool selected = shelf == which;
        ui::FrameSpec high;
        high.height = 30;
        ui::Node label = ui::Text(Words::shown(title),
                                  ui::Font{15, selected ? ui::FontWeight::semibold : ui::FontWeight::regular,
                                           ui::FontDesign::standard})
                             .foregroundColor(selected ? colors.barText : colors.note)
                             .lineLimit(1)
                             .minimumScaleFactor(0.75)
                             .padding(ui::Insets::horizontal(12))
                             .framed(high);
        if (selected) {
            // The palette's lit colour when it has a key colour set, otherwise KeyboardMetrics'
            // key colour, both at 90% opacity.
            const ui::Color fill = colors.key ? colors.lit.opacity(0.9) : KeyboardMetrics::key().opacity(0.9);
            label = std::move(label).background(ui::Capsule().fill(ui::Paint(fill)));
        }
        // Copied into the button's action so the action does not reach back into this switch; an
        // empty callback makes the tap do nothing.
        const auto set = setShelf;
        return ui::view(ui::Button{std::move(label), BarIconStyle{}, [set, which] { if (set) set(which); }, id,
                                   [selected](ui::Node element, const ui::Env&) {
                                       return std::move(element).button(selected);
                                   }});
    };
    ui::FrameSpec wide;
    wide.maxWidth = ui::infinity;
    // The clipboard tab is listed first, two points from the other, inside a soft capsule
    // stretched to the bar's width.
    ui::Node tabs = ui::HStack({tab(KeyboardShelf::clipboard, "Clipboard", "shelf-clipboard"),
                                tab(KeyboardShelf::snippets, "Snippets", "shelf-snippets")},
                               2)
                        .padding(2)
                        .background(ui::Capsule().fill(ui::Paint(colors.soft.opacity(0.6))))
                        .framed(wide);
    return onBarLine(std::move(tabs), env).environment(ui::layoutDirection, ui::LayoutDirection::leftToRight);
}

// ---- rows -----------------------------------------------------------------------

std::string SnippetRow::preview(std::string_view text) {
    // Order matters. Line breaks become spaces first. Each braced token is then swapped for "…"
    // (the cursor) or its bracketed label. Only after that are space runs collapsed and the ends
    // trimmed. "Hi\n\nthere" becomes "Hi  there", then "Hi there". Tabs inside the text are kept.
    std::string out(text);
    std::replace(out.begin(), out.end(), '\n', ' ');
    for (const SnippetFill::Token token : SnippetFill::allTokens) {
        const std::string braced = "{" + std::string(rawValue(token)) + "}";
        out = platform::replacedAll(out, braced, token == SnippetFill::Token::cursor ? "\u2026" : "[" + label(token) + "]");
    }
    out = Find::replace(spaceRun, out, " ");
    return std::string(trimSpacesAndTabs(out));
}

// The shortcut is used as typed. Without one, the id is uppercased before six characters are
// taken, so an id starting "ab12cd" gives "snippet-AB12CD". Two snippets with the same shortcut
// get the same identifier.
std::string SnippetRow::identifier(const Snippet& snippet) {
    if (!snippet.shortcut.empty()) return "snippet-" + snippet.shortcut;
    return "snippet-" + std::string(platform::prefixCharacters(platform::uppercased(snippet.id), 6));
}

// A 44-point tile for the snippet's kind, then the name over the preview, each on one line, then
// the badge if there is a shortcut.
ui::Node SnippetRow::body(const ui::Env& env) const {
    const KeyboardColors& colors = env[keyboardColors];
    ui::FrameSpec wide;
    wide.maxWidth = ui::infinity;
    wide.alignment = ui::Alignment::leading();
    std::vector<ui::Node> parts{
        ui::view(PanelTile{tileKind(snippet.kind)}).framed(44, 44),
        ui::VStack({ui::Text(snippet.shownName(), ui::Font{17}).foregroundColor(colors.label).lineLimit(1),
                    ui::Text(preview(snippet.text), ui::Font{15}).foregroundColor(colors.note).lineLimit(1)},
                   0, ui::HAlign::leading)
            .framed(wide)};
    if (!snippet.shortcut.empty()) {
        ui::FrameSpec badge;
        badge.height = 22;
        parts.push_back(ui::Text(snippet.shortcut, ui::Font{13, ui::FontWeight::medium, ui::FontDesign::monospaced})
                            .foregroundColor(colors.note)
                            .padding(ui::Insets::horizontal(7))
                            .framed(badge)
                            .background(ui::RoundedRectangle(6).fill(ui::Paint(colors.soft)))
                            .label(Words::filled("Shortcut %@", {snippet.shortcut}))
                            .identifier("shortcut-badge"));
    }
    return shelfRow(std::move(parts));
}

// A fixed 56-point height with ten points between parts; combining the element makes assistive
// reading take the row as one.
ui::Node shelfRow(std::vector<ui::Node> parts) {
    ui::FrameSpec high;
    high.height = 56;
    return ui::HStack(std::move(parts), 10)
        .padding(ui::Insets{0, 6, 0, 12})
        .framed(high)
        .element(ui::ElementMode::combine);
}

ui::Node SnippetRowStyle::operator()(ui::Node label, bool pressed, const ui::Env& env) const {
    // Only a pressed row gets a soft rounded ground. The padding is added after the background, so
    // the highlight sits ten points in from each side.
    const ui::Color ground = pressed ? env[keyboardColors].soft : ui::Color::clear();
    return std::move(label).background(ui::RoundedRectangle(16).fill(ui::Paint(ground))).padding(ui::Insets::horizontal(10));
}

// ---- the panel ------------------------------------------------------------------

ui::Node SnippetsPanel::body(const ui::Env& env) const {
    const KeyboardColors& colors = env[keyboardColors];
    // With no snippets, a centred note fills the panel in place of an empty list.
    if (items.empty()) {
        ui::FrameSpec fill;
        fill.maxWidth = ui::infinity;
        fill.maxHeight = ui::infinity;
        ui::Node note = ui::Text(Words::shown("Save replies, templates and prompts in the Velmoran app.\nThey stay on this iPhone."),
                                 ui::Font{15})
                            .foregroundColor(colors.note)
                            .multilineTextAlignment(ui::TextAlignment::center)
                            .identifier("snippets-empty")
                            .padding(ui::Insets::horizontal(16))
                            .framed(fill);
        return ui::view(Panel{std::move(note), std::nullopt});
    }
    std::vector<ui::Node> rows;
    for (const Snippet& snippet : items) {
        // The callback and the snippet are both captured by value, so each row's tap hands back
        // that row's own snippet.
        const auto choose = pick;
        rows.push_back(ui::view(ui::Button{ui::view(SnippetRow{snippet}), SnippetRowStyle{},
                                           [choose, snippet] { if (choose) choose(snippet); },
                                           SnippetRow::identifier(snippet), nullptr})
                           .id(snippet.id));
    }
    ui::Node list = ui::ScrollView(ui::LazyVStack(std::move(rows), 0).padding(ui::Insets::vertical(10)))
                        .identifier("snippets-list");
    return ui::view(Panel{fadedEdges(std::move(list), 16), std::nullopt});
}

}  // namespace velmoran
