#pragma once
// An audio file opened for reading through libsndfile (WAV, AIFF, FLAC, Ogg
// and the other formats it knows), read in buffers of the processing format:
// 32-bit float samples, one plane per channel, at the file's own rate. Only
// one buffer's worth is in memory at a time, however long the file.
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Platform/Audio/AudioBuffer.hpp"

namespace velmoran::platform {

// Why a file could not be opened or read.
class AudioFileError : public std::runtime_error {
public:
    enum class Case {
        missing,      // nothing at the path, or it cannot be opened
        notAFile,     // a directory, a device, a pipe
        notAudio,     // no audio format libsndfile recognises
        empty,        // an audio file without a single frame
        truncated,    // the file holds less audio than its header declares
        unreadable,   // reading failed part of the way
    };
    AudioFileError(Case c, const std::string& message) : std::runtime_error(message), which(c) {}
    Case which;
};

class AudioFile {
public:
    // Opens the file; throws AudioFileError. Only regular files are opened,
    // so a device such as /dev/zero or a fifo never reaches the decoder.
    explicit AudioFile(const std::string& path);
    ~AudioFile();
    AudioFile(const AudioFile&) = delete;
    AudioFile& operator=(const AudioFile&) = delete;

    // Float32, planar, at the file's rate and channel count.
    const AudioFormat& processingFormat() const { return format_; }
    // Frames in the file, as far as its contents go.
    std::int64_t length() const { return frames_; }
    std::int64_t position() const { return position_; }

    // Reads up to `frames` frames from the current position into `buffer`
    // (which must be in the processing format and have room), setting its
    // length; returns the frames read, 0 at the end. Throws AudioFileError
    // when reading fails or the file ends before its declared length.
    std::uint32_t read(AudioBuffer& buffer, std::uint32_t frames);
    // A new buffer holding the next `frames` frames at most; nullptr at the end.
    std::shared_ptr<AudioBuffer> read(std::uint32_t frames);

private:
    struct Handle;
    std::unique_ptr<Handle> handle_;
    AudioFormat format_;
    std::int64_t frames_ = 0;
    std::int64_t position_ = 0;
    std::vector<float> scratch_;  // interleaved frames as libsndfile gives them
};

}  // namespace velmoran::platform
