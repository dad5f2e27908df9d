#pragma once
// One buffer of audio as every piece of voice code passes it on: shared,
// never copied or changed by the record.
#include <memory>

#include "Platform/Audio/AudioBuffer.hpp"

namespace velmoran {

class VoiceAudio {
public:
    explicit VoiceAudio(std::shared_ptr<const platform::AudioBuffer> buffer) : buffer_(std::move(buffer)) {}

    const std::shared_ptr<const platform::AudioBuffer>& buffer() const { return buffer_; }

    // The root-mean-square level of the first channel, full scale being 1.
    float loudness() const;
    // Frame length over sample rate.
    double seconds() const;

    // A 220 Hz sine, 16-bit, 16 kHz mono interleaved, whose loudness reads
    // back as `loudness` up to the full-scale cap of about 0.7071. A frame
    // count out of range (negative, not finite, 2^32 or more) gives no frames.
    static VoiceAudio tone(double seconds, float loudness);
    // 10 ms of silence in the standard format at 16 kHz mono.
    static VoiceAudio silence();

private:
    std::shared_ptr<const platform::AudioBuffer> buffer_;
};

}  // namespace velmoran
