#include "VelmoranKit/Voice/VoiceAudio.hpp"

#include <cmath>
#include <cstdint>

namespace velmoran {

using platform::AudioBuffer;
using platform::AudioFormat;
using platform::SampleFormat;

float VoiceAudio::loudness() const {
    if (!buffer_) return 0;
    std::uint32_t n = buffer_->frameLength();
    if (n == 0) return 0;
    float sum = 0;
    std::size_t stride = buffer_->stride();
    if (const std::int16_t* s = buffer_->int16Channel(0)) {
        for (std::uint32_t i = 0; i < n; ++i) {
            float x = static_cast<float>(s[i * stride]) / 32768.0f;
            sum += x * x;
        }
    } else if (const float* f = buffer_->floatChannel(0)) {
        for (std::uint32_t i = 0; i < n; ++i) sum += f[i * stride] * f[i * stride];
    } else {
        return 0;
    }
    return std::sqrt(sum / static_cast<float>(n));
}

double VoiceAudio::seconds() const {
    if (!buffer_ || !(buffer_->format().sampleRate > 0)) return 0;
    return static_cast<double>(buffer_->frameLength()) / buffer_->format().sampleRate;
}

VoiceAudio VoiceAudio::tone(double seconds, float loudness) {
    AudioFormat format{SampleFormat::int16, 16000, 1, true};
    double count = seconds * 16000.0;
    std::uint32_t frames = 0;
    if (std::isfinite(count) && count >= 0 && count < 4294967296.0) frames = static_cast<std::uint32_t>(count);
    auto buffer = AudioBuffer::make(format, frames);
    // A count beyond what a buffer may hold gives an empty tone, never a
    // write past the end.
    if (!buffer) {
        buffer = AudioBuffer::make(format, 0);
        frames = 0;
    }
    buffer->setFrameLength(frames);
    // The minimum takes the number when the other side is not one.
    float scaled = loudness * 1.4142135f;
    float capped = std::isnan(scaled) ? 1.0f : (scaled < 1.0f ? scaled : 1.0f);
    float amplitude = capped * 32767.0f;
    constexpr float pi = 3.1415925f;
    std::int16_t* out = buffer->int16Channel(0);
    for (std::uint32_t i = 0; i < frames; ++i) {
        float x = static_cast<float>(i);
        x = x * 2.0f;
        x = x * pi;
        x = x * 220.0f;
        x = x / 16000.0f;
        float sample = amplitude * std::sin(x);
        // Below full scale the cast cannot overflow; clamp the one way it could
        // (a negative loudness beyond the cap).
        if (sample > 32767.0f) sample = 32767.0f;
        if (sample < -32768.0f) sample = -32768.0f;
        out[i] = static_cast<std::int16_t>(sample);
    }
    return VoiceAudio(std::move(buffer));
}

VoiceAudio VoiceAudio::silence() {
    auto buffer = AudioBuffer::make(AudioFormat::standard(16000, 1), 160);
    buffer->setFrameLength(160);
    return VoiceAudio(std::move(buffer));
}

}  // namespace velmoran
