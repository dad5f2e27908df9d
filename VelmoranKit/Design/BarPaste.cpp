/*
 * Works out the paste chip's colours by rebuilding the bar's colour the way the theme layers it,
 * then wraps a label in the chip's capsule. look starts from the bar surface: for a photo theme,
 * the photo's measured bar mean under the palette's veil; otherwise the scheme's glass under the
 * wash. It then lays the scrim and the soft fill on top and pairs the result with the bar text
 * colour. BarPasteStyle carries those two colours as fill and ink, and its string form of body
 * wraps the text and defers to the node form.
 */
#include "VelmoranKit/Design/BarPaste.hpp"

#include "VelmoranKit/Design/KeyboardWash.hpp"

namespace velmoran {

namespace BarPaste {

using platform::ui::ColorScheme;

ThemeColor glass(ColorScheme scheme) {
    return ThemeColor::fromHex(scheme == ColorScheme::dark ? "#1E1E1F" : "#E2E3E8");
}

Look look(const KeyboardTheme& theme, ColorScheme scheme, KeyboardTintFill tint) {
    const KeyboardPalette& palette = theme.palette(scheme);
    ThemeColor base;
    // Only one of these branches runs, so a photo theme never uses the wash and a tinted theme
    // never uses the veil.
    if (theme.photo) {
        base = theme.photo->stats.barMean;
        if (palette.veil) base = palette.veil->over(base);
    } else {
        base = glass(scheme);
        // The wash is sampled at the fixed position 25/253 with the caller's tint fill.
        if (palette.wash) base = KeyboardWash::at(25.0 / 253, *palette.wash, tint).over(base);
    }
    if (palette.scrim) base = palette.scrim->over(base);
    // `over` always yields an opaque colour, whatever the base's alpha.
    return {palette.soft.over(base), palette.barText};
}

}  // namespace BarPaste

platform::ui::Node BarPasteStyle::body(std::string label, bool pressed) const {
    namespace ui = platform::ui;
    return body(ui::Text(std::move(label)), pressed);
}

platform::ui::Node BarPasteStyle::body(platform::ui::Node label, bool pressed) const {
    namespace ui = platform::ui;
    // Only texts still at the default font get the 15 pt semibold face; texts that bring their own
    // font keep it, though all of them take the ink.
    ui::forEachText(label, [](ui::TextContent& text) {
        if (text.font == ui::Font{}) text.font = ui::Font{15, ui::FontWeight::semibold, ui::FontDesign::standard};
    });
    // Padding comes before the 34 pt frame, and the capsule is attached after the frame, so it
    // fills the padded area; opacity comes last, so pressing dims the capsule together with the
    // label.
    return std::move(label)
        .foregroundColor(ink)
        .lineLimit(1)
        .padding(ui::Insets{0, 16, 0, 16})
        .framed(ui::FrameSpec{std::nullopt, 34, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                              std::nullopt, {}})
        .background(ui::Capsule().fill(ui::Paint(fill)))
        .opacity(pressed ? 0.6 : 1);
}

}  // namespace velmoran
