#include "VelmoranKit/Voice/VoiceConverter.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "VelmoranKit/Voice/VoiceLanguage.hpp"

namespace velmoran {

using platform::AudioBuffer;
using platform::AudioFormat;
using platform::SampleFormat;

namespace {

constexpr double pi = 3.14159265358979323846;
// Zero crossings of the sinc on each side at the output's band edge; more
// means a steeper anti-aliasing filter and more work per sample.
constexpr int zeroCrossings = 16;
// Table steps per input sample of kernel distance.
constexpr int tableResolution = 128;
// Extreme rate ratios would ask for enormous kernels; beyond this half-width
// the filter is simply shorter.
constexpr int maxHalfWidth = 2048;

}  // namespace

// The stand-in for the platform's audio converter between one source format
// and one target format, with the resampler's state.
class VoiceConverter::Engine {
public:
    static std::unique_ptr<Engine> make(const AudioFormat& source, const AudioFormat& target) {
        if (!source.isValid() || !target.isValid()) return nullptr;
        return std::unique_ptr<Engine>(new Engine(source, target));
    }

    // Converts into `out` (frame length set to what was written).
    void convert(const AudioBuffer& in, AudioBuffer& out) {
        mix(in);
        std::uint32_t capacity = out.frameCapacity();
        std::uint32_t written = resampling_ ? resample(out, capacity) : pass(out, capacity);
        out.setFrameLength(written);
    }

private:
    Engine(const AudioFormat& source, const AudioFormat& target) : source_(source), target_(target) {
        pending_.assign(target.channels, {});
        resampling_ = source.sampleRate != target.sampleRate;
        if (!resampling_) return;
        step_ = source.sampleRate / target.sampleRate;
        cutoff_ = std::min(1.0, target.sampleRate / source.sampleRate);
        halfWidth_ = std::min(maxHalfWidth, static_cast<int>(std::ceil(zeroCrossings / cutoff_)));
        // h(x) = cutoff * sinc(cutoff * x) * blackman(x / halfWidth), x in input samples.
        table_.resize(static_cast<std::size_t>(halfWidth_) * tableResolution + 2);
        for (std::size_t i = 0; i < table_.size(); ++i) {
            double x = static_cast<double>(i) / tableResolution;
            double u = x / halfWidth_;
            if (u >= 1) {
                table_[i] = 0;
                continue;
            }
            double arg = pi * cutoff_ * x;
            double sinc = x == 0 ? 1.0 : std::sin(arg) / arg;
            double window = 0.42 + 0.5 * std::cos(pi * u) + 0.08 * std::cos(2 * pi * u);
            table_[i] = static_cast<float>(cutoff_ * sinc * window);
        }
        // No priming: the signal is taken as silent before its first sample,
        // so output time 0 is input time 0.
        for (auto& channel : pending_) channel.assign(static_cast<std::size_t>(halfWidth_), 0.0f);
        base_ = -halfWidth_;
    }

    float sample(const AudioBuffer& in, std::uint32_t channel, std::uint32_t frame) const {
        std::size_t at = static_cast<std::size_t>(frame) * in.stride();
        if (const float* f = in.floatChannel(channel)) return f[at];
        if (const std::int16_t* s = in.int16Channel(channel)) return static_cast<float>(s[at]) / 32768.0f;
        return 0;
    }

    // Brings the input to the target's channels, appended to `pending_`.
    void mix(const AudioBuffer& in) {
        std::uint32_t frames = in.frameLength();
        std::uint32_t from = source_.channels, to = target_.channels;
        for (std::uint32_t t = 0; t < to; ++t) {
            auto& out = pending_[t];
            std::size_t start = out.size();
            out.resize(start + frames, 0.0f);
            if (from == to || from == 1 || (to > from)) {
                std::uint32_t s = from == 1 ? 0 : t % from;
                for (std::uint32_t i = 0; i < frames; ++i) out[start + i] = sample(in, s, i);
            } else {
                // Fewer channels: each target channel averages the source
                // channels that fold onto it (all of them for mono).
                std::uint32_t count = 0;
                for (std::uint32_t s = t; s < from; s += to) {
                    ++count;
                    for (std::uint32_t i = 0; i < frames; ++i) out[start + i] += sample(in, s, i);
                }
                float scale = 1.0f / static_cast<float>(count);
                for (std::uint32_t i = 0; i < frames; ++i) out[start + i] *= scale;
            }
        }
    }

    void put(AudioBuffer& out, std::uint32_t channel, std::uint32_t frame, float value) const {
        std::size_t at = static_cast<std::size_t>(frame) * out.stride();
        if (float* f = out.floatChannel(channel)) {
            f[at] = value;
        } else if (std::int16_t* s = out.int16Channel(channel)) {
            float scaled = std::nearbyint(value * 32768.0f);
            s[at] = static_cast<std::int16_t>(std::clamp(scaled, -32768.0f, 32767.0f));
        }
    }

    std::uint32_t pass(AudioBuffer& out, std::uint32_t capacity) {
        std::size_t available = pending_.empty() ? 0 : pending_[0].size();
        auto frames = static_cast<std::uint32_t>(std::min<std::size_t>(available, capacity));
        for (std::uint32_t t = 0; t < target_.channels; ++t) {
            auto& channel = pending_[t];
            for (std::uint32_t i = 0; i < frames; ++i) put(out, t, i, channel[i]);
            channel.erase(channel.begin(), channel.begin() + frames);
        }
        return frames;
    }

    float kernel(double distance) const {
        double x = std::abs(distance) * tableResolution;
        auto i = static_cast<std::size_t>(x);
        if (i + 1 >= table_.size()) return 0;
        float frac = static_cast<float>(x - static_cast<double>(i));
        return table_[i] + (table_[i + 1] - table_[i]) * frac;
    }

    std::uint32_t resample(AudioBuffer& out, std::uint32_t capacity) {
        // pending_[c][k] is input sample base_ + k.
        std::int64_t available = base_ + static_cast<std::int64_t>(pending_[0].size());
        std::uint32_t written = 0;
        while (written < capacity) {
            // From the output index, not by adding steps: no drift over hours.
            double time = static_cast<double>(produced_) * step_;
            auto centre = static_cast<std::int64_t>(std::floor(time));
            if (centre + halfWidth_ >= available) break;
            std::int64_t first = centre - halfWidth_ + 1;
            for (std::uint32_t t = 0; t < target_.channels; ++t) {
                const float* data = pending_[t].data() + (first - base_);
                float sum = 0;
                for (int k = 0; k < 2 * halfWidth_; ++k)
                    sum += data[k] * kernel(time - static_cast<double>(first + k));
                put(out, t, written, sum);
            }
            ++written;
            ++produced_;
        }
        // Keep only what the next outputs can still reach.
        double next = static_cast<double>(produced_) * step_;
        std::int64_t keepFrom = static_cast<std::int64_t>(std::floor(next)) - halfWidth_ + 1;
        if (keepFrom > base_) {
            auto drop = static_cast<std::size_t>(std::min<std::int64_t>(keepFrom - base_, static_cast<std::int64_t>(pending_[0].size())));
            for (auto& channel : pending_) channel.erase(channel.begin(), channel.begin() + static_cast<std::ptrdiff_t>(drop));
            base_ += static_cast<std::int64_t>(drop);
        }
        return written;
    }

    AudioFormat source_;
    AudioFormat target_;
    bool resampling_ = false;
    double step_ = 1;    // input samples per output sample
    double cutoff_ = 1;  // of the input's band, 1 being its Nyquist frequency
    int halfWidth_ = 0;  // input samples on each side of an output sample
    std::vector<float> table_;
    std::vector<std::vector<float>> pending_;  // per target channel, mixed input not yet used up
    std::int64_t base_ = 0;                    // input index of pending_[c][0]
    std::uint64_t produced_ = 0;               // output samples so far
};

VoiceConverter::VoiceConverter(AudioFormat target) : target_(target) {}
VoiceConverter::~VoiceConverter() = default;
VoiceConverter::VoiceConverter(VoiceConverter&&) noexcept = default;
VoiceConverter& VoiceConverter::operator=(VoiceConverter&&) noexcept = default;

std::optional<std::uint32_t> VoiceConverter::capacity(std::uint32_t frames, double fromRate, double toRate) {
    if (!std::isfinite(fromRate) || !std::isfinite(toRate) || fromRate <= 0 || toRate <= 0) return std::nullopt;
    double count = std::ceil(static_cast<double>(frames) * toRate / fromRate);
    if (!std::isfinite(count) || count >= 4294967264.0) return std::nullopt;
    return static_cast<std::uint32_t>(count) + 32;
}

std::shared_ptr<const AudioBuffer> VoiceConverter::convert(const std::shared_ptr<const AudioBuffer>& input) {
    if (!input || input->frameLength() == 0) return nullptr;
    if (input->format() == target_) return input;
    if (!source_ || *source_ != input->format()) {
        converter_ = Engine::make(input->format(), target_);
        if (converter_) ++builds_;
        source_ = input->format();
    }
    if (!converter_) throw VoiceProblem(VoiceProblem::Case::failed);
    auto frames = capacity(input->frameLength(), input->format().sampleRate, target_.sampleRate);
    if (!frames) throw VoiceProblem(VoiceProblem::Case::failed);
    auto output = AudioBuffer::make(target_, *frames);
    if (!output) throw VoiceProblem(VoiceProblem::Case::failed);
    converter_->convert(*input, *output);
    if (output->frameLength() == 0) return nullptr;
    return output;
}

}  // namespace velmoran
