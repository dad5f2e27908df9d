#include "Platform/Audio/AudioFile.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmoran::platform {

struct AudioFile::Handle {
    SNDFILE* file = nullptr;
    int fd = -1;  // ours: libsndfile is told not to close it
    ~Handle() {
        if (file) sf_close(file);
        if (fd >= 0) ::close(fd);
    }
};

namespace {

// libsndfile opens a WAV whose data was cut short and reads what is there,
// noting the mismatch in its log as "data : <declared> (should be <present>)".
// A declared size of 0 or 0xFFFFFFFF is a streaming writer's placeholder,
// not a truncation.
bool declaresMoreThanItHolds(SNDFILE* file) {
    std::vector<char> log(8192, '\0');
    sf_command(file, SFC_GET_LOG_INFO, log.data(), static_cast<int>(log.size() - 1));
    const char* line = log.data();
    while (line && *line) {
        const char* end = std::strchr(line, '\n');
        std::string text(line, end ? static_cast<std::size_t>(end - line) : std::strlen(line));
        if (text.rfind("data", 0) == 0) {
            unsigned long long declared = 0, present = 0;
            if (std::sscanf(text.c_str(), "data : %llu (should be %llu)", &declared, &present) == 2)
                return declared > present && declared != 0xFFFFFFFFull;
        }
        line = end ? end + 1 : nullptr;
    }
    return false;
}

}  // namespace

AudioFile::AudioFile(const std::string& path) : handle_(std::make_unique<Handle>()) {
    using C = AudioFileError::Case;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) throw AudioFileError(C::missing, "cannot open " + path + ": " + std::strerror(errno));
    handle_->fd = fd;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        throw AudioFileError(C::notAFile, path + " is not a regular file");
    }
    // Regular files ignore O_NONBLOCK; clear it anyway so reads stay plain.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    SF_INFO info{};
    handle_->file = sf_open_fd(fd, SFM_READ, &info, SF_FALSE);
    if (!handle_->file) {
        if (st.st_size == 0) throw AudioFileError(C::empty, path + " is empty");
        throw AudioFileError(C::notAudio, path + ": " + sf_strerror(nullptr));
    }
    // Real recordings run from telephone rates to studio rates; a header that
    // claims 1 Hz or a billion would only make conversion to the recogniser's
    // rate allocate absurd buffers.
    constexpr int lowestRate = 1000;
    constexpr int highestRate = 768000;
    if (info.channels < 1 || info.channels > 64 || info.samplerate < lowestRate || info.samplerate > highestRate)
        throw AudioFileError(C::notAudio, path + " has no usable audio format");
    if (declaresMoreThanItHolds(handle_->file)) throw AudioFileError(C::truncated, path + " is truncated");
    if (info.frames <= 0) throw AudioFileError(C::empty, path + " holds no audio");
    format_ = AudioFormat::standard(info.samplerate, static_cast<std::uint32_t>(info.channels));
    frames_ = info.frames;
}

AudioFile::~AudioFile() = default;

std::uint32_t AudioFile::read(AudioBuffer& buffer, std::uint32_t frames) {
    using C = AudioFileError::Case;
    if (buffer.format() != format_) throw AudioFileError(C::unreadable, "buffer is not in the processing format");
    if (frames > buffer.frameCapacity()) frames = buffer.frameCapacity();
    buffer.setFrameLength(0);
    if (frames == 0 || position_ >= frames_) return 0;
    std::uint32_t channels = format_.channels;
    scratch_.resize(std::size_t{frames} * channels);
    sf_count_t got = sf_readf_float(handle_->file, scratch_.data(), frames);
    if (got < 0 || sf_error(handle_->file) != SF_ERR_NO_ERROR)
        throw AudioFileError(C::unreadable, sf_strerror(handle_->file));
    if (got == 0) throw AudioFileError(C::truncated, "the file ended before its declared length");
    for (std::uint32_t c = 0; c < channels; ++c) {
        float* out = buffer.floatChannel(c);
        for (sf_count_t i = 0; i < got; ++i) out[i] = scratch_[static_cast<std::size_t>(i) * channels + c];
    }
    buffer.setFrameLength(static_cast<std::uint32_t>(got));
    position_ += got;
    return static_cast<std::uint32_t>(got);
}

std::shared_ptr<AudioBuffer> AudioFile::read(std::uint32_t frames) {
    if (position_ >= frames_ || frames == 0) return nullptr;
    auto buffer = AudioBuffer::make(format_, frames);
    if (!buffer) throw AudioFileError(AudioFileError::Case::unreadable, "no memory for an audio buffer");
    if (read(*buffer, frames) == 0) return nullptr;
    return buffer;
}

}  // namespace velmoran::platform
