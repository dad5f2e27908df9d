/*
 * Exercises the keyboard light model and its palettes. On each step, KeyboardLight eases its
 * level, space glow and sway toward the mode's targets frame by frame, and it caps how many frames
 * one step may run. It notifies observers only when its inputs change. LightPalette cases
 * round-trip through JSON by raw name, and the default renderer draws nothing while the light is
 * off.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Platform/Foundation/Json.hpp"

#include "VelmoranKit/Design/KeyboardLight.hpp"
#include "VelmoranKit/Design/LightPalette.hpp"
#include "VelmoranKit/Design/LightRenderer.hpp"

namespace velmoran {
namespace {

using nlohmann::json;

TEST(KeyboardLight, StepsInCappedFrames) {
    KeyboardLight light;
    EXPECT_FALSE(light.isOn());
    EXPECT_EQ(light.level(), 0);
    EXPECT_EQ(light.spaceLevel(), KeyboardLight::spaceRest);
    EXPECT_EQ(light.motion(5), (LightMotion{0, 0, 0, 0, 0.3}));

    light.setMode(KeyboardLight::Mode::running());
    EXPECT_TRUE(light.isOn());
    light.step(10);  // the first step records the time only
    EXPECT_EQ(light.level(), 0);
    light.step(10);
    light.step(9);  // back in time: records, moves nothing
    EXPECT_EQ(light.level(), 0);
    light.step(10);  // an hour's gap or a second: fifteen frames
    // Each of the fifteen frames eases 6% toward 0.22. Since 0.94^15 ≈ 0.395, the level reaches
    // about 0.22 × 0.605 ≈ 0.133, and a 3600-second gap gets the same fifteen frames, not more.
    EXPECT_DOUBLE_EQ(light.level(), 0.22 * (1 - std::pow(0.94, 15)));
    const double afterSecond = light.level();
    light.step(3610);
    EXPECT_DOUBLE_EQ(light.level(), afterSecond + (0.22 - afterSecond) * (1 - std::pow(0.94, 15)));
    EXPECT_GT(light.motion(0).gather, 0);
    // Stretch is tied to gather at a fixed 0.15 ratio.
    EXPECT_NEAR(light.motion(0).stretch, light.motion(0).gather * 0.15, 1e-15);
    light.step(std::nan(""));
    EXPECT_TRUE(std::isfinite(light.level()));

    // Held on a stop: the sway dies away and the offset moves to the stop.
    KeyboardLight held;
    held.setMode(KeyboardLight::Mode::holding(3));
    held.setSpacePressed(true);
    // 601 steps a sixtieth of a second apart span ten seconds, enough for every value to settle
    // within 1e-6.
    for (int frame = 0; frame <= 600; ++frame) held.step(frame / 60.0);
    EXPECT_NEAR(held.motion(1).offset, KeyboardLight::offset(3), 1e-6);
    EXPECT_NEAR(held.spaceLevel(), KeyboardLight::spacePressedLevel, 1e-6);
    EXPECT_GE(held.level(), 0.5);

    EXPECT_EQ(KeyboardLight::offset(2), 0);
    // Stop offsets are symmetric about stop 2, which sits at zero.
    EXPECT_EQ(KeyboardLight::offset(0), -KeyboardLight::offset(4));
    EXPECT_NEAR(KeyboardLight::offset(4), 1.27619, 1e-5);
}

TEST(KeyboardLight, OnlyTheInputsAreObserved) {
    KeyboardLight light;
    int told = 0;
    auto token = light.observers().observe([&](std::string_view) { ++told; });
    light.setMode(KeyboardLight::Mode::holding(3));
    // The repeated mode is equal to the current one, so only the first call notifies; the same
    // holds for the second setSpacePressed.
    light.setMode(KeyboardLight::Mode::holding(3));
    EXPECT_EQ(told, 1);
    light.setMode(KeyboardLight::Mode::holding(1));
    light.setSpacePressed(true);
    light.setSpacePressed(true);
    EXPECT_EQ(told, 3);
    // Stepping moves the level and motion but is not an observed input, so the count stays at 3.
    light.step(0);
    light.step(1);
    EXPECT_EQ(told, 3);
}

TEST(LightPalette, NamesColoursAndJson) {
    EXPECT_EQ(fromLightPaletteRaw("red"), std::nullopt);
    EXPECT_EQ(fromLightPaletteRaw("redder"), LightPalette::redder);
    EXPECT_EQ(LightPalettes::label(LightPalette::redder), "Red");
    EXPECT_EQ(LightPalettes::label(LightPalette::mono), "Mono");
    EXPECT_EQ(LightPalettes::colors(LightPalette::blue)[5], "#5B3DFF");
    EXPECT_EQ(LightPalettes::band(LightPalette::teal).mid, "#0E9F90");
    EXPECT_EQ(LightPalettes::swatch(LightPalette::amber), platform::ui::Color::hex("#FFB020"));
    for (const LightPalette palette : LightPalettes::allCases) {
        const auto& c = LightPalettes::colors(palette);
        // This is checked for every case in allCases, so any palette added later must keep these
        // slot pairs equal.
        EXPECT_TRUE(c[1] == c[2] && c[3] == c[4] && c[5] == c[6]) << rawValue(palette);
        EXPECT_EQ(json(palette).get<LightPalette>(), palette);
    }
    EXPECT_EQ(json(LightPalette::teal), "teal");
    // Only raw names read back. A display label such as "red", or a number, throws a JSON
    // exception instead of mapping to some default.
    EXPECT_THROW(json("red").get<LightPalette>(), json::exception);
    EXPECT_THROW(json(3).get<LightPalette>(), json::exception);
    EXPECT_EQ(LightPalettes::of(SkillColor::brand), LightPalette::redder);
    EXPECT_EQ(LightPalettes::of(SkillColor::purple), LightPalette::violet);
}

TEST(LightRenderer, NoneDrawsNothing) {
    KeyboardLight light;
    const platform::ui::Env env;
    const LightRenderer& renderer = env[lightRenderer];
    const auto empty = platform::ui::EmptyView();
    // The renderer taken from a default environment returns an empty view for an off light, both
    // for the whole keyboard and for a single key.
    EXPECT_EQ(renderer.keyboard(light, LightPalette::teal).tag, empty.tag);
    EXPECT_TRUE(renderer.keyboard(light, LightPalette::teal).children.empty());
    EXPECT_EQ(renderer.key(light, LightPalette::teal, 8.5).tag, empty.tag);
}

}  // namespace
}  // namespace velmoran
