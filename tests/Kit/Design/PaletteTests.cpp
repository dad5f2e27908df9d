/*
 * Pins down the colour maths behind keyboard themes. ThemeColor measures contrast and luminance,
 * composites colours, searches between two colours, and reads and writes hex text. KeyboardPalette
 * holds the named roles a theme paints with and round-trips through JSON. KeyboardWash samples a
 * two-colour wash down the keyboard's height, and ThemeSurfaces lists where and what the bar and
 * keys show over that wash. Tinted palettes derived from skill colours must keep bar text readable
 * against every bar surface.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Platform/Foundation/Json.hpp"

#include "VelmoranKit/Design/KeyboardPalette.hpp"
#include "VelmoranKit/Design/KeyboardWash.hpp"
#include "VelmoranKit/Design/SkillColors.hpp"

namespace velmoran {
namespace {

using nlohmann::json;
using platform::ui::Appearance;
using platform::ui::ColorScheme;
using platform::ui::RGBA;

// Builds a ThemeColor from "#RRGGBB" text, opaque unless an alpha is given.
ThemeColor hex(const char* text, double alpha = 1) { return ThemeColor::fromHex(text, alpha); }

// Rounds each channel to a 0–255 byte so comparisons ignore floating-point dust; for example 0.5 ×
// 255 = 127.5 rounds to 128.
std::array<int, 3> bytes(const ThemeColor& c) {
    const auto byte = [](double v) { return static_cast<int>(std::round(v * 255)); };
    return {byte(c.red), byte(c.green), byte(c.blue)};
}

TEST(SkillColors, EndsColourAndName) {
    // The loop covers every case from 0 up to brand, so it relies on brand being the last
    // SkillColor.
    for (int i = 0; i <= static_cast<int>(SkillColor::brand); ++i) {
        const auto color = static_cast<SkillColor>(i);
        // Each end must be seven-character uppercase "#RRGGBB" text.
        for (const auto text : {SkillColors::endsHex(color).top, SkillColors::endsHex(color).bottom}) {
            ASSERT_EQ(text.size(), 7u);
            EXPECT_EQ(text.find_first_not_of("#0123456789ABCDEF"), std::string_view::npos) << text;
        }
    }
    EXPECT_EQ(SkillColors::color(SkillColor::graphite), platform::ui::Color::hex("#5C616C"));
    EXPECT_EQ(SkillColors::ends(SkillColor::teal).top, platform::ui::Color::hex("#2CCDBD"));
    EXPECT_EQ(SkillColors::name(SkillColor::brand), "Velmoran");
    EXPECT_EQ(SkillColors::name(SkillColor::graphite), "Graphite");

    // Ground resolves per appearance: dark aqua gives the bytes 8, 9, 10, and any other appearance
    // gives white. Glow resolves the same in both.
    EXPECT_EQ(Ink::ground().resolve(Appearance::darkAqua), (RGBA{8 / 255.0, 9 / 255.0, 10 / 255.0, 1}));
    EXPECT_EQ(Ink::ground().resolve(Appearance::other), (RGBA{1, 1, 1, 1}));
    EXPECT_EQ(Ink::glow().resolve(Appearance::aqua), Ink::glow().resolve(Appearance::darkAqua));
    EXPECT_EQ(Ink::glow().resolve(Appearance::aqua).green, 45.0 / 255);
}

TEST(ThemeColor, MeasuresAndBlends) {
    const ThemeColor& white = ThemeColor::white();
    const ThemeColor& black = ThemeColor::black();
    // 21 is the largest possible contrast ratio, reached by black against white; a colour against
    // itself gives 1.
    EXPECT_DOUBLE_EQ(white.contrast(black), 21);
    EXPECT_DOUBLE_EQ(hex("#18915A").contrast(hex("#18915A")), 1);
    // over composites its receiver on top: opaque black hides anything beneath it, and
    // half-transparent white over black gives opaque 0.5 grey.
    EXPECT_EQ(black.over(white.opacity(0.5)), black);
    EXPECT_EQ(white.opacity(0.5).over(black), (ThemeColor{0.5, 0.5, 0.5, 1}));
    // mixed moves the channels a quarter of the way (0 + (1 - 0) × 0.25 = 0.25) and returns an
    // opaque result whatever the two alphas are.
    EXPECT_EQ((ThemeColor{0, 0, 0, 0.3}).mixed(ThemeColor{1, 1, 1, 0}, 0.25), (ThemeColor{0.25, 0.25, 0.25, 1}));
    // grey inverts luminance within 1e-12, down to the near-black 0.002 case.
    for (const double l : {0.0, 0.002, 0.18, 0.5, 1.0}) EXPECT_NEAR(ThemeColor::grey(l).luminance(), l, 1e-12) << l;
    // The expected value matches doubling each channel's distance from the mean 0.5 and clamping:
    // 0.2 → -0.1 → 0 and 0.8 → 1.1 → 1, with alpha untouched.
    EXPECT_EQ((ThemeColor{0.2, 0.5, 0.8, 0.4}).saturated(2), (ThemeColor{0, 0.5, 1, 0.4}));
    EXPECT_EQ(white.color().resolve(Appearance::aqua), (RGBA{1, 1, 1, 1}));
    EXPECT_EQ((ThemeColor{1, 0, 0, 0.5}).color().resolve(Appearance::aqua), (RGBA{1, 0, 0, 0.5}));

    // The searches' ends.
    const ThemeColor start{0.2, 0.2, 0.2, 0.5};
    const ThemeColor target{1, 1, 1, 0.3};
    // When no step passes, each search returns its fallback unchanged, alpha included: farthest
    // returns its start and toward returns its target. When every step passes, farthest lands on
    // the target and toward on the start, both made opaque.
    EXPECT_EQ(start.farthest(target, [](const ThemeColor&) { return false; }), start);
    EXPECT_EQ(start.farthest(target, [](const ThemeColor&) { return true; }), (ThemeColor{1, 1, 1, 1}));
    EXPECT_EQ(start.toward(target, [](const ThemeColor&) { return false; }), target);
    EXPECT_EQ(start.toward(target, [](const ThemeColor&) { return true; }), (ThemeColor{0.2, 0.2, 0.2, 1}));
    int asked = 0;
    // The search walks from black to white in hundredths: step 50 lands exactly on 0.5, and step
    // 51, at 0.51, is the first to fail.
    const ThemeColor half = black.farthest(white, [&](const ThemeColor& c) { return ++asked, c.red <= 0.5; });
    EXPECT_DOUBLE_EQ(half.red, 0.5);
    EXPECT_EQ(asked, 51);  // steps 1 to 51, the last failing
}

TEST(ThemeColor, BadChannelsAndAlphasNeverBreakIt) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Channels are clamped before writing: NaN and -1 become 00, and 2 becomes FF.
    EXPECT_EQ((ThemeColor{nan, 2, -1, 1}).hex(), "#00FF00");
    // A NaN alpha is written as plain hex, the same form opaque roles take in the palette JSON.
    EXPECT_EQ(json(ThemeColor{1, 1, 1, nan}), "#FFFFFF");
    for (const char* text : {"#FFFFFF nan", "#FFFFFF inf", "#FFFFFF -inf", "#FFFFFF 0x1"}) {
        // Non-finite or hex-style alpha text reads as opaque.
        EXPECT_EQ(json(text).get<ThemeColor>().alpha, 1) << text;
    }
    // Malformed text never yields a channel outside 0…1.
    for (const char* text : {"+FF", "-0", "123456789", "12 34 56", "#", ""}) {
        const ThemeColor read = hex(text);
        EXPECT_TRUE(read.red >= 0 && read.red <= 1) << text;
    }
    // A leading sign is tolerated: "+0000FF" reads as {0, 0, 1}, and both "-0" and "-01" read as
    // opaque black.
    EXPECT_EQ(hex("+0000FF"), (ThemeColor{0, 0, 1, 1}));
    EXPECT_EQ(hex("-0"), (ThemeColor{0, 0, 0, 1}));
    EXPECT_EQ(hex("-01"), (ThemeColor{0, 0, 0, 1}));
}

TEST(KeyboardPalette, SystemPalettesAndJson) {
    const json light = KeyboardPalette::systemLight();
    const json dark = KeyboardPalette::systemDark();
    // A role that is not opaque is written as "#RRGGBB" followed by a space and its alpha.
    EXPECT_EQ(dark["barTextSoft"], "#F5F5F5 0.72");
    EXPECT_EQ(dark["divider"], "#414145");
    EXPECT_EQ(dark["soft"], "#FFFFFF 0.1");
    EXPECT_EQ(dark["disabledFill"], "#767680 0.24");
    EXPECT_EQ(light["litPressed"], "#000000 0.07");
    EXPECT_EQ(light["disabledFill"], "#767680 0.12");
    EXPECT_EQ(light["dot"], "#000000 0.6");
    // Unset optional roles are left out entirely, so the system palette writes exactly its 21
    // required keys.
    EXPECT_EQ(light.size(), 21u);  // no optional role written
    EXPECT_FALSE(light.contains("menu"));

    EXPECT_EQ(light.get<KeyboardPalette>(), KeyboardPalette::systemLight());
    const KeyboardPalette tinted = KeyboardPalette::tinted(SkillColor::teal, ColorScheme::dark);
    const json written = tinted;
    EXPECT_TRUE(written["wash"].is_object());
    const KeyboardPalette back = written.get<KeyboardPalette>();
    EXPECT_EQ(json(back), written);
    // A tinted palette sets key, menu and wash but no veil, and a write, read and write again
    // leaves the JSON unchanged.
    EXPECT_TRUE(back.key && back.menu && back.wash && !back.veil);

    json extra = light;
    extra["glitter"] = 3;
    // Unknown keys are ignored. A missing required role, a non-string role, hex without '#', a
    // wash missing an end, or a document that isn't an object each throws.
    EXPECT_EQ(extra.get<KeyboardPalette>(), KeyboardPalette::systemLight());
    json noNote = light;
    noNote.erase("note");
    EXPECT_THROW(noNote.get<KeyboardPalette>(), json::exception);
    json wrongType = light;
    wrongType["label"] = 0;
    EXPECT_THROW(wrongType.get<KeyboardPalette>(), json::exception);
    json badColour = light;
    badColour["label"] = "000000";
    EXPECT_THROW(badColour.get<KeyboardPalette>(), json::exception);
    json badWash = written;
    badWash["wash"].erase("top");
    EXPECT_THROW(badWash.get<KeyboardPalette>(), json::exception);
    EXPECT_THROW(json::array().get<KeyboardPalette>(), json::exception);
}

TEST(KeyboardWash, SamplesPremultipliedStops) {
    // 0.26 is the light-scheme wash strength, the same value KeyboardWash::strength returns below.
    const KeyboardPalette::Wash wash{hex("#2CCDBD", 0.26), hex("#0E9F90", 0.26)};
    // At position 0 the bottom fill is clear while the top fill is exactly wash.top. At 0.74 the
    // sampled alpha is 1.15 × 0.26 = 0.299, and with the dark strength it is 1.15 × 0.34 = 0.391.
    EXPECT_EQ(KeyboardWash::at(0, wash, KeyboardTintFill::bottom).alpha, 0);
    EXPECT_EQ(KeyboardWash::at(0, wash, KeyboardTintFill::top), wash.top);
    EXPECT_NEAR(KeyboardWash::at(0.74, wash, KeyboardTintFill::bottom).alpha, 0.299, 1e-12);
    const KeyboardPalette::Wash dark{hex("#2CCDBD", 0.34), hex("#0E9F90", 0.34)};
    EXPECT_NEAR(KeyboardWash::at(0.74, dark, KeyboardTintFill::bottom).alpha, 0.391, 1e-12);
    // Every fill reaches zero alpha at 1. Past the end, the sample keeps the bottom colour's
    // channels with zero alpha, and a NaN position reads as clear.
    for (const auto fill : {KeyboardTintFill::bottom, KeyboardTintFill::top, KeyboardTintFill::full}) {
        EXPECT_EQ(KeyboardWash::at(1, wash, fill).alpha, 0);
        EXPECT_EQ(KeyboardWash::at(1.5, wash, fill), (ThemeColor{wash.bottom.red, wash.bottom.green, wash.bottom.blue, 0}));
        EXPECT_EQ(KeyboardWash::at(std::nan(""), wash, fill).alpha, 0);
    }
    // Between a clear stop and a full one only the alpha rises.
    const KeyboardPalette::Wash opaque{hex("#FF0000"), hex("#0000FF")};
    const ThemeColor early = KeyboardWash::at(0.1, opaque, KeyboardTintFill::bottom);
    // Because stops are premultiplied, the clear stop adds no blue: the bytes stay 255, 0, 0 while
    // the alpha is only 0.35 / 4 = 0.0875.
    EXPECT_EQ(bytes(early), (std::array<int, 3>{255, 0, 0}));
    EXPECT_NEAR(early.alpha, 0.35 / 4, 1e-12);
    EXPECT_EQ(KeyboardWash::strength(ColorScheme::light), 0.26);
    EXPECT_EQ(KeyboardWash::strength(ColorScheme::dark), 0.34);
}

TEST(ThemeSurfaces, PositionsAndCounts) {
    // Row positions are fractions of 253, and the last one is exactly 1.
    const std::vector<double> rows{52, 73.5, 95, 106, 127.5, 149, 160, 181.5, 203, 214, 233.5, 253};
    ASSERT_EQ(ThemeSurfaces::rows().size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_DOUBLE_EQ(ThemeSurfaces::rows()[i], rows[i] / 253) << i;
    EXPECT_EQ(ThemeSurfaces::rows().back(), 1);
    EXPECT_EQ(ThemeSurfaces::bar(), (std::vector<double>{16.5 / 253, 33.5 / 253}));
    // With no wash, the bar shows only the scheme's two glass colours.
    EXPECT_EQ(ThemeSurfaces::bar(std::nullopt, ColorScheme::light),
              (std::vector<ThemeColor>{hex("#E2E3E8"), hex("#BCBDC5")}));
    const KeyboardPalette::Wash wash{hex("#2CCDBD", 0.26), hex("#0E9F90", 0.26)};
    // With a wash, the bar yields 12 surfaces and the keys yield 72; in the light scheme every key
    // surface comes out opaque.
    EXPECT_EQ(ThemeSurfaces::bar(wash, ColorScheme::dark).size(), 12u);
    EXPECT_EQ(ThemeSurfaces::keys(wash, ColorScheme::dark).size(), 72u);
    for (const ThemeColor& c : ThemeSurfaces::keys(wash, ColorScheme::light)) EXPECT_EQ(c.alpha, 1);
}

TEST(KeyboardPalette, TintedPalettesFollowTheirTables) {
    const KeyboardPalette light = KeyboardPalette::tinted(SkillColor::teal, ColorScheme::light);
    const KeyboardPalette dark = KeyboardPalette::tinted(SkillColor::teal, ColorScheme::dark);
    // These exact hex values pin the teal tables, so any change to a table entry shows up here.
    EXPECT_EQ(light.label.hex(), "#021917");
    EXPECT_EQ(light.pressed.hex(), "#96D6CF");
    EXPECT_EQ(dark.onLabel.hex(), "#1B2929");
    EXPECT_EQ(bytes(dark.lit), (std::array<int, 3>{64, 89, 88}));
    EXPECT_EQ(dark.pill, dark.lit);
    EXPECT_EQ(dark.onLabel, dark.onMenuLit);
    // Some roles share a value. In dark, pill equals lit, onLabel equals onMenuLit, and special
    // equals key; in light, popup, lit, pill, onLabel and special all equal key.
    EXPECT_EQ(dark.key, dark.special);
    for (const ThemeColor* same : {&light.popup, &light.lit, &light.pill, &light.onLabel}) EXPECT_EQ(*same, *light.key);
    EXPECT_EQ(*light.special, *light.key);
    // dot is the label colour at 60% alpha.
    EXPECT_EQ(light.dot, (ThemeColor{light.label.red, light.label.green, light.label.blue, 0.6}));
    EXPECT_EQ(dark.divider.alpha, 0.28);
    EXPECT_FALSE(light.veil || light.scrim);
    EXPECT_EQ(light.wash->top, hex("#2CCDBD", 0.26));
    EXPECT_EQ(dark.menu, hex("#2CCDBD", 0.14));
    // Dark keys and popups keep at least 5.5:1 and 4.6:1 contrast with the label.
    EXPECT_GE(dark.key->contrast(dark.label), 5.5);
    EXPECT_GE(dark.popup.contrast(dark.label), 4.6);

    // Text on the bar stays readable, or is the label when the first step
    // toward the tint already falls short.
    for (const SkillColor color : {SkillColor::red, SkillColor::orange, SkillColor::green, SkillColor::teal,
                                   SkillColor::blue, SkillColor::indigo, SkillColor::purple, SkillColor::pink,
                                   SkillColor::graphite}) {
        // brand is not in this list. Whenever barText or barTextSoft differs from the label, it
        // must reach 7:1 or 4.6:1 respectively on each bar surface, including the wash-tinted
        // ones.
        for (const auto scheme : {ColorScheme::light, ColorScheme::dark}) {
            const KeyboardPalette p = KeyboardPalette::tinted(color, scheme);
            for (const ThemeColor& surface : ThemeSurfaces::bar(p.wash, scheme)) {
                if (p.barText != p.label) {
                    EXPECT_GE(p.barText.contrast(surface), 7) << SkillColors::name(color);
                }
                if (p.barTextSoft != p.label) {
                    EXPECT_GE(p.barTextSoft.contrast(surface), 4.6) << SkillColors::name(color);
                }
            }
        }
    }
}

}  // namespace
}  // namespace velmoran
