#pragma once
// PCM audio as the platform's audio layer hands it around: a format (sample
// type, rate, channels, interleaving) and a buffer of frames in it, with a
// capacity and a length that may be less. Channel data is reached through a
// pointer and a stride, so interleaved and planar buffers read the same way.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace velmoran::platform {

enum class SampleFormat { int16, float32 };

struct AudioFormat {
    SampleFormat sampleFormat = SampleFormat::float32;
    double sampleRate = 16000;
    std::uint32_t channels = 1;
    bool interleaved = false;

    // The platform's standard format: 32-bit float samples, one plane per channel.
    static AudioFormat standard(double sampleRate, std::uint32_t channels) {
        return {SampleFormat::float32, sampleRate, channels, false};
    }
    // A format a buffer can be made in: a finite rate above zero and 1 to 64 channels.
    bool isValid() const;
    std::size_t bytesPerSample() const { return sampleFormat == SampleFormat::int16 ? 2 : 4; }

    friend bool operator==(const AudioFormat&, const AudioFormat&) = default;
};

class AudioBuffer {
public:
    // A buffer with room for `frameCapacity` frames, all zero, of length 0;
    // nullptr when the format is not valid or the memory cannot be had.
    static std::shared_ptr<AudioBuffer> make(const AudioFormat& format, std::uint32_t frameCapacity);

    const AudioFormat& format() const { return format_; }
    std::uint32_t frameCapacity() const { return capacity_; }
    std::uint32_t frameLength() const { return length_; }
    // Clamped to the capacity.
    void setFrameLength(std::uint32_t frames) { length_ = frames < capacity_ ? frames : capacity_; }
    double seconds() const { return format_.sampleRate > 0 ? length_ / format_.sampleRate : 0; }

    // The first sample of a channel, or nullptr when the buffer holds the
    // other sample type or there is no such channel. Successive frames of
    // the channel are stride() samples apart.
    float* floatChannel(std::uint32_t channel);
    const float* floatChannel(std::uint32_t channel) const;
    std::int16_t* int16Channel(std::uint32_t channel);
    const std::int16_t* int16Channel(std::uint32_t channel) const;
    std::size_t stride() const { return format_.interleaved ? format_.channels : 1; }

    // A copy with the same format, a capacity of this buffer's length and the
    // same samples; nullptr when it cannot be made.
    std::shared_ptr<AudioBuffer> copy() const;

private:
    AudioBuffer() = default;
    std::size_t offset(std::uint32_t channel) const {
        return format_.interleaved ? channel : std::size_t{channel} * capacity_;
    }

    AudioFormat format_;
    std::uint32_t capacity_ = 0;
    std::uint32_t length_ = 0;
    std::vector<float> floats_;
    std::vector<std::int16_t> ints_;
};

}  // namespace velmoran::platform
