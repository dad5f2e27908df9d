/*
 * Draws the listening wave. A seeded engine simulates a few curves, each built from a handful of
 * humps, driven by the loudness level. The engine draws them into a canvas, and a recording canvas
 * turns those draws into view nodes. The view keeps one engine in its state for as long as it is
 * shown. On each geometry pass it either steps the engine by the wall clock or, when frozen or
 * under reduced motion, replays it from a seed to a fixed moment, and then draws into a fresh
 * recording. The engine keeps its last three frames of samples in a ring and paints older frames
 * fainter.
 */
#include "VelmoranKit/Voice/VoiceWave.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>

#include "Platform/Foundation/Date.hpp"
#include "Platform/Foundation/Random.hpp"

namespace velmoran {

namespace ui = platform::ui;
using platform::Point;
using platform::Rect;
using platform::Size;

namespace {

double finiteOr(double value, double fallback) { return std::isfinite(value) ? value : fallback; }

// A level as the wave uses it: within 0...1, and nothing for a level that is
// not a number.
double clampedLevel(double level) { return std::isnan(level) ? 0 : std::clamp(level, 0.0, 1.0); }

// Sizes that are not finite or below zero count as zero.
Size usable(Size size) {
    // Zero is applied twice: first for non-finite sizes, then as the floor. A width of -5 or
    // infinity both become 0.
    return {std::max(finiteOr(size.width, 0), 0.0), std::max(finiteOr(size.height, 0), 0.0)};
}

// Eight bytes of the system's random source.
std::uint64_t randomSeed() {
    // The bytes are packed with the first one most significant. Eight shifts of 8 bits fill the
    // whole 64-bit seed.
    std::uint64_t seed = 0;
    for (unsigned char byte : platform::randomBytes(8)) seed = (seed << 8) | byte;
    return seed;
}

// Resumes from the tick's current value rather than zero, so a restarted task keeps counting
// upward.
platform::MainTask ticking(ui::StateRef<std::int64_t> tick) {
    for (std::int64_t n = tick.get();;) {
        // 16667 µs is about one sixtieth of a second. Each loop bumps the tick state once.
        co_await platform::MainTask::sleep(std::chrono::microseconds(16667));
        tick.set(++n);
    }
}

}  // namespace

// ---- the recording canvas ----------------------------------------------------------

void WaveRecording::beginLayer(Blend blend) {
    Op op;
    op.kind = Op::Kind::beginLayer;
    op.blend = blend;
    ops.push_back(std::move(op));
}

void WaveRecording::endLayer() {
    Op op;
    op.kind = Op::Kind::endLayer;
    ops.push_back(std::move(op));
}

// Keeps the gradient's end points in canvas coordinates; nodes() converts them to the rectangle's
// own unit space.
void WaveRecording::fillRect(Rect rect, const ui::Gradient& gradient, Point from, Point to, double opacity) {
    Op op;
    op.kind = Op::Kind::rect;
    op.rect = rect;
    op.gradient = gradient;
    op.from = from;
    op.to = to;
    op.opacity = opacity;
    ops.push_back(std::move(op));
}

void WaveRecording::fillPath(const ui::PathData& path, const ui::Color& color, double opacity) {
    Op op;
    op.kind = Op::Kind::path;
    op.path = path;
    op.color = color;
    op.opacity = opacity;
    ops.push_back(std::move(op));
}

// Only rect and path ops become nodes; the layer markers just bracket them in the recording.
ui::Node WaveRecording::nodes(Size size) const {
    // The stand-in's pictures blend normally; the layer's additive light is
    // kept in the recording only.
    std::vector<ui::Node> layers;
    for (const auto& op : ops) {
        if (op.kind == Op::Kind::rect) {
            ui::Gradient gradient = op.gradient;
            const double w = op.rect.width(), h = op.rect.height();
            if (w > 0 && h > 0) {
                // Maps canvas points into the rectangle's 0...1 space. For a rect at x 0 with
                // width 300, from.x 0 gives 0 and to.x 300 gives 1. An empty rect keeps the
                // gradient's own points.
                gradient.start = {(op.from.x - op.rect.minX()) / w, (op.from.y - op.rect.minY()) / h};
                gradient.end = {(op.to.x - op.rect.minX()) / w, (op.to.y - op.rect.minY()) / h};
            }
            layers.push_back(ui::Rectangle()
                                 .fill(gradient)
                                 .opacity(op.opacity)
                                 .framed(op.rect.width(), op.rect.height())
                                 .offset(op.rect.minX(), op.rect.minY()));
        } else if (op.kind == Op::Kind::path) {
            ui::Shape shape;
            shape.kind = ui::ShapeKind::path;
            // The recorded path is in canvas coordinates, so each point is shifted by the frame's
            // origin when the shape is laid out.
            shape.outline = [path = op.path](Rect frame) {
                ui::PathData moved = path;
                for (auto& element : moved) element.to = {element.to.x + frame.minX(), element.to.y + frame.minY()};
                return moved;
            };
            layers.push_back(ui::ShapeView(std::move(shape)).fill(op.color).opacity(op.opacity));
        }
    }
    // Top-leading alignment lets each layer's own offsets place it, matching the canvas's origin.
    return ui::ZStack(std::move(layers), ui::Alignment::topLeading()).framed(size.width, size.height,
                                                                            ui::Alignment::topLeading());
}

// ---- the engine ----------------------------------------------------------------------

const std::array<double, VoiceWaveEngine::points>& VoiceWaveEngine::across() {
    // A fixed taper across the wave, computed once. At u = 0 the value is (4/4)^4 = 1, and at u =
    // ±1 it is (4/8)^4 = 1/16, so curves shrink toward the edges.
    static const auto window = [] {
        std::array<double, points> out{};
        for (int j = 0; j < points; ++j) {
            const double u = (0.02 * j - 25) / 25;
            out[j] = std::pow(4 / (4 * u * u + 4), 4);
        }
        return out;
    }();
    return window;
}

// Advances the state by a fixed increment, then mixes it with xor-shifts and multiplies. The same
// seed always yields the same sequence, which still() relies on.
std::uint64_t VoiceWaveEngine::SplitMix::next() {
    state += 0x9E3779B97F4A7C15ULL;
    std::uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

VoiceWaveEngine::VoiceWaveEngine(std::uint64_t seed) { random_.state = seed; }

double VoiceWaveEngine::range(double lo, double hi) {
    // The top 53 bits scaled by 2^-53 give u in [0, 1). So range(2, 5) floored in makeHumps gives
    // 2, 3 or 4 humps.
    const double u = static_cast<double>(random_.next() >> 11) * 0x1.0p-53;
    return lo + (hi - lo) * u;
}

VoiceWaveEngine::Drawn VoiceWaveEngine::makeHumps() {
    Drawn drawn;
    drawn.count = static_cast<int>(std::floor(range(2, 5)));
    for (int i = 0; i < drawn.count; ++i) {
        auto& hump = drawn.humps[i];
        hump.despawnAfter = range(0.5, 2);
        hump.offset = range(-3, 3);
        hump.speed = range(0.5, 1);
        hump.finalAmplitude = range(0.3, 1);
        hump.width = range(1, 3);
        hump.verse = range(-1, 1);
        // Humps start flat and at phase 0; advance() grows amplitude toward finalAmplitude.
        hump.phase = 0;
        hump.amplitude = 0;
    }
    return drawn;
}

void VoiceWaveEngine::spawn(Curve& curve) {
    // spawnedAt is in simulated seconds; advance() compares it with each hump's despawnAfter to
    // decide growth or decay.
    curve.spawnedAt = time_;
    const auto drawn = makeHumps();
    for (int i = 0; i < drawn.count; ++i) curve.humps[i] = drawn.humps[i];
    curve.count = drawn.count;
}

// Grows with default curves, which spawn on their next advance, or drops the extra ones at the
// end.
void VoiceWaveEngine::fit(int n) {
    n = std::max(n, 0);
    while (static_cast<int>(curves_.size()) < n) curves_.emplace_back();
    if (static_cast<int>(curves_.size()) > n) curves_.resize(n);
}

double VoiceWaveEngine::sample(Curve& curve, int slot) {
    // Each curve holds three rows of samples, one per ring slot, and this call overwrites only the
    // given slot.
    double* out = curve.samples.data() + static_cast<std::size_t>(slot) * points;
    std::fill(out, out + points, 0.0);
    const int n = curve.count;
    for (int i = 0; i < n; ++i) {
        const Hump& hump = curve.humps[i];
        // The negated test also skips a NaN amplitude.
        if (!(hump.amplitude > 0)) continue;
        // Spreads hump centres evenly from -4 to 4 before each hump's offset. With 3 humps they
        // sit at -4, 0 and 4.
        const double centre = n > 1 ? 4 * (2.0 * i / (n - 1) - 1) + hump.offset : hump.offset;
        for (int j = 0; j < points; ++j) {
            const double x = 0.02 * j - 25;
            const double r = x / hump.width - centre;
            const double bump = 4 / (r * r + 4);
            const double b2 = bump * bump;
            // The absolute value keeps samples non-negative, so the wave is mirrored above and
            // below the middle line.
            out[j] += std::abs(hump.amplitude * std::sin(hump.verse * r - hump.phase) * (b2 * b2));
        }
    }
    const auto& window = across();
    double largest = 0;
    for (int j = 0; j < points; ++j) {
        // The sum is averaged over the hump count, so more humps do not make a taller curve. A
        // curve with no humps samples flat.
        out[j] = n > 0 ? out[j] / n * window[j] : 0;
        largest = std::max(largest, out[j]);
    }
    return largest;
}

void VoiceWaveEngine::advance(double w, double heightMax, double level) {
    heightMax_ = heightMax;
    // w is the frame weight (1 per sixtieth of a second). At w = 1, heard_ moves 25% of the way
    // toward the new level.
    heard_ += (clampedLevel(level) - heard_) * (1 - std::pow(0.75, w));
    time_ += w / 60;
    // The amplitude eases 10% per frame toward 2 × heard + 0.25, so silence still leaves a small
    // wave.
    amplitude_ += (2 * heard_ + 0.25 - amplitude_) * (1 - std::pow(0.9, w));
    // This also advances the random state, so the first curves draw from the values after it.
    if (stepped_ == 0) makeHumps();  // the first set is drawn and thrown away
    // The ring slot after the newest is the oldest one, and it is overwritten here.
    const int slot = (newest_ + 1) % 3;
    for (auto& curve : curves_) {
        if (!curve.spawnedAt) spawn(curve);
        const double spawnedAt = *curve.spawnedAt;
        for (int i = 0; i < curve.count; ++i) {
            Hump& hump = curve.humps[i];
            // Humps grow 0.02 per frame until despawnAfter seconds after spawning, then shrink. A
            // finalAmplitude of 0.5 is reached in 25 frames.
            const double rate = time_ < spawnedAt + hump.despawnAfter ? 0.02 : -0.02;
            hump.amplitude = std::min(hump.finalAmplitude, std::max(0.0, hump.amplitude + w * rate));
            hump.phase = std::fmod(hump.phase + w * 0.11 * hump.speed, 2 * std::numbers::pi);
        }
        const double y = heightMax * 0.8 * amplitude_ * sample(curve, slot);
        // Once a curve is shorter than 2 pixels and still falling, it respawns with new humps on
        // the next advance.
        if (y < 2 && y < curve.prevMaxY) curve.spawnedAt.reset();
        curve.prevMaxY = y;
    }
    newest_ = slot;
    frames_[slot] = Frame{amplitude_, time_, w};
    ++stepped_;
    ++simulated_;
}

// to is in seconds.
void VoiceWaveEngine::step(double to, Size size, double scale, int curves, double level) {
    // A clock reading that is not a number moves nothing.
    if (!std::isfinite(to)) return;
    if (last_ && *last_ == to) return;
    double weight = 1;
    if (last_) {
        const double since = to - *last_;
        // The weight counts sixtieths of a second, with the gap capped at 0.1 s. A 1/60 s gap
        // gives 1, a 0.5 s stall gives 6, and a backward clock gives 0.
        weight = since <= 0 ? 0 : 60 * std::min(since, 0.1);
    }
    last_ = to;
    scale_ = scale;
    fit(curves);
    // Half the height in pixels, less a 6-pixel margin. A height of 40 at scale 2 gives 34.
    advance(weight, usable(size).height * scale * 0.5 - 6, level);
}

// Rebuilds the wave from scratch as it would look `at` seconds in, so the same inputs always draw
// the same picture.
void VoiceWaveEngine::still(double at, std::uint64_t seed, Size size, double scale, int curves,
                            const std::function<double()>& level) {
    const StillKey key{at, seed, size, scale, curves};
    // The same moment, seed, size, scale and curve count were already simulated; the result is
    // reused.
    if (stillKey_ && *stillKey_ == key) return;
    stillKey_ = key;
    random_.state = seed;
    curves_.clear();
    amplitude_ = 0.2;
    heard_ = 0;
    time_ = 0;
    last_.reset();
    // With newest_ at 2, the first advance writes slot 0.
    newest_ = 2;
    stepped_ = 0;
    scale_ = scale;
    fit(curves);
    const double heightMax = usable(size).height * scale * 0.5 - 6;
    // A moment before the start, or one that is not a number, is the start.
    const double seconds = std::max(finiteOr(at, 0), 0.0);
    // Each second is replayed as 60 unit-weight frames. One second, as used for reduced motion, is
    // 60 advances.
    const auto frames = static_cast<std::int64_t>(std::round(seconds * 60));
    for (std::int64_t i = 0; i < frames; ++i) advance(1, heightMax, level ? level() : 0);
}

// Brightens over the first 10% of the width and fades over the last 20%, at half the colour's
// opacity.
ui::Gradient VoiceWaveEngine::supportGradient(const ui::RGBA& color) {
    const double o = 0.5 * color.opacity;
    ui::Gradient gradient;
    gradient.kind = ui::GradientKind::linear;
    const auto stop = [&](double v, double location) {
        gradient.stops.push_back({ui::Color(color.red * v, color.green * v, color.blue * v, o * v), location});
    };
    for (double v : {0.0, 0.25, 0.5, 0.75, 1.0}) stop(v, 0.1 * v);
    for (double v : {1.0, 0.75, 0.5, 0.25, 0.0}) stop(v, 0.8 + 0.2 * (1 - v));
    return gradient;
}

void VoiceWaveEngine::draw(WaveCanvas& canvas, Size size, const std::vector<ui::Color>& colors) {
    size = usable(size);
    // Nothing is drawn without colours, before the first frame, or on an empty size.
    if (colors.empty() || stepped_ < 1 || !(size.width > 0 && size.height > 0)) return;
    const auto baseline = colors[0].resolve(canvas.appearance());
    // The gradient is rebuilt only when colours[0], resolved for this appearance, changes.
    if (!supportColor_ || !(*supportColor_ == baseline)) {
        supportColor_ = baseline;
        support_ = supportGradient(baseline);
    }
    // The middle line in points. A height of 40 at scale 2 gives (40 - 6) / 2 = 17.
    const double mid = (size.height * scale_ * 0.5 - 6) / scale_;
    const double dx = size.width / (points - 1);
    if (static_cast<int>(top_.size()) != points) {
        top_.assign(points, Point{});
        bottom_.assign(points, Point{});
    }

    canvas.beginLayer(WaveCanvas::Blend::plusLighter);
    canvas.fillRect(Rect{{0, mid}, {size.width, 1 / scale_}}, support_, Point{0, mid}, Point{size.width, 1 / scale_},
                    1 - std::pow(base, 60 * time_));
    // Paints the oldest stored frame first and the newest last. There are up to three frames,
    // fewer before the ring has filled.
    for (int k = std::min(stepped_, 3) - 1; k >= 0; --k) {
        const int slot = (newest_ - k + 3) % 3;
        const Frame& frame = frames_[slot];
        // Older frames fade by their age in frames. Frames stepped with a small weight are fainter
        // still, except the oldest once the ring has wrapped.
        double opacity = std::pow(base, 60 * (time_ - frame.at));
        if (!(k == 2 && stepped_ > 3)) opacity *= 1 - std::pow(base, frame.frames);
        // colours[0] lights the middle line, and colours[c + 1] paints curve c. Curves or colours
        // without a partner are skipped.
        const std::size_t pairs = std::min(curves_.size(), colors.size() - 1);
        for (std::size_t c = 0; c < pairs; ++c) {
            const double* values = curves_[c].samples.data() + static_cast<std::size_t>(slot) * points;
            for (int j = 0; j < points; ++j) {
                const double d = mid * 0.8 * frame.amplitude * values[j];
                top_[j] = {dx * j, mid - d};
                bottom_[j] = {dx * j, mid + d};
            }
            ui::PathData path;
            path.reserve(2 * points + 2);
            for (const auto* outline : {&top_, &bottom_}) {
                for (int j = 0; j < points; ++j)
                    path.push_back({j == 0 ? ui::PathElement::Op::move : ui::PathElement::Op::line, (*outline)[j], {}, {}});
                path.push_back({ui::PathElement::Op::close, {}, {}, {}});
            }
            canvas.fillPath(path, colors[c + 1], opacity);
        }
    }
    canvas.endLayer();
}

// ---- the view ----------------------------------------------------------------------------

const std::vector<ui::Color>& VoiceWave::red() {
    static const std::vector<ui::Color> colors{ui::Color::white(), ui::Color::hex("#FF2D2D"), ui::Color::hex("#FF5252"),
                                               ui::Color::hex("#9E0A12")};
    return colors;
}

// The drawing scale is kept within 2...3, and a non-finite display scale counts as 2. A display
// scale of 1 draws at 2.
double VoiceWave::drawingScale(double displayScale) { return std::clamp(finiteOr(displayScale, 2), 2.0, 3.0); }

VoiceWave::VoiceWave(std::function<double()> level, std::vector<ui::Color> colors)
    : level(std::move(level)),
      colors(std::move(colors)),
      engine(std::make_shared<VoiceWaveEngine>(randomSeed())) {}

ui::Node VoiceWave::body(const ui::Env& env) const {
    const double scale = drawingScale(env[ui::displayScale]);
    // One colour is the middle-line colour, so the curve count is one less than the colours given.
    const int curves = colors.empty() ? 0 : static_cast<int>(colors.size()) - 1;
    // The engine lives as long as the view does in its tree.
    auto kept = env.state<std::shared_ptr<VoiceWaveEngine>>("engine", engine);
    auto wave = kept.get();
    const bool reduced = env[ui::reduceMotion] || reduceMotionAnyway;
    auto canvas = ui::GeometryReader([wave, frozenAt = frozenAt, seed = seed, reduced, scale, curves,
                                      colors = colors, level = level, appearance = env[ui::colorScheme]](Size size) {
        if (frozenAt) {
            wave->still(*frozenAt, seed.value_or(3), size, scale, curves, level);
        } else if (reduced) {
            // Reduced motion shows the fixed moment 1 s after start with seed 3 and a steady level
            // of 0.3.
            wave->still(1, 3, size, scale, curves, [] { return 0.3; });
        } else {
            // The live path feeds wall-clock seconds, so step() weighs frames by the real time
            // between passes.
            wave->step(platform::Date::now().secondsSince2001, size, scale, curves, level ? level() : 0);
        }
        struct Recording : WaveRecording {
            ui::Appearance shown;
            ui::Appearance appearance() const override { return shown; }
        } recording;
        // The recording reports the view's colour scheme so that draw() resolves colours[0] for
        // light or dark.
        recording.shown = appearance == ui::ColorScheme::dark ? ui::Appearance::darkAqua : ui::Appearance::aqua;
        wave->draw(recording, size, colors);
        return recording.nodes(size);
    });
    // A frozen or reduced-motion wave gets no timeline task, since still() would return the same
    // picture.
    if (frozenAt || reduced) return std::move(canvas).allowsHitTesting(false).hidden();
    // The timeline: a redraw every sixtieth of a second while shown.
    auto tick = env.state<std::int64_t>("tick", 0);
    return std::move(canvas).allowsHitTesting(false).hidden().task("voice-wave-timeline",
                                                                   [tick] { return ticking(tick); });
}

}  // namespace velmoran
