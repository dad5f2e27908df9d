#pragma once
// Turns audio buffers in whatever format the microphone (or a file) gives
// into buffers of one target format: sample type, channel count (mixed down
// or spread out) and sample rate (a windowed-sinc resampler). One converter
// serves one stream; its resampler carries over from buffer to buffer as in
// one continuous signal, and is rebuilt only when the source format changes.
// Not for two threads at once.
#include <cstdint>
#include <memory>
#include <optional>

#include "Platform/Audio/AudioBuffer.hpp"

namespace velmoran {

class VoiceConverter {
public:
    explicit VoiceConverter(platform::AudioFormat target);
    ~VoiceConverter();
    VoiceConverter(VoiceConverter&&) noexcept;
    VoiceConverter& operator=(VoiceConverter&&) noexcept;

    const platform::AudioFormat& target() const { return target_; }

    // The buffer in the target format: the same buffer when it is already in
    // it; nullptr when it is empty or nothing comes out yet (the resampler
    // holds back a few samples, which come out with later buffers). Throws
    // VoiceProblem failed when no conversion exists between the formats or
    // the output cannot be made.
    std::shared_ptr<const platform::AudioBuffer> convert(const std::shared_ptr<const platform::AudioBuffer>& input);

    // The output capacity for `frames` input frames: ceil(frames x to / from)
    // plus 32 frames of slack; nothing when a rate is not usable or the count
    // would not fit in 32 bits.
    static std::optional<std::uint32_t> capacity(std::uint32_t frames, double fromRate, double toRate);

    // How many converters were built (one per change of source format).
    int builds() const { return builds_; }

    class Engine;

private:
    platform::AudioFormat target_;
    std::unique_ptr<Engine> converter_;
    std::optional<platform::AudioFormat> source_;
    int builds_ = 0;
};

}  // namespace velmoran
