#pragma once
// A microphone double: opens or refuses as told, hands out 10 ms silent
// buffers on a timer or when pushed, and plays interruptions on demand. It
// never reports `lost`.
#include <exception>
#include <memory>
#include <mutex>
#include <optional>

#include "Platform/Runtime/Clock.hpp"
#include "Platform/Runtime/TaskGroup.hpp"
#include "VelmoranKit/Voice/VoiceRecogniser.hpp"

namespace velmoran {

class ScriptedMicrophone : public VoiceMicrophone, public std::enable_shared_from_this<ScriptedMicrophone> {
public:
    // Without a period, buffers come only from push().
    static std::shared_ptr<ScriptedMicrophone> make(std::optional<platform::Clock::Duration> every = std::nullopt,
                                                    std::shared_ptr<platform::Clock> clock = platform::Clock::system());
    ~ScriptedMicrophone() override;

    // --- the owner's settings ---
    void setRefuses(std::exception_ptr error);
    void setEvery(std::optional<platform::Clock::Duration> every);

    // --- counters ---
    int arrived() const;   // buffers pushed while open
    int handedOn() const;  // buffers put into an audio stream
    bool isHandingOn() const;

    void push();
    void interrupt();
    void resume(bool may);

    bool isOpen() const override;
    void open() override;
    void close() override;
    VoiceAudioStream audio() override;
    void endAudio() override;

private:
    ScriptedMicrophone(std::optional<platform::Clock::Duration> every, std::shared_ptr<platform::Clock> clock);

    std::shared_ptr<platform::Clock> clock_;
    mutable std::mutex mutex_;
    bool open_ = false;
    std::exception_ptr refuses_;
    std::optional<platform::Clock::Duration> every_;
    int arrived_ = 0;
    int handedOn_ = 0;
    std::optional<platform::Continuation<VoiceAudio>> continuation_;
    platform::Task ticking_;
    platform::TaskGroup tasks_;  // last: the timer goes first
};

// The timer both doubles use: calls push on `target` every `period` (the
// next deadline taken after each push) until the task is cancelled or the
// target is gone; the first push comes one period after the start. The task
// belongs to `owner`, the target's group.
template <class T>
platform::Task startTicking(platform::TaskGroup& owner, std::weak_ptr<T> target, platform::Clock::Duration period,
                            std::shared_ptr<platform::Clock> clock) {
    return owner.start([target, period, clock](std::stop_token token) {
        while (!token.stop_requested()) {
            clock->sleep(period, token);
            if (token.stop_requested()) return;
            auto strong = target.lock();
            if (!strong) return;
            strong->push();
        }
    });
}

}  // namespace velmoran
