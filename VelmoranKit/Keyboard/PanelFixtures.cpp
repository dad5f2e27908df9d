// keyboard-preview fixtures of the run panel kit and the bar's icon buttons.
#include <string>
#include <vector>

#include "Platform/UI/Fixtures.hpp"
#include "VelmoranKit/Design/Design.hpp"
#include "VelmoranKit/Design/KeyboardColors.hpp"
#include "VelmoranKit/Keyboard/KeyboardView.hpp"
#include "VelmoranKit/Keyboard/PanelKit.hpp"

namespace velmoran {

namespace {

namespace ui = platform::ui;

// Builds the "panel-kit" preview: a plain pill for each follow-up caption, a card with a calendar
// tile, a long result text and a primary Insert pill, all in a Panel over the keyboard plate. The
// working mark is placed at 380, 21. The headroom of 42 makes the panel start 50 points down (bar
// + 8).
ui::Node panelKit(const ui::Env&) {
    std::vector<ui::Node> more;
    // Each pill's id is "run-followup-" plus its caption, for example "run-followup-Shorter", so
    // ids stay distinct as long as the captions do. The actions do nothing in a preview.
    for (const char* caption : {"Shorter", "Longer", "More formal", "Friendlier", "Translate", "Again"}) {
        more.push_back(pill(caption, PillStyle::Kind::plain, std::string("run-followup-") + caption, [] {}));
    }
    // The text is long enough to be taller than the room left under the card, so PanelText cuts it
    // after a whole line and fades its bottom.
    const std::string text =
        "Thanks for the invitation! I'd love to come on Saturday. Should I bring anything? I can make the lemon cake "
        "you liked last time, or a salad if that suits the menu better. Let me know what time works and whether "
        "I should pick anyone up on the way.";
    ui::Node content = ui::VStack({ui::view(PanelCard{"run-card", "Dinner at Mina's", "Saturday, 7 pm · 3 people",
                                                      ui::view(AppTile{"calendar", 36})}),
                                   ui::view(PanelText{text, "run-result"})},
                                  0);
    // Insert is the only primary pill. PillRow switches to its scrolling arrangement when Insert
    // and all six plain pills do not fit across.
    ui::Node actions = ui::view(PillRow{pill("Insert", PillStyle::Kind::primary, "run-insert", [] {}), std::move(more)});
    return ui::ZStack({ui::ColorView(KeyboardMetrics::plate()),
                       ui::view(Panel{std::move(content), std::move(actions)}),
                       ui::view(MarkLoader{20}).position(380, 21)})
        .environment(keyboardHeadroom, 42.0);
}

// Builds the "bar-icons" preview: a back chevron at the leading edge, text centred on the bar
// line, and clipboard and voice buttons at the trailing edge. Only voice gets a hold, so both the
// tap path and the hold path can be tried.
ui::Node barIcons(const ui::Env&) {
    const auto button = [](const char* symbol, const char* label, const char* id, HorizontalEdge edge, double below,
                           bool holds) {
        // The fields are in declaration order: symbol, label, id, edge, size (none, so symbolSize
        // picks 20 or 19 by prefix), reachBelow, hold and action.
        BarIconButton b{symbol, label, id, edge, std::nullopt, below, std::nullopt, [] {}};
        if (holds) b.hold = BarIconButton::Hold{[] {}, [] {}};
        return ui::view(b);
    };
    ui::Node bar = ui::HStack({button("chevron.backward", "Back to keys", "run-close", HorizontalEdge::leading, 8, false),
                               ui::Spacer(),
                               ui::view(OnBarLine{ui::Text("the bar line", ui::Font{15}).fixedSize()}),
                               ui::Spacer(),
                               button("doc.on.clipboard", "Clipboard", "bar-clipboard", HorizontalEdge::trailing, 4, false),
                               button("mic", "Voice", "bar-voice", HorizontalEdge::trailing, 4, true)},
                              0);
    // This frame fills all the room with top alignment, which pins the bar to the top of the
    // plate.
    ui::FrameSpec top;
    top.maxWidth = ui::infinity;
    top.maxHeight = ui::infinity;
    top.alignment = ui::Alignment::top();
    // Headroom 42 gives each icon button a height of 34. A barIconLift of 2 moves the icons and
    // the bar-line text down together.
    return ui::ZStack({ui::ColorView(KeyboardMetrics::plate()), std::move(bar).framed(top)})
        .environment(keyboardHeadroom, 42.0)
        .environment(barIconLift, 2.0);
}

// Each registration pairs a fixture name with the function that builds it.
const ui::FixtureRegistration panelKitFixture{"panel-kit", panelKit};
const ui::FixtureRegistration barIconsFixture{"bar-icons", barIcons};

}  // namespace

}  // namespace velmoran
