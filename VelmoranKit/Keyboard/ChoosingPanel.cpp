/*
 * Draws the panels of a choosing step and the card for an unknown place. ChoosingPanel shows one
 * of two things. For found items, it shows a scrolling list: each item is a pick button, with an
 * open button when the controller offers one, followed by map-search and none-of-these rows. For
 * an empty list, it shows a note with pills to open an app or insert a search link. Every action
 * goes to the shared RunController, copied into each closure. NeedsPlacePanel builds a
 * percent-escaped places path and hands it to openApp.
 */
#include "VelmoranKit/Keyboard/ChoosingPanel.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdio>
#include <set>
#include <utility>

#include "Platform/UI/Button.hpp"
#include "Platform/UI/Frames.hpp"
#include "VelmoranKit/Design/Design.hpp"
#include "VelmoranKit/Design/KeyboardColors.hpp"
#include "VelmoranKit/Keyboard/PanelKit.hpp"
#include "VelmoranKit/Keyboard/PanelRowStyle.hpp"
#include "VelmoranKit/Keyboard/PanelScroll.hpp"
#include "VelmoranKit/Keyboard/RunController.hpp"
#include "VelmoranKit/Skills/Words.hpp"

namespace velmoran {

namespace ui = platform::ui;

namespace {

ui::FrameSpec high(double height) {
    ui::FrameSpec spec;
    spec.height = height;
    return spec;
}

// All list rows share PanelRowStyle, and `id` is passed through as the button's identifier.
ui::Node rowButton(ui::Node label, std::string id, std::function<void()> action) {
    return ui::view(ui::Button{std::move(label), PanelRowStyle{}, std::move(action), std::move(id), nullptr});
}

// The round open button beside a found item's row.
ui::Node openButton(const KeyboardColors& colors, std::string label, std::string id, std::function<void()> action) {
    // The drawn circle is 32 points, but the frame around it is 44 by 46, so the button's area is
    // larger than the mark.
    ui::Node arrow = ui::Symbol("arrow.up.right", 14)
                         .font(ui::Font{14, ui::FontWeight::semibold, ui::FontDesign::standard})
                         .foregroundColor(colors.label)
                         .framed(32, 32)
                         .background(ui::Circle().fill(ui::Paint(colors.soft)))
                         .framed(44, 46);
    ui::Node shown = std::move(arrow).label(std::move(label));
    return ui::view(ui::Button{std::move(shown), nullptr, std::move(action), std::move(id), nullptr})
        .padding(ui::Insets{0, 0, 0, 8});
}

ui::Node insertSearch(const std::shared_ptr<RunController>& run, PillStyle::Kind kind) {
    return pill(Words::shown("Insert a search link"), kind, "choose-elsewhere", [run] { run->useElsewhere(); });
}

}  // namespace

ui::Node FoundRow::body(const ui::Env& env) const {
    const KeyboardColors& colors = env[keyboardColors];
    std::vector<ui::Node> lines{ui::Text(item.title, ui::Font{16}).lineLimit(1).foregroundColor(colors.label)};
    // The second line appears only with a subtitle or detail. The subtitle truncates in the
    // middle, while the fixed-size detail keeps its full width and takes room from the subtitle.
    if (!item.subtitle.empty() || !item.detail.empty()) {
        std::vector<ui::Node> second{ui::Text(item.subtitle, ui::Font{15}).lineLimit(1).truncationMode(ui::Truncation::middle)};
        if (!item.detail.empty()) {
            second.push_back(ui::Text(item.detail, ui::Font{15})
                                 .lineLimit(1)
                                 .foregroundColor(colors.label.opacity(0.7))
                                 .fixedSize(true, false));
        }
        lines.push_back(ui::HStack(std::move(second), 6).foregroundColor(colors.note));
    }
    // The tile and the text lines are combined into one element.
    return ui::HStack({ui::view(AppTile{item.app, 28}),
                       ui::VStack(std::move(lines), 0, ui::HAlign::leading).framed(ui::wide(ui::Alignment::leading()))},
                      10)
        .padding(ui::Insets::horizontal(12))
        .framed(high(height))
        .element(ui::ElementMode::combine);
}

ui::Node PanelRow::body(const ui::Env& env) const {
    const KeyboardColors& colors = env[keyboardColors];
    ui::Node mark = ui::Symbol(symbol, 15)
                        .font(ui::Font{15, ui::FontWeight::semibold, ui::FontDesign::standard})
                        .framed(28, 28)
                        .background(ui::RoundedRectangle(9).fill(ui::Paint(colors.soft)));
    ui::Node words = ui::Text(text, ui::Font{16}).lineLimit(1).minimumScaleFactor(0.8).framed(ui::wide(ui::Alignment::leading()));
    return ui::HStack({std::move(mark), std::move(words)}, 10)
        .foregroundColor(muted ? colors.note : colors.label)
        .padding(ui::Insets::horizontal(12))
        .framed(high(height));
}

ui::Node ChoosingPanel::body(const ui::Env& env) const {
    const KeyboardColors& colors = env[keyboardColors];
    // The pointer is copied so that each action closure shares ownership of the controller rather
    // than reaching it through this view.
    const std::shared_ptr<RunController> run = this->run;
    if (list.items.empty()) {
        const std::optional<OpenRequest> request = run->openable(list);
        ui::Node primary = ui::EmptyView();
        std::vector<ui::Node> more;
        if (request) {
            // Map requests get their own wording; any other app uses the request's label.
            const std::string text = request->app == "maps" ? Words::shown("Open a map search") : request->label();
            primary = ui::view(ui::Button{ui::view(OpenLabel{text}), PillStyle{PillStyle::Kind::primary},
                                          [run, request = *request] { run->open(request); }, "choose-elsewhere-open",
                                          nullptr});
            // With an open request, the search link becomes a plain second pill; without one, it
            // is the primary pill. With neither, only the note and an empty primary remain.
            if (list.elsewhere) more.push_back(insertSearch(run, PillStyle::Kind::plain));
        } else if (list.elsewhere) {
            primary = insertSearch(run, PillStyle::Kind::primary);
        }
        return ui::view(Panel{ui::view(PanelText{Words::shown(list.title), "choose-none-found"}),
                              ui::view(PillRow{std::move(primary), std::move(more)})});
    }

    std::vector<ui::Node> rows;
    rows.push_back(ui::Text(Words::shown(list.title), ui::Font{15})
                       .foregroundColor(colors.note)
                       .framed(ui::wide(ui::Alignment::leading()))
                       .padding(ui::Insets{6, 16, 2, 16}));
    // Tracks the row ids already used. Ids "a", "a", "a" become "a", "a'", "a''", so each row has
    // a distinct view id, while the button ids still use the item's own id.
    std::set<std::string> seen;
    for (const FoundItem& item : list.items) {
        std::vector<ui::Node> row{rowButton(ui::view(FoundRow{item}), "choose-" + item.id, [run, item] { run->pick(item); })};
        if (const std::optional<OpenRequest> request = run->openable(item)) {
            row.push_back(openButton(colors, request->label(), "choose-open-" + item.id,
                                     [run, request = *request] { run->open(request); }));
        }
        // A repeated id would share one row's state with another.
        std::string identity = item.id;
        while (!seen.insert(identity).second) identity += "'";
        rows.push_back(ui::HStack(std::move(row), 0).id(std::move(identity)));
    }
    if (list.elsewhere) {
        rows.push_back(rowButton(ui::view(PanelRow{"map", Words::shown("Use a map search link"), false}),
                                 "choose-elsewhere", [run] { run->useElsewhere(); }));
    }
    // The none-of-these row is always last and drawn muted.
    rows.push_back(rowButton(ui::view(PanelRow{"xmark", Words::shown("None of these"), true}), "choose-none",
                             [run] { run->pickNone(); }));
    return ui::view(Panel{ui::view(PanelScroll{std::move(rows)}).identifier("choose-list"), std::nullopt});
}

// Keeps each letter, mark or number code point as its raw UTF-8 bytes and percent-escapes every
// byte of any other code point in upper-case hex. For example, "St Ives" gives "places/St%20Ives"
// and "Café-1" gives "places/Café%2D1".
std::string NeedsPlacePanel::page(std::string_view word) {
    std::string path = "places/";
    const auto* bytes = reinterpret_cast<const uint8_t*>(word.data());
    const auto length = static_cast<int32_t>(word.size());
    const auto escape = [&](std::string_view raw) {
        for (const unsigned char byte : raw) {
            char hex[4];
            // Four bytes hold "%XX" and the terminating null.
            std::snprintf(hex, sizeof hex, "%%%02X", byte);
            path += hex;
        }
    };
    for (int32_t at = 0; at < length;) {
        const int32_t start = at;
        UChar32 c = 0;
        // U8_NEXT moves `at` past one sequence and sets c negative when the bytes are ill-formed,
        // so those bytes fall to the escape branch.
        U8_NEXT(bytes, at, length, c);
        const std::string_view raw = word.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(at - start));
        if (c >= 0 && (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK))) {
            path += raw;
        } else {
            escape(raw);
        }
    }
    return path;
}

ui::Node NeedsPlacePanel::body(const ui::Env&) const {
    const std::shared_ptr<RunController> run = this->run;
    // The callback is copied so the closure still holds it after this view value is gone.
    const auto open = openApp;
    const std::string path = page(word);
    ui::Node card = ui::view(PanelCard{"needs-place", Words::filled("Where's “%@”?", {word}),
                                       Words::shown("Velmoran doesn't know it yet. Save it once in the app. It stays on this iPhone."),
                                       ui::view(AppTile{"maps", 40})});
    std::vector<ui::Node> more{pill(Words::shown("Try again"), PillStyle::Kind::plain, "needs-place-retry", [run] { run->retry(); })};
    ui::Node primary = pill(Words::shown("Open Velmoran"), PillStyle::Kind::primary, "needs-place-open", [open, path] {
        // With no openApp set, the button does nothing.
        if (open) open(path);
    });
    return ui::view(Panel{std::move(card), ui::view(PillRow{std::move(primary), std::move(more)})});
}

}  // namespace velmoran
