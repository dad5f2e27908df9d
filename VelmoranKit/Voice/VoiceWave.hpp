#pragma once
// The wave the keyboard shows while it listens: a few translucent curves that
// swell with the voice level, drawn in additive light over a thin baseline.
//
// The engine is a small deterministic simulation: a seeded random source
// draws sets of humps (moving, growing and fading bumps), each curve is the
// sum of its humps sampled at 2501 points, and the last three simulated
// frames are drawn with fading opacity, so that movement leaves a short
// trail. A still picture runs the same simulation ahead to a moment.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "Platform/Foundation/Geometry.hpp"
#include "Platform/UI/Node.hpp"

namespace velmoran {

// What the wave asks of a canvas: one additive layer, gradient-filled
// rectangles and colour-filled outlines, each with an opacity.
class WaveCanvas {
public:
    enum class Blend { normal, plusLighter };
    virtual ~WaveCanvas() = default;
    virtual platform::ui::Appearance appearance() const { return platform::ui::Appearance::aqua; }
    virtual void beginLayer(Blend blend) = 0;
    virtual void endLayer() = 0;
    // The gradient runs from `from` to `to`, in the canvas's points.
    virtual void fillRect(platform::Rect rect, const platform::ui::Gradient& gradient, platform::Point from,
                          platform::Point to, double opacity) = 0;
    // Filled with the non-zero rule.
    virtual void fillPath(const platform::ui::PathData& path, const platform::ui::Color& color, double opacity) = 0;
};

// A canvas that keeps what was drawn, in order.
class WaveRecording : public WaveCanvas {
public:
    struct Op {
        enum class Kind { beginLayer, endLayer, rect, path };
        Kind kind = Kind::beginLayer;
        Blend blend = Blend::normal;
        platform::Rect rect;
        platform::ui::Gradient gradient;
        platform::Point from, to;
        platform::ui::PathData path;
        platform::ui::Color color;
        double opacity = 1;
    };
    std::vector<Op> ops;

    void beginLayer(Blend blend) override;
    void endLayer() override;
    void fillRect(platform::Rect rect, const platform::ui::Gradient& gradient, platform::Point from, platform::Point to,
                  double opacity) override;
    void fillPath(const platform::ui::PathData& path, const platform::ui::Color& color, double opacity) override;

    // The drawing as nodes of the UI stand-in, laid over `size`.
    platform::ui::Node nodes(platform::Size size) const;
};

class VoiceWaveEngine {
public:
    static constexpr int points = 2501;
    // 1 in the middle and 1/16 at both ends: (1 / (1 + u²))⁴ for u from −1 to 1.
    static const std::array<double, points>& across();
    // 0.3 as 1 − 0.7 gives it in doubles.
    static constexpr double base = 1.0 - 0.7;

    struct SplitMix {
        std::uint64_t state = 0;
        std::uint64_t next();
    };
    struct Hump {
        double phase = 0, amplitude = 0, despawnAfter = 0, offset = 0, speed = 0, finalAmplitude = 0, width = 1,
               verse = 0;
    };
    struct Curve {
        std::optional<double> spawnedAt;
        int count = 0;
        std::array<Hump, 4> humps{};
        double prevMaxY = 0;
        std::vector<double> samples = std::vector<double>(3 * points, 0.0);
    };
    struct Frame {
        double amplitude = 0;
        double at = 0;
        double frames = 1;
    };

    explicit VoiceWaveEngine(std::uint64_t seed);

    // Advances the animation to a clock reading in seconds.
    void step(double to, platform::Size size, double scale, int curves, double level);
    // The picture after `at` seconds of animation from `seed`; made again only
    // when one of the arguments but the level changed.
    void still(double at, std::uint64_t seed, platform::Size size, double scale, int curves,
               const std::function<double()>& level);
    void draw(WaveCanvas& canvas, platform::Size size, const std::vector<platform::ui::Color>& colors);
    static platform::ui::Gradient supportGradient(const platform::ui::RGBA& color);

    // ---- state, for the view and for tests ----
    const std::vector<Curve>& curves() const { return curves_; }
    double amplitude() const { return amplitude_; }
    double heard() const { return heard_; }
    double time() const { return time_; }
    int stepped() const { return stepped_; }
    const std::array<Frame, 3>& frames() const { return frames_; }
    int newest() const { return newest_; }
    double scale() const { return scale_; }
    // Simulated frames since the engine was made (counts recomputations).
    std::int64_t simulated() const { return simulated_; }
    double range(double lo, double hi);

private:
    struct StillKey {
        double time = 0;
        std::uint64_t seed = 0;
        platform::Size size;
        double scale = 0;
        int curves = 0;
        friend bool operator==(const StillKey&, const StillKey&) = default;
    };
    struct Drawn {
        int count = 0;
        std::array<Hump, 4> humps{};
    };

    void fit(int n);
    void advance(double frames, double heightMax, double level);
    Drawn makeHumps();
    void spawn(Curve& curve);
    double sample(Curve& curve, int slot);

    std::vector<Curve> curves_;
    double amplitude_ = 0.2;
    double heard_ = 0;
    double time_ = 0;
    std::optional<double> last_;
    std::array<Frame, 3> frames_{Frame{0, 0, 1}, Frame{0, 0, 1}, Frame{0, 0, 1}};
    int newest_ = 2;
    int stepped_ = 0;
    double heightMax_ = 0;
    SplitMix random_;
    double scale_ = 3.0;
    std::optional<StillKey> stillKey_;
    std::vector<platform::Point> top_, bottom_;
    std::optional<platform::ui::RGBA> supportColor_;
    platform::ui::Gradient support_;
    std::int64_t simulated_ = 0;
};

// The wave view: colours[0] is the baseline, every further colour a curve.
struct VoiceWave {
    // White, then "#FF2D2D", "#FF5252" and "#9E0A12".
    static const std::vector<platform::ui::Color>& red();
    // The display scale the wave draws at: 2 below 2, 3 above 3.
    static double drawingScale(double displayScale);

    std::function<double()> level;
    std::vector<platform::ui::Color> colors;
    std::optional<double> frozenAt;  // drawn still, after this many seconds (negative: 0)
    std::optional<std::uint64_t> seed;
    bool reduceMotionAnyway = false;
    std::shared_ptr<VoiceWaveEngine> engine;

    VoiceWave(std::function<double()> level, std::vector<platform::ui::Color> colors);
    platform::ui::Node body(const platform::ui::Env& env) const;
};

}  // namespace velmoran
