// keyboard-preview fixtures of the theme backdrop and the paste chip.
#include <cmath>
#include <memory>
#include <vector>

#include "Platform/UI/Fixtures.hpp"
#include "VelmoranKit/Design/BarPaste.hpp"
#include "VelmoranKit/Design/KeyboardPalette.hpp"
#include "VelmoranKit/Design/ThemeBackdrop.hpp"
#include "VelmoranKit/Design/ThemePhotoMaker.hpp"

namespace velmoran {

namespace {

namespace ui = platform::ui;

// A full-size colour view of the bare bar surface for the scheme; each fixture puts it at the back
// of its stack so the translucent tints above have something to lie over.
ui::Node glassGround(ui::ColorScheme scheme) { return ui::ColorView(BarPaste::glass(scheme).color()); }

// A made-up evening landscape: a sky fading from blue to orange, a low sun
// and a dark hill, blurred as the maker blurs at 0.3.
struct MadePhoto {
    ThemePhoto record;
    std::shared_ptr<const ui::Bitmap> bitmap;
};

// The photo is built on the first call only, since the function-local static is initialised once,
// and every later call returns the same record and bitmap; the image is half the maker's width and
// height.
const MadePhoto& madePhoto() {
    static const MadePhoto made = [] {
        ThemePhotoMaker::Image image;
        image.width = ThemePhotoMaker::width / 2;
        image.height = ThemePhotoMaker::height / 2;
        image.rgba.resize(static_cast<std::size_t>(image.width) * image.height * 4);
        for (int y = 0; y < image.height; ++y) {
            for (int x = 0; x < image.width; ++x) {
                // t runs from 0 on the top row to just under 1 on the bottom one, and each channel
                // is linear in t; for example, at y = height/2, t = 0.5 gives r = 140, g = 125 and
                // b = 140.
                const double t = static_cast<double>(y) / image.height;
                double r = 40 + 200 * t, g = 90 + 70 * t, b = 200 - 120 * t;
                // Pixels within 35 of (310, 150) in image pixels become the flat sun colour.
                const double sun = std::hypot(x - 310.0, y - 150.0);
                if (sun < 35) r = 255, g = 220, b = 140;
                // The hill's edge is a sine wave between y = 180 and y = 240; pixels below it
                // overwrite sky and sun alike, so this test must come after the sun's to put the
                // hill in front.
                const double hill = 210 + 30 * std::sin(x / 70.0);
                if (y > hill) r = 30 + 20 * t, g = 50 + 30 * t, b = 40;
                // p addresses the pixel's four bytes in row-major RGBA order; for t in [0, 1)
                // every channel stays inside 0–255, so the casts only drop fractions, and alpha is
                // fully opaque.
                std::uint8_t* p = image.rgba.data() + (static_cast<std::size_t>(y) * image.width + x) * 4;
                p[0] = static_cast<std::uint8_t>(r);
                p[1] = static_cast<std::uint8_t>(g);
                p[2] = static_cast<std::uint8_t>(b);
                p[3] = 255;
            }
        }
        // The blur amount is the 0.3 the comment names, applied to the maker's radius halved in
        // step with the half-size image.
        const auto shown = ThemePhotoMaker::blurred(image, 0.3 * ThemePhotoMaker::radius / 2);
        MadePhoto out;
        // The stats are measured from the blurred pixels, the same ones the bitmap shows, so theme
        // colours derived from the record match what is drawn.
        out.record = ThemePhoto{"photo-1.jpg", "photo-source-1.jpg", 0.3, 0.2, *ThemePhotoMaker::measure(shown)};
        auto bitmap = std::make_shared<ui::Bitmap>();
        bitmap->width = shown.width;
        bitmap->height = shown.height;
        // The blurred RGBA bytes are copied as they are into the bitmap's rgbx buffer.
        bitmap->rgbx = shown.rgba;
        out.bitmap = std::move(bitmap);
        return out;
    }();
    return made;
}

// A teal-tinted theme with no photo bitmap and a bottom tint fill, over the scheme's glass.
ui::Node backdropTeal(const ui::Env& env) {
    return ui::ZStack({glassGround(env[ui::colorScheme]),
                       ui::view(ThemeBackdrop{KeyboardTheme::tinted(SkillColor::teal), nullptr,
                                              KeyboardTintFill::bottom, 26})});
}

// Draws the photo backdrop, with a row of three suggestion words in the palette's bar text colour
// on top.
ui::Node backdropPhoto(const ui::Env& env) {
    const MadePhoto& made = madePhoto();
    const KeyboardTheme theme = KeyboardTheme::ofPhoto(made.record);
    const auto scheme = env[ui::colorScheme];
    const KeyboardPalette& palette = theme.palette(scheme);
    // A bar line of text where the suggestion bar would be, in the palette's bar colour.
    ui::Node bar = ui::HStack({ui::Text("the", ui::Font{17}), ui::Spacer(), ui::Text("then", ui::Font{17}), ui::Spacer(),
                               ui::Text("they", ui::Font{17})})
                       .foregroundColor(palette.barText.color())
                       .padding(ui::Insets{10, 24, 0, 24});
    // The frame's infinite entries and top alignment stretch the text row's frame across the stack
    // and place the row at its top edge.
    return ui::ZStack({glassGround(scheme), ui::view(ThemeBackdrop{theme, made.bitmap, KeyboardTintFill::bottom, 26}),
                       std::move(bar).framed(ui::FrameSpec{std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                                           ui::infinity, std::nullopt, std::nullopt, ui::infinity,
                                                           ui::Alignment::top()})});
}

// One scheme's pair of chips, resting and pressed, over the teal backdrop; the environment
// override makes the whole subtree render in `scheme` whatever the outer environment says.
ui::Node chipOver(ui::ColorScheme scheme) {
    const KeyboardTheme theme = KeyboardTheme::tinted(SkillColor::teal);
    // The look uses the same theme, scheme and bottom tint as the backdrop drawn beneath it, so
    // the chip's fill is computed against the bar it sits on.
    const BarPaste::Look look = BarPaste::look(theme, scheme, KeyboardTintFill::bottom);
    const BarPasteStyle style{look.fill.color(), look.ink.color()};
    ui::Node chips = ui::HStack({style.body("Paste", false), style.body("Paste", true)}, 12)
                         .padding(ui::Insets{8, 0, 0, 0})
                         .framed(ui::FrameSpec{std::nullopt, std::nullopt, std::nullopt, std::nullopt, ui::infinity,
                                               std::nullopt, std::nullopt, ui::infinity, ui::Alignment::top()});
    return ui::ZStack({glassGround(scheme), ui::view(ThemeBackdrop{theme, nullptr, KeyboardTintFill::bottom, 26}),
                       std::move(chips)})
        .environment(ui::colorScheme, scheme);
}

// Ignores the environment and shows the light and dark versions side by side with no gap.
ui::Node pasteChip(const ui::Env&) {
    return ui::HStack({chipOver(ui::ColorScheme::light), chipOver(ui::ColorScheme::dark)}, 0);
}

// Namespace-scope constants, so each fixture name is paired with its builder during static
// initialisation.
const ui::FixtureRegistration tealFixture{"backdrop-teal", backdropTeal};
const ui::FixtureRegistration photoFixture{"backdrop-photo", backdropPhoto};
const ui::FixtureRegistration chipFixture{"paste-chip", pasteChip};

}  // namespace

}  // namespace velmoran
