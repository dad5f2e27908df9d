#pragma once
// A capture double: each start may be delayed or refused from queues of
// scripted outcomes; pieces come on a timer or when pushed; an end with a
// problem plays on demand.
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>

#include "Platform/Runtime/Clock.hpp"
#include "Platform/Runtime/TaskGroup.hpp"
#include "VelmoranKit/Voice/VoiceRecogniser.hpp"

namespace velmoran {

class ScriptedCapture : public VoiceCapture, public std::enable_shared_from_this<ScriptedCapture> {
public:
    static std::shared_ptr<ScriptedCapture> make(std::optional<platform::Clock::Duration> every = std::nullopt,
                                                 std::shared_ptr<platform::Clock> clock = platform::Clock::system());
    ~ScriptedCapture() override;

    // --- the owner's settings (each start takes the front of a queue, else the fallback) ---
    void setRefuses(std::exception_ptr error);
    void setRefusesNext(std::deque<std::exception_ptr> errors);
    void setTakes(platform::Clock::Duration takes);
    void setTakesNext(std::deque<platform::Clock::Duration> takes);
    void setEvery(std::optional<platform::Clock::Duration> every);
    void setPiece(std::function<VoiceAudio()> piece);

    // --- counters ---
    int warmed() const;
    int starts() const;
    bool isOpen() const;

    void push();
    void interrupt(const VoiceProblem& problem);

    // Blocks for the scripted delay; throws the scripted refusal, or
    // platform::Cancelled when a stop() or another start() came meanwhile.
    VoiceAudioStream start() override;
    void stop() override;
    // Every start waiting out its delay, now or later, gives in at once: for
    // an owner going away while a start it asked for has not even begun.
    void release();
    void warm() override;

private:
    ScriptedCapture(std::optional<platform::Clock::Duration> every, std::shared_ptr<platform::Clock> clock);

    std::shared_ptr<platform::Clock> clock_;
    mutable std::mutex mutex_;
    std::exception_ptr refuses_;
    std::deque<std::exception_ptr> refusesNext_;
    platform::Clock::Duration takes_{0};
    std::deque<platform::Clock::Duration> takesNext_;
    std::optional<platform::Clock::Duration> every_;
    std::function<VoiceAudio()> piece_ = [] { return VoiceAudio::silence(); };
    int warmed_ = 0;
    int starts_ = 0;
    bool open_ = false;
    int round_ = 0;
    std::stop_source released_;
    std::optional<platform::Continuation<VoiceAudio>> continuation_;
    platform::Task ticking_;
    platform::TaskGroup tasks_;  // last: the timer goes first
};

}  // namespace velmoran
