/*
 * Holds the process-wide engine in a mutex-guarded static that starts as the machine engine.
 * current hands out a shared_ptr copy, so an engine replaced by setCurrent lives on while callers
 * still hold it.
 */
#include "Platform/Audio/AudioEngine.hpp"

#include <mutex>
#include <utility>

namespace velmoran::platform {

namespace {

std::mutex& currentMutex() {
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<AudioEngine>& currentEngine() {
    static std::shared_ptr<AudioEngine> engine = std::make_shared<MachineAudioEngine>();
    return engine;
}

}  // namespace

std::shared_ptr<AudioEngine> AudioEngine::current() {
    std::lock_guard lock(currentMutex());
    return currentEngine();
}

void AudioEngine::setCurrent(std::shared_ptr<AudioEngine> engine) {
    if (!engine) engine = std::make_shared<MachineAudioEngine>();
    std::lock_guard lock(currentMutex());
    currentEngine() = std::move(engine);
}

}  // namespace velmoran::platform
