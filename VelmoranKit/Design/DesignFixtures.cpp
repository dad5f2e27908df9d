// keyboard-preview fixtures of the theme colours and the keyboard light.
#include <memory>
#include <vector>

#include "Platform/UI/Fixtures.hpp"
#include "VelmoranKit/Design/KeyboardLight.hpp"
#include "VelmoranKit/Design/KeyboardPalette.hpp"
#include "VelmoranKit/Design/KeyboardWash.hpp"
#include "VelmoranKit/Design/LightRenderer.hpp"
#include "VelmoranKit/Design/SkillColors.hpp"

namespace velmoran {

namespace {

namespace ui = platform::ui;

// One row of ten 16 pt squares, 2 pt apart. The first square shows the ground: the wash sampled at
// 0.8 over glass, or glass alone when the palette has no wash. A missing key colour shows as
// glass, and the soft colour is shown composited over glass.
ui::Node swatches(const KeyboardPalette& palette, ui::ColorScheme scheme) {
    std::vector<ui::Node> cells;
    // The first of the scheme's glass surfaces is the base for every swatch.
    const ThemeColor glass = ThemeSurfaces::glass(scheme).front();
    const ThemeColor ground = palette.wash ? KeyboardWash::at(0.8, *palette.wash, KeyboardTintFill::bottom).over(glass)
                                           : glass;
    for (const ThemeColor& role : {ground, palette.key.value_or(glass), palette.label, palette.pressed, palette.barText,
                                   palette.note, palette.done, palette.menuLit, palette.lit, palette.soft.over(glass)}) {
        cells.push_back(ui::Rectangle().fill(ui::Paint(role.color())).framed(16, 16));
    }
    return ui::HStack(std::move(cells), 2);
}

// The first row shows the system palettes, then there is one row for each of the nine tint
// colours, with light on the left and dark on the right of each row.
ui::Node palettes(const ui::Env&) {
    std::vector<ui::Node> rows;
    const auto row = [&](const KeyboardPalette& light, const KeyboardPalette& dark) {
        rows.push_back(ui::HStack({swatches(light, ui::ColorScheme::light), swatches(dark, ui::ColorScheme::dark)}, 12));
    };
    row(KeyboardPalette::systemLight(), KeyboardPalette::systemDark());
    for (const SkillColor color : {SkillColor::red, SkillColor::orange, SkillColor::green, SkillColor::teal,
                                   SkillColor::blue, SkillColor::indigo, SkillColor::purple, SkillColor::pink,
                                   SkillColor::graphite}) {
        row(KeyboardPalette::tinted(color, ui::ColorScheme::light), KeyboardPalette::tinted(color, ui::ColorScheme::dark));
    }
    return ui::VStack(std::move(rows), 4).padding(12);
}

// The light after a second held on the fourth rail stop, drawn by whatever
// renderer the environment holds.
ui::Node lightHolding(const ui::Env& env) {
    // The light is built once and stepped through 61 frames at t = 0, 1/60, …, 1.0; every render
    // shares this same stepped state.
    static const std::shared_ptr<KeyboardLight> light = [] {
        auto made = std::make_shared<KeyboardLight>();
        made->setMode(KeyboardLight::Mode::holding(3));
        for (int frame = 0; frame <= 60; ++frame) made->step(frame / 60.0);
        return made;
    }();
    const auto scheme = env[ui::colorScheme];
    const ThemeColor glass = ThemeSurfaces::glass(scheme).front();
    // The renderer comes from the environment and is drawn over a glass rectangle of the current
    // scheme.
    const LightRenderer& renderer = env[lightRenderer];
    return ui::ZStack({ui::Rectangle().fill(ui::Paint(glass.color())),
                       renderer.keyboard(*light, LightPalette::teal)});
}

// Registered at namespace scope during static initialisation.
const ui::FixtureRegistration palettesFixture{"palettes", palettes};
const ui::FixtureRegistration lightFixture{"light-holding-3", lightHolding};

}  // namespace

}  // namespace velmoran
