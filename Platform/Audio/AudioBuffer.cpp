/*
 * Builds fixed-capacity PCM buffers and exposes each channel as a pointer plus a stride. make
 * checks the format and the size before it allocates, and it zero-fills just the vector that
 * matches the sample type. The channel accessors take their offsets from the capacity, so planar
 * channels sit capacity_ samples apart whatever the current length is. copy goes through make and
 * then copies only the frames in use.
 */
#include "Platform/Audio/AudioBuffer.hpp"

#include <algorithm>
#include <cmath>
#include <new>

namespace velmoran::platform {

namespace {
// A single buffer above this many samples is a mistake, not audio: an hour
// of stereo at 48 kHz is 345 million samples and is never held at once.
constexpr std::size_t maxSamples = std::size_t{1} << 28;
}  // namespace

bool AudioFormat::isValid() const {
    return std::isfinite(sampleRate) && sampleRate > 0 && channels >= 1 && channels <= 64;
}

std::shared_ptr<AudioBuffer> AudioBuffer::make(const AudioFormat& format, std::uint32_t frameCapacity) {
    if (!format.isValid()) return nullptr;
    // Example: with 2 channels the limit is reached at 134,217,728 frames, and one frame more
    // returns nullptr.
    std::size_t samples = std::size_t{frameCapacity} * format.channels;
    if (samples > maxSamples) return nullptr;
    try {
        std::shared_ptr<AudioBuffer> buffer(new AudioBuffer());
        buffer->format_ = format;
        buffer->capacity_ = frameCapacity;
        // The vector of the other sample type stays empty, and the channel accessors check the
        // type before indexing.
        if (format.sampleFormat == SampleFormat::float32)
            buffer->floats_.assign(samples, 0.0f);
        else
            buffer->ints_.assign(samples, 0);
        return buffer;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

float* AudioBuffer::floatChannel(std::uint32_t channel) {
    if (format_.sampleFormat != SampleFormat::float32 || channel >= format_.channels) return nullptr;
    return floats_.data() + offset(channel);
}

const float* AudioBuffer::floatChannel(std::uint32_t channel) const {
    // Forwards to the non-const overload, which only reads members, so the checks exist in one
    // place.
    return const_cast<AudioBuffer*>(this)->floatChannel(channel);
}

std::int16_t* AudioBuffer::int16Channel(std::uint32_t channel) {
    if (format_.sampleFormat != SampleFormat::int16 || channel >= format_.channels) return nullptr;
    return ints_.data() + offset(channel);
}

const std::int16_t* AudioBuffer::int16Channel(std::uint32_t channel) const {
    return const_cast<AudioBuffer*>(this)->int16Channel(channel);
}

std::shared_ptr<AudioBuffer> AudioBuffer::copy() const {
    // The copy's capacity equals this buffer's length, so its planar channels are packed. Example:
    // with capacity 1000 and length 300, source channel 1 starts at 1000 and its copy starts at
    // 300.
    auto out = make(format_, length_);
    if (!out) return nullptr;
    out->length_ = length_;
    for (std::uint32_t c = 0; c < format_.channels; ++c) {
        // Planar channels are copied frame by frame over the length only;
        // interleaved data is one block.
        if (format_.interleaved && c > 0) break;
        std::size_t count = format_.interleaved ? std::size_t{length_} * format_.channels : length_;
        if (format_.sampleFormat == SampleFormat::float32)
            std::copy_n(floats_.data() + offset(c), count, out->floats_.data() + out->offset(c));
        else
            std::copy_n(ints_.data() + offset(c), count, out->ints_.data() + out->offset(c));
    }
    return out;
}

}  // namespace velmoran::platform
