#include <gtest/gtest.h>

#include "Platform/Foundation/Json.hpp"

#include "VelmoranKit/Design/KeyboardColors.hpp"
#include "VelmoranKit/Design/KeyboardTheme.hpp"
#include "VelmoranKit/Design/ThemePhoto.hpp"

namespace velmoran {
namespace {

using nlohmann::json;
using platform::ui::Appearance;
using platform::ui::ColorScheme;
using platform::ui::RGBA;

ThemePhoto greyPhoto(double dim = 0) {
    const ThemeColor grey{0.5, 0.5, 0.5, 1};
    return ThemePhoto{"photo-1.jpg", "photo-source-1.jpg", 0.5, dim, ThemePhoto::Stats{grey, grey, 0.2, 0.2, 0.2, 0.2}};
}

TEST(KeyboardTheme, CarriesItsPalettesAndShownName) {
    const auto& teal = KeyboardTheme::builtIn()[4];
    EXPECT_EQ(teal.light, KeyboardPalette::tinted(SkillColor::teal, ColorScheme::light));
    EXPECT_EQ(teal.palette(ColorScheme::dark), KeyboardPalette::tinted(SkillColor::teal, ColorScheme::dark));
    EXPECT_EQ(KeyboardTheme::system().light, KeyboardPalette::systemLight());
    EXPECT_EQ(teal.shownName(), "Teal");
    EXPECT_EQ(KeyboardTheme::system().shownName(), "iOS");
    EXPECT_EQ(KeyboardTheme::ofPhoto(greyPhoto()).shownName(), "Your photo");
    KeyboardTheme own = teal;
    own.id = "brown";  // a colour but no tint: its stored name
    EXPECT_EQ(own.shownName(), "teal");
    KeyboardTheme otherGlow = teal;
    otherGlow.glow = LightPalette::mono;
    EXPECT_NE(otherGlow, teal);

    const KeyboardTheme photo = KeyboardTheme::named("photo", greyPhoto());
    EXPECT_EQ(photo.light, KeyboardPalette::photo(greyPhoto(), ColorScheme::light));
    EXPECT_TRUE(photo.dark.veil);
}

TEST(KeyboardTheme, Json) {
    const json system = KeyboardTheme::system();
    EXPECT_FALSE(system.contains("glow") || system.contains("photo"));
    EXPECT_EQ(system.get<KeyboardTheme>(), KeyboardTheme::system());
    const KeyboardTheme teal = KeyboardTheme::builtIn()[4];
    json written = teal;
    EXPECT_EQ(written["glow"], "teal");
    EXPECT_EQ(json(written.get<KeyboardTheme>()), written);
    const json photo = KeyboardTheme::ofPhoto(greyPhoto());
    EXPECT_EQ(json(photo.get<KeyboardTheme>()), photo);
    EXPECT_EQ(photo.get<KeyboardTheme>().photo->file, "photo-1.jpg");

    written["sparkle"] = true;
    EXPECT_NO_THROW(written.get<KeyboardTheme>());
    for (const char* key : {"id", "name", "light", "dark"}) {
        json missing = written;
        missing.erase(key);
        EXPECT_THROW(missing.get<KeyboardTheme>(), json::exception) << key;
    }
    json badColour = written;
    badColour["dark"]["label"] = "F5F5F5";
    EXPECT_THROW(badColour.get<KeyboardTheme>(), json::exception);
    json badGlow = written;
    badGlow["glow"] = "red";
    EXPECT_THROW(badGlow.get<KeyboardTheme>(), json::exception);
}

TEST(KeyboardColors, ResolvesBothAppearances) {
    const KeyboardColors& system = KeyboardColors::system();
    EXPECT_FALSE(system.ownFaces());
    EXPECT_FALSE(system.key || system.special || system.menu);
    EXPECT_EQ(system.disabledFill.resolve(Appearance::aqua), (RGBA{0x76 / 255.0, 0x76 / 255.0, 0x80 / 255.0, 0.12}));
    EXPECT_EQ(system.disabledFill.resolve(Appearance::darkAqua), (RGBA{0x76 / 255.0, 0x76 / 255.0, 0x80 / 255.0, 0.24}));
    EXPECT_EQ(system.label.resolve(Appearance::other), (RGBA{0, 0, 0, 1}));
    EXPECT_EQ(KeyboardColors(), system);

    KeyboardTheme theme = KeyboardTheme::builtIn()[4];
    theme.light.special.reset();  // one palette without: falls back to the key
    const KeyboardColors colors(theme);
    EXPECT_TRUE(colors.ownFaces());
    EXPECT_EQ(colors.special, colors.key);
    EXPECT_NE(colors, system);
    KeyboardColors same(theme);
    same.label = platform::ui::Color::white();  // only the theme counts
    EXPECT_EQ(same, colors);
    const platform::ui::Env env;
    EXPECT_EQ(env[keyboardColors], system);
}

TEST(PhotoPalette, MidGreyPhoto) {
    const ThemePhoto photo = greyPhoto();
    const KeyboardPalette light = KeyboardPalette::photo(photo, ColorScheme::light);
    const ThemeColor grey{0.5, 0.5, 0.5, 1};
    EXPECT_NEAR(light.label.red, 0.065, 1e-9);  // the dark ink
    EXPECT_NEAR(light.label.contrast(grey), 4.76, 0.01);
    EXPECT_NEAR(ThemeColor({0.974, 0.974, 0.974, 1}).contrast(grey), 3.76, 0.01);
    EXPECT_EQ(light.veil, (ThemeColor{0, 0, 0, 0}));
    EXPECT_EQ(light.menu->alpha, 0.14);
    EXPECT_EQ(light.key, light.special);
    EXPECT_FALSE(light.wash);
    EXPECT_EQ(KeyboardPalette::photo(photo, ColorScheme::light), light);  // deterministic

    const KeyboardPalette dark = KeyboardPalette::photo(photo, ColorScheme::dark);
    EXPECT_EQ(dark.veil->alpha, 0.25);

    // A uniformly dark bar under a dark ink needs the white scrim, at most 0.90.
    ThemePhoto busy = greyPhoto();
    busy.stats.barDark = 0;
    busy.stats.barMean = ThemeColor{0.05, 0.05, 0.05, 1};
    const KeyboardPalette scrimmed = KeyboardPalette::photo(busy, ColorScheme::light);
    ASSERT_TRUE(scrimmed.scrim);
    EXPECT_EQ(scrimmed.scrim->red, 1);
    EXPECT_GT(scrimmed.scrim->alpha, 0);
    EXPECT_LE(scrimmed.scrim->alpha, 0.9);
    ThemePhoto bright = greyPhoto();
    bright.stats = {ThemeColor{0.9, 0.9, 0.9, 1}, ThemeColor{0.9, 0.9, 0.9, 1}, 0.7, 0.8, 0.7, 0.8};
    EXPECT_FALSE(KeyboardPalette::photo(bright, ColorScheme::light).scrim);

    // A light ink keys at 0.86.
    ThemePhoto night = greyPhoto();
    night.stats = {ThemeColor{0.1, 0.1, 0.12, 1}, ThemeColor{0.1, 0.1, 0.1, 1}, 0.0, 0.02, 0.0, 0.02};
    const KeyboardPalette lit = KeyboardPalette::photo(night, ColorScheme::light);
    EXPECT_GT(lit.label.red, 0.9);
    EXPECT_DOUBLE_EQ(lit.key->alpha, 0.86);
    EXPECT_GE(lit.barText.contrast(lit.barTextSoft), 1);
}

}  // namespace
}  // namespace velmoran
