// keyboard-preview fixtures of the skill and app tiles, the panel tiles and
// the product mark.
#include <vector>

#include "Platform/UI/Fixtures.hpp"
#include "VelmoranKit/Design/Design.hpp"
#include "VelmoranKit/Keyboard/PanelLine.hpp"

namespace velmoran {

namespace {

namespace ui = platform::ui;

// Builds three rows: a skill tile per colour plus a brand tile, a row of app tiles, and one panel
// tile per kind.
ui::Node tiles(const ui::Env&) {
    constexpr SkillColor colours[] = {SkillColor::red,    SkillColor::orange, SkillColor::green, SkillColor::teal,
                                      SkillColor::blue,   SkillColor::indigo, SkillColor::purple, SkillColor::pink,
                                      SkillColor::brown,  SkillColor::graphite, SkillColor::brand};
    std::vector<ui::Node> skills;
    std::size_t i = 0;
    for (const SkillColor colour : colours) {
        // Symbols step two at a time through the choices and wrap with the modulo (the expression
        // is (i * 2) % size). For example, the sixth colour (i = 5) takes choice 10 modulo the
        // number of choices.
        skills.push_back(ui::view(SkillTile(colour, SkillSymbol::choices()[i++ * 2 % SkillSymbol::choices().size()], 27)));
    }
    // An extra brand tile, built with a name string where the others use a symbol choice.
    skills.push_back(ui::view(SkillTile(SkillColor::brand, "velmoran", 27)));
    std::vector<ui::Node> apps;
    for (const char* app : {"calendar", "gmail", "weather", "maps", "no-such-app"}) {
        apps.push_back(ui::view(AppTile{app, 44}));
    }
    std::vector<ui::Node> panel;
    for (const PanelTileKind kind : panelTileKinds) panel.push_back(ui::view(PanelTile{kind}));
    return ui::VStack({ui::HStack(std::move(skills), 4), ui::HStack(std::move(apps), 10), ui::HStack(std::move(panel), 6)},
                      16)
        .padding(12);
}

// Draws the mark as squares of side 16, 40 and 96, then inside a 300 by 100 frame with a grey
// one-point outline that shows the frame's edges.
ui::Node mark(const ui::Env&) {
    const ui::Color ink = ui::Color::hex("#1C1C1E");
    std::vector<ui::Node> sizes;
    for (const double side : {16.0, 40.0, 96.0}) sizes.push_back(VelmoranMark::shape().fill(ui::Paint(ink)).framed(side, side));
    return ui::VStack({ui::HStack(std::move(sizes), 20),
                       VelmoranMark::shape()
                           .fill(ui::Paint(ink))
                           .framed(300, 100)
                           .background(ui::Rectangle().stroke(ui::Paint(ui::Color(0.5, 0.5, 0.5)), 1))},
                      20)
        .padding(12);
}

// These are namespace-scope objects, so each fixture is registered under its name during static
// initialisation.
const ui::FixtureRegistration tilesFixture{"tiles", tiles};
const ui::FixtureRegistration markFixture{"mark", mark};

}  // namespace

}  // namespace velmoran
