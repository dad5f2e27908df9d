// Tinted palettes (the first read of the built-in themes makes all of them)
// and the keyboard light's per-frame step.
#include <benchmark/benchmark.h>

#include <vector>

#include "VelmoranKit/Design/KeyboardLight.hpp"
#include "VelmoranKit/Design/KeyboardPalette.hpp"
#include "VelmoranKit/Design/KeyboardWash.hpp"
#include "VelmoranKit/Design/SkillColors.hpp"

namespace {

using namespace velmoran;
using platform::ui::ColorScheme;

// Nine colors, each timed in light and dark, for 18 palettes per iteration.
constexpr SkillColor builtIn[] = {SkillColor::red,    SkillColor::orange, SkillColor::green,
                                  SkillColor::teal,   SkillColor::blue,   SkillColor::indigo,
                                  SkillColor::purple, SkillColor::pink,   SkillColor::graphite};

void BM_TintedPalettes(benchmark::State& state) {
    for (auto _ : state) {
        for (const SkillColor color : builtIn) {
            for (const auto scheme : {ColorScheme::light, ColorScheme::dark}) {
                benchmark::DoNotOptimize(KeyboardPalette::tinted(color, scheme));
            }
        }
    }
}
BENCHMARK(BM_TintedPalettes)->Unit(benchmark::kMillisecond);

// The searches that test every surface, with each surface's luminance
// worked out again inside every test.
void BM_TintedSearchesNaive(benchmark::State& state) {
    for (auto _ : state) {
        for (const SkillColor color : builtIn) {
            for (const auto scheme : {ColorScheme::light, ColorScheme::dark}) {
                const ThemeColor top = ThemeColor::fromHex(SkillColors::endsHex(color).top);
                // The wash used for the surfaces: both gradient ends share the scheme's strength
                // as opacity.
                const double s = KeyboardWash::strength(scheme);
                const KeyboardPalette::Wash wash{top.opacity(s), ThemeColor::fromHex(SkillColors::endsHex(color).bottom).opacity(s)};
                // The bar surfaces come first, then the key surfaces are appended, so one list
                // holds every surface to test.
                std::vector<ThemeColor> all = ThemeSurfaces::bar(wash, scheme);
                const auto keys = ThemeSurfaces::keys(wash, scheme);
                all.insert(all.end(), keys.begin(), keys.end());
                // Lays x over each surface and fails at the first surface whose contrast falls
                // below least; with an empty list, any color passes.
                const auto fits = [&](const ThemeColor& x, double least) {
                    for (const ThemeColor& q : all) {
                        if (x.over(q).contrast(q) < least) return false;
                    }
                    return true;
                };
                // The label search starts from white mixed with the top color by 0.05.
                const ThemeColor label = ThemeColor::white().mixed(top, 0.05);
                // Each candidate checked by either search runs fits over the whole surface list,
                // so the cost grows with both the search steps and the surfaces.
                benchmark::DoNotOptimize(label.farthest(top, [&](const ThemeColor& x) { return fits(x, 4.6); }));
                benchmark::DoNotOptimize(top.toward(ThemeColor::white(), [&](const ThemeColor& x) { return fits(x, 3); }));
            }
        }
    }
}
BENCHMARK(BM_TintedSearchesNaive)->Unit(benchmark::kMillisecond);

void BM_LightStep(benchmark::State& state) {
    KeyboardLight light;
    // The time advances 1/60 s per iteration, one frame at 60 frames a second: after 60 iterations
    // t is about 1.0.
    light.setMode(KeyboardLight::Mode::holding(3));
    double t = 0;
    for (auto _ : state) {
        light.step(t += 1 / 60.0);
        // motion is read at the same time the step was given.
        benchmark::DoNotOptimize(light.motion(t));
    }
}
BENCHMARK(BM_LightStep);

}  // namespace
