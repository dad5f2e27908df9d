#pragma once
// The audio engine's input, as dictation uses it: the input's format, one tap
// that receives the input as buffers of 32-bit float samples on the engine's
// own audio thread, and a start that can fail.
//
// This machine has no audio input device: MachineAudioEngine reports an
// input format of no channels at 0 Hz and fails to start. SimulatedAudioEngine
// (Platform/Simulation) plays an audio file, or buffers it is given, through
// the tap as if they came from a microphone. The process-wide engine is AudioEngine::current().
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "Platform/Audio/AudioBuffer.hpp"

namespace velmoran::platform {

class AudioEngineError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class AudioEngine {
public:
    // Called on the audio thread with a buffer the engine reuses afterwards:
    // copy what must outlive the call. Must not block.
    using TapBlock = std::function<void(const AudioBuffer& buffer)>;

    virtual ~AudioEngine() = default;
    // The input node's output format on bus 0.
    virtual AudioFormat inputFormat() = 0;
    // Installs the one tap on bus 0 (replacing any), delivering buffers of
    // up to `bufferSize` frames.
    virtual void installTap(std::uint32_t bufferSize, TapBlock block) = 0;
    virtual void removeTap() = 0;
    virtual void prepare() {}
    // Throws AudioEngineError when the input cannot be started.
    virtual void start() = 0;
    // Stops the input; once it returns the tap is not called again.
    virtual void stop() = 0;
    virtual bool isRunning() const = 0;

    static std::shared_ptr<AudioEngine> current();
    // nullptr goes back to this machine's.
    static void setCurrent(std::shared_ptr<AudioEngine> engine);
};

class MachineAudioEngine final : public AudioEngine {
public:
    AudioFormat inputFormat() override { return {SampleFormat::float32, 0, 0, false}; }
    void installTap(std::uint32_t, TapBlock) override {}
    void removeTap() override {}
    void start() override { throw AudioEngineError("this machine has no audio input device"); }
    void stop() override {}
    bool isRunning() const override { return false; }
};

}  // namespace velmoran::platform
