#include "VelmoranKit/Voice/ScriptedMicrophone.hpp"

namespace velmoran {

std::shared_ptr<ScriptedMicrophone> ScriptedMicrophone::make(std::optional<platform::Clock::Duration> every,
                                                             std::shared_ptr<platform::Clock> clock) {
    return std::shared_ptr<ScriptedMicrophone>(new ScriptedMicrophone(every, std::move(clock)));
}

ScriptedMicrophone::ScriptedMicrophone(std::optional<platform::Clock::Duration> every,
                                       std::shared_ptr<platform::Clock> clock)
    : clock_(clock ? std::move(clock) : platform::Clock::system()), every_(every) {}

ScriptedMicrophone::~ScriptedMicrophone() { ticking_.cancel(); }

void ScriptedMicrophone::setRefuses(std::exception_ptr error) {
    std::lock_guard lock(mutex_);
    refuses_ = std::move(error);
}

void ScriptedMicrophone::setEvery(std::optional<platform::Clock::Duration> every) {
    std::lock_guard lock(mutex_);
    every_ = every;
}

int ScriptedMicrophone::arrived() const {
    std::lock_guard lock(mutex_);
    return arrived_;
}

int ScriptedMicrophone::handedOn() const {
    std::lock_guard lock(mutex_);
    return handedOn_;
}

bool ScriptedMicrophone::isHandingOn() const {
    std::lock_guard lock(mutex_);
    return continuation_.has_value();
}

bool ScriptedMicrophone::isOpen() const {
    std::lock_guard lock(mutex_);
    return open_;
}

void ScriptedMicrophone::open() {
    std::lock_guard lock(mutex_);
    if (refuses_) std::rethrow_exception(refuses_);
    open_ = true;
}

void ScriptedMicrophone::close() {
    endAudio();
    std::lock_guard lock(mutex_);
    open_ = false;
}

VoiceAudioStream ScriptedMicrophone::audio() {
    endAudio();
    auto [stream, continuation] = platform::makeStream<VoiceAudio>();
    std::lock_guard lock(mutex_);
    continuation_ = continuation;
    if (every_) ticking_ = startTicking(tasks_, weak_from_this(), *every_, clock_);
    return std::move(stream);
}

void ScriptedMicrophone::endAudio() {
    std::optional<platform::Continuation<VoiceAudio>> ending;
    platform::Task ticking;
    {
        std::lock_guard lock(mutex_);
        ticking = std::exchange(ticking_, {});
        ending = std::exchange(continuation_, std::nullopt);
    }
    ticking.cancel();
    if (ending) ending->finish();
}

void ScriptedMicrophone::push() {
    std::optional<platform::Continuation<VoiceAudio>> into;
    {
        std::lock_guard lock(mutex_);
        if (!open_) return;
        ++arrived_;
        if (!continuation_) return;
        ++handedOn_;
        into = continuation_;
    }
    into->yield(VoiceAudio::silence());
}

void ScriptedMicrophone::interrupt() {
    endAudio();
    {
        std::lock_guard lock(mutex_);
        open_ = false;
    }
    if (onEvent) onEvent(VoiceMicrophoneEvent::interrupted());
}

void ScriptedMicrophone::resume(bool may) {
    if (onEvent) onEvent(VoiceMicrophoneEvent::ended(may));
}

}  // namespace velmoran
