// The voice wave at 60 frames a second with three curves: one frame's step
// and drawing, the step alone (the sampling of every curve), and the still
// picture after one second that reduced motion shows.
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "VelmoranKit/Voice/VoiceWave.hpp"

namespace {

using namespace velmoran;

const platform::Size size{370, 132};
constexpr double scale = 3;
constexpr int curves = 3;

// Draws into nothing: only the wave's own work is measured.
class NoCanvas : public WaveCanvas {
public:
    void beginLayer(Blend) override {}
    void endLayer() override {}
    void fillRect(platform::Rect, const platform::ui::Gradient&, platform::Point, platform::Point, double) override {}
    void fillPath(const platform::ui::PathData& path, const platform::ui::Color&, double) override {
        benchmark::DoNotOptimize(path.data());
    }
};

void stepAndDraw(benchmark::State& state) {
    VoiceWaveEngine engine(7);
    const auto& colors = VoiceWave::red();
    NoCanvas canvas;
    double t = 0;
    for (auto _ : state) {
        t += 1.0 / 60;
        engine.step(t, size, scale, curves, 0.6);
        engine.draw(canvas, size, colors);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(stepAndDraw)->Unit(benchmark::kMicrosecond);

void stepAlone(benchmark::State& state) {
    VoiceWaveEngine engine(7);
    double t = 0;
    for (auto _ : state) {
        t += 1.0 / 60;
        engine.step(t, size, scale, curves, 0.6);
        benchmark::DoNotOptimize(engine.curves().data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(stepAlone)->Unit(benchmark::kMicrosecond);

void stillAtOneSecond(benchmark::State& state) {
    std::uint64_t seed = 0;
    VoiceWaveEngine engine(7);
    for (auto _ : state) {
        // A new seed each time: an unchanged still is not made again.
        engine.still(1, ++seed, size, scale, curves, [] { return 0.3; });
        benchmark::DoNotOptimize(engine.curves().data());
    }
}
BENCHMARK(stillAtOneSecond)->Unit(benchmark::kMillisecond);

}  // namespace
