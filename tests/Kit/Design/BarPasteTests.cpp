/*
 * Checks the paste chip on the suggestion bar. BarPaste::glass gives the bar's base colour for
 * each scheme, and BarPaste::look lays the theme's soft role over whatever the bar shows where the
 * chip sits; the test covers a system theme, a built-in tinted theme and a photo theme.
 * BarPasteStyle dims its body while pressed, and KeyboardTintWash turns a palette wash into a
 * gradient node.
 */
#include <gtest/gtest.h>

#include "VelmoranKit/Design/BarPaste.hpp"
#include "VelmoranKit/Design/KeyboardWash.hpp"

namespace velmoran {
namespace {

using platform::ui::ColorScheme;

TEST(BarPaste, ChipColoursFollowTheBar) {
    EXPECT_EQ(BarPaste::glass(ColorScheme::dark), ThemeColor::fromHex("#1E1E1F"));
    EXPECT_EQ(BarPaste::glass(ColorScheme::light), ThemeColor::fromHex("#E2E3E8"));

    // The expected system fill uses no wash: it is a 7% black film composited over the light glass
    // alone.
    const auto system = BarPaste::look(KeyboardTheme::system(), ColorScheme::light, KeyboardTintFill::bottom);
    EXPECT_EQ(system.fill, ThemeColor::fromHex("#000000", 0.07).over(ThemeColor::fromHex("#E2E3E8")));
    EXPECT_EQ(system.ink, KeyboardPalette::systemLight().barText);

    const KeyboardTheme& teal = KeyboardTheme::builtIn()[4];
    const KeyboardPalette& dark = teal.dark;
    const auto tinted = BarPaste::look(teal, ColorScheme::dark, KeyboardTintFill::top);
    // 25/253 is the midpoint of the two bar sample points, 16.5/253 and 33.5/253, that
    // ThemeSurfaces::bar lists. So the expected base is the wash sampled there and laid over the
    // dark glass.
    const ThemeColor base = KeyboardWash::at(25.0 / 253, *dark.wash, KeyboardTintFill::top).over(BarPaste::glass(ColorScheme::dark));
    EXPECT_EQ(tinted.fill, dark.soft.over(base));
    EXPECT_EQ(tinted.fill.alpha, 1);
    EXPECT_NE(tinted.fill, BarPaste::look(teal, ColorScheme::dark, KeyboardTintFill::bottom).fill);

    ThemePhoto photo{"photo-1.jpg", "photo-source-1.jpg", 0.5, 0.3,
                     ThemePhoto::Stats{ThemeColor{0.5, 0.5, 0.5, 1}, ThemeColor{0.05, 0.05, 0.05, 1}, 0.2, 0.2, 0, 0.2}};
    const KeyboardTheme mine = KeyboardTheme::ofPhoto(photo);
    const KeyboardPalette& p = mine.light;
    // For a photo theme the expected base is the veil over the photo's mean bar colour, with the
    // scrim added on top only when the palette has one.
    ThemeColor under = p.veil->over(photo.stats.barMean);
    if (p.scrim) under = p.scrim->over(under);
    EXPECT_EQ(BarPaste::look(mine, ColorScheme::light, KeyboardTintFill::bottom).fill, p.soft.over(under));
}

TEST(BarPaste, StyleDimsWhilePressed) {
    const BarPasteStyle style{platform::ui::Color::white(), platform::ui::Color::black()};
    const auto up = style.body("Paste", false);
    const auto down = style.body("Paste", true);
    EXPECT_EQ(up.opacityValue, 1);
    EXPECT_EQ(down.opacityValue, 0.6);
}

}  // namespace
}  // namespace velmoran

#include "VelmoranKit/Design/KeyboardTintWash.hpp"

namespace velmoran {
namespace {

TEST(KeyboardTintWash, DrawsTheFillsStopsUncapped) {
    const platform::ui::Env env;
    const KeyboardTintWash none{std::nullopt, KeyboardTintFill::bottom};
    EXPECT_FALSE(none.body(env).fillPaint);
    const KeyboardPalette::Wash wash{ThemeColor::fromHex("#2CCDBD", 0.9), ThemeColor::fromHex("#0E9F90", 0.9)};
    const auto node = KeyboardTintWash{wash, KeyboardTintFill::bottom}.body(env);
    EXPECT_FALSE(node.hitTesting);
    ASSERT_TRUE(node.fillPaint && node.fillPaint->gradient);
    const auto& stops = node.fillPaint->gradient->stops;
    ASSERT_EQ(stops.size(), 7u);
    // 1.15 × 0.9 = 1.035, so the stop's opacity is scaled past 1 without clamping.
    // KeyboardWash::at uses the same 1.15 factor at 0.74, where an alpha of 0.26 becomes 0.299.
    EXPECT_DOUBLE_EQ(stops[2].color.resolve(platform::ui::Appearance::aqua).opacity, 1.15 * 0.9);
    EXPECT_EQ(stops[2].location, 0.74);
    ASSERT_TRUE(node.shape);
    // Only the top corners are rounded, at 26; the bottom ones stay square.
    EXPECT_EQ(node.shape->topLeading, 26);
    EXPECT_EQ(node.shape->bottomLeading, 0);
}

}  // namespace
}  // namespace velmoran
