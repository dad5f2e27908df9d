// The voice wave's simulation and drawing.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "VelmoranKit/Voice/VoiceWave.hpp"

namespace velmoran {
namespace {

namespace ui = platform::ui;
using Op = WaveRecording::Op;
using platform::Size;

// Width and height in points; the tests draw at scale 3.
const Size phone{390, 132};
const double nan = std::numeric_limits<double>::quiet_NaN();

// Path opacities in drawing order, skipping rects and blend changes.
std::vector<double> opacitiesOfPaths(const WaveRecording& recording) {
    std::vector<double> out;
    for (const auto& op : recording.ops)
        if (op.kind == Op::Kind::path) out.push_back(op.opacity);
    return out;
}

WaveRecording drawn(VoiceWaveEngine& engine, Size size, const std::vector<ui::Color>& colors) {
    WaveRecording recording;
    engine.draw(recording, size, colors);
    return recording;
}

// The window has 2501 entries rising from 1/16 at the ends to 1 in the middle; base is compared
// bit for bit with the double 0.1 + 0.2 gives, and scales are held between 2 and 3, with NaN taken
// as 2.
TEST(VoiceWave, TheWindowAndTheScale) {
    const auto& across = VoiceWaveEngine::across();
    EXPECT_DOUBLE_EQ(across[0], 1.0 / 16);
    EXPECT_DOUBLE_EQ(across[1250], 1.0);
    EXPECT_DOUBLE_EQ(across[2500], 1.0 / 16);
    EXPECT_EQ(VoiceWaveEngine::base, 0.30000000000000004);
    for (auto [given, used] : std::vector<std::pair<double, double>>{{1, 2}, {2.5, 2.5}, {7, 3}, {nan, 2}})
        EXPECT_EQ(VoiceWave::drawingScale(given), used) << given;
}

// One second of still makes 60 frames of a sixtieth, each asking the level once; equal seeds give
// equal curves.
TEST(VoiceWave, OneSeedOnePictureAndStillsAreKept) {
    VoiceWaveEngine a(42), b(42);
    int asked = 0;
    const auto level = [&] {
        ++asked;
        return 0.6;
    };
    a.still(1, 7, phone, 3, 3, level);
    b.still(1, 7, phone, 3, 3, [] { return 0.6; });
    EXPECT_EQ(asked, 60) << "one frame per sixtieth, each asking the level";
    ASSERT_EQ(a.curves().size(), 3u);
    for (std::size_t c = 0; c < 3; ++c) EXPECT_EQ(a.curves()[c].samples, b.curves()[c].samples);

    const auto before = a.simulated();
    a.still(1, 7, phone, 3, 3, [] { return 1.0; });
    EXPECT_EQ(a.simulated(), before) << "an unchanged still is not made again, whatever the level says";
    // A new second argument makes the still again: 60 more frames.
    a.still(1, 8, phone, 3, 3, level);
    EXPECT_EQ(a.simulated(), before + 60);

    VoiceWaveEngine early(1);
    // 1/121 s is under one frame, so nothing is stepped or drawn; a negative time is taken as 0.
    early.still(1.0 / 121, 3, phone, 3, 3, level);
    EXPECT_EQ(early.stepped(), 0);
    EXPECT_TRUE(drawn(early, phone, VoiceWave::red()).ops.empty()) << "no frame, nothing drawn";
    early.still(-5, 3, phone, 3, 3, level);
    EXPECT_EQ(early.stepped(), 0) << "a moment before the start is the start";
}

// `reference` draws random numbers in the same order as the engine: a count floor(range(2, 5)),
// then six ranges per hump; the engine keeps the second such set for curve 0, so reordering these
// calls breaks the match.
TEST(VoiceWave, TheFirstHumpSetIsThrownAway) {
    VoiceWaveEngine engine(99), reference(99);
    engine.step(0, phone, 3, 1, 0.5);
    const auto set = [&] {
        const int count = static_cast<int>(std::floor(reference.range(2, 5)));
        std::vector<std::array<double, 6>> humps;
        for (int i = 0; i < count; ++i) {
            std::array<double, 6> h{};
            h[0] = reference.range(0.5, 2);
            h[1] = reference.range(-3, 3);
            h[2] = reference.range(0.5, 1);
            h[3] = reference.range(0.3, 1);
            h[4] = reference.range(1, 3);
            h[5] = reference.range(-1, 1);
            humps.push_back(h);
        }
        return humps;
    };
    set();  // thrown away
    const auto second = set();
    const auto& curve = engine.curves()[0];
    ASSERT_EQ(curve.count, static_cast<int>(second.size()));
    for (int i = 0; i < curve.count; ++i) {
        EXPECT_EQ(curve.humps[i].despawnAfter, second[i][0]);
        EXPECT_EQ(curve.humps[i].width, second[i][4]);
        EXPECT_EQ(curve.humps[i].verse, second[i][5]);
    }
}

// Frames count the time since the last step in sixtieths, at most six: 0.5 s would be 30 but
// counts 6.
TEST(VoiceWave, StepsWeighTheTimeSinceTheLast) {
    VoiceWaveEngine engine(5);
    engine.step(100, phone, 3, 3, 0.5);
    EXPECT_EQ(engine.frames()[engine.newest()].frames, 1) << "the first step counts one frame";
    engine.step(100, phone, 3, 3, 0.5);
    EXPECT_EQ(engine.stepped(), 1) << "the same reading does nothing";
    engine.step(100.5, phone, 3, 3, 0.5);
    EXPECT_DOUBLE_EQ(engine.frames()[engine.newest()].frames, 6) << "a late frame counts at most six";
    engine.step(90, phone, 3, 3, 0.5);
    // A step back counts zero frames and its newest path is drawn at opacity 0.
    EXPECT_EQ(engine.frames()[engine.newest()].frames, 0) << "a clock going back moves nothing";
    EXPECT_EQ(opacitiesOfPaths(drawn(engine, phone, VoiceWave::red())).back(), 0);
    engine.step(3690, phone, 3, 3, 0.5);
    EXPECT_DOUBLE_EQ(engine.frames()[engine.newest()].frames, 6) << "an hour's jump too";
    engine.step(nan, phone, 3, 3, 0.5);
    // Steps at 100, 100.5, 90 and 3690 counted; the repeated 100 and the NaN did not.
    EXPECT_EQ(engine.stepped(), 4) << "a reading that is not a number moves nothing";
}

// 600 steps are ten seconds; levels are held between 0 and 1, NaN as 0, and the amplitude settles
// at 0.25 for 0 and 2.25 for 1.
TEST(VoiceWave, LevelsAreClampedAndTheAmplitudeSettles) {
    struct Case {
        double level;
        double amplitude;
    };
    for (const auto& c : std::vector<Case>{{5, 2.25}, {1, 2.25}, {-5, 0.25}, {0, 0.25}, {nan, 0.25}}) {
        VoiceWaveEngine engine(11);
        for (int i = 0; i < 600; ++i) engine.step(i / 60.0, phone, 3, 3, c.level);
        EXPECT_NEAR(engine.amplitude(), c.amplitude, 1e-9) << c.level;
        EXPECT_GE(engine.heard(), 0);
        EXPECT_LE(engine.heard(), 1);
    }
}

// The newest frame draws at 0.7 and each older one at 0.3 times the next; from the fourth step
// only three are drawn and the oldest is at 0.09, without the 0.7.
TEST(VoiceWave, TheFirstFramesFadeInAndThenShareOne) {
    VoiceWaveEngine engine(3);
    const std::vector<ui::Color> one{ui::Color::white(), ui::Color::hex("#FF2D2D")};
    const std::vector<std::vector<double>> expected{
        {0.7},
        {0.3 * 0.7, 0.7},
        {0.09 * 0.7, 0.3 * 0.7, 0.7},
        {0.09, 0.3 * 0.7, 0.7},
    };
    for (std::size_t n = 0; n < expected.size(); ++n) {
        engine.step(n / 60.0, phone, 3, 1, 0.5);
        const auto opacities = opacitiesOfPaths(drawn(engine, phone, one));
        ASSERT_EQ(opacities.size(), expected[n].size()) << n;
        for (std::size_t k = 0; k < opacities.size(); ++k) EXPECT_NEAR(opacities[k], expected[n][k], 1e-12) << n;
    }
}

TEST(VoiceWave, TheDrawingItself) {
    VoiceWaveEngine engine(3);
    engine.still(1, 3, phone, 3, 3, [] { return 0.3; });
    // The first colour draws the baseline and each further colour a curve, so an empty list draws
    // nothing and a single one gives only a blend, the baseline rect and one more op.
    EXPECT_TRUE(drawn(engine, phone, {}).ops.empty()) << "no colours, nothing drawn";
    const auto baselineOnly = drawn(engine, phone, {ui::Color::white()});
    ASSERT_EQ(baselineOnly.ops.size(), 3u);
    EXPECT_EQ(baselineOnly.ops[0].blend, WaveCanvas::Blend::plusLighter);
    const auto& baseline = baselineOnly.ops[1];
    EXPECT_EQ(baseline.kind, Op::Kind::rect);
    // At scale 3 the middle is 198 pixels, less 6, over 3: 64 points, with a one-pixel height of
    // 1/3 point.
    const double mid = (132 * 3 * 0.5 - 6) / 3;
    EXPECT_DOUBLE_EQ(baseline.rect.minY(), mid);
    EXPECT_DOUBLE_EQ(baseline.rect.height(), 1.0 / 3);
    // After 60 frames the baseline's opacity is 1 - base^60.
    EXPECT_NEAR(baseline.opacity, 1 - std::pow(0.30000000000000004, 60), 1e-15);
    ASSERT_EQ(baseline.gradient.stops.size(), 10u);
    const std::vector<double> locations{0, 0.025, 0.05, 0.075, 0.1, 0.8, 0.85, 0.9, 0.95, 1};
    for (std::size_t i = 0; i < 10; ++i) EXPECT_NEAR(baseline.gradient.stops[i].location, locations[i], 1e-12);
    // The stop at 0.1 is white at half opacity, and the ends are clear.
    EXPECT_EQ(baseline.gradient.stops[4].color.resolve(ui::Appearance::aqua), (ui::RGBA{1, 1, 1, 0.5}));
    EXPECT_EQ(baseline.gradient.stops[0].color.resolve(ui::Appearance::aqua), (ui::RGBA{0, 0, 0, 0}));

    const auto full = drawn(engine, phone, VoiceWave::red());
    EXPECT_EQ(opacitiesOfPaths(full).size(), 9u) << "three frames of three curves";
    const auto& outline = full.ops[2].path;
    // The outline closes the curve: `points` elements along the top, as many back, and two more;
    // the last top point reaches the full 390 width.
    ASSERT_EQ(outline.size(), 2u * VoiceWaveEngine::points + 2);
    EXPECT_EQ(full.ops[2].color, ui::Color::hex("#FF2D2D"));
    EXPECT_DOUBLE_EQ(outline[VoiceWaveEngine::points - 1].to.x, 390);
}

TEST(VoiceWave, OddSizesAndColourCountsStayFinite) {
    struct Case {
        Size size;
        std::size_t colours;
        bool draws;
    };
    // Zero and NaN sizes draw nothing; a 1 by 10000 size, 40 colours and a 1-point height still
    // draw, and every drawn number must be finite.
    const std::vector<Case> cases{
        {{0, 0}, 4, false}, {{1, 10000}, 4, true}, {{nan, nan}, 4, false}, {{390, 132}, 40, true}, {{390, 1}, 2, true},
    };
    for (const auto& c : cases) {
        VoiceWaveEngine engine(8);
        std::vector<ui::Color> colours(c.colours, ui::Color::hex("#FF5252"));
        for (int i = 0; i < 5; ++i) engine.step(i / 60.0, c.size, 3, static_cast<int>(c.colours) - 1, 0.8);
        const auto recording = drawn(engine, c.size, colours);
        EXPECT_EQ(!recording.ops.empty(), c.draws) << c.size.width << "x" << c.size.height;
        for (const auto& op : recording.ops) {
            EXPECT_TRUE(std::isfinite(op.opacity));
            EXPECT_TRUE(std::isfinite(op.rect.minY()) && std::isfinite(op.rect.height()));
            for (const auto& element : op.path)
                ASSERT_TRUE(std::isfinite(element.to.x) && std::isfinite(element.to.y));
        }
    }
}

}  // namespace
}  // namespace velmoran
