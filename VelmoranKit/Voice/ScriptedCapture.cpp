#include "VelmoranKit/Voice/ScriptedCapture.hpp"

#include "VelmoranKit/Voice/ScriptedMicrophone.hpp"

namespace velmoran {

std::shared_ptr<ScriptedCapture> ScriptedCapture::make(std::optional<platform::Clock::Duration> every,
                                                       std::shared_ptr<platform::Clock> clock) {
    return std::shared_ptr<ScriptedCapture>(new ScriptedCapture(every, std::move(clock)));
}

ScriptedCapture::ScriptedCapture(std::optional<platform::Clock::Duration> every, std::shared_ptr<platform::Clock> clock)
    : clock_(clock ? std::move(clock) : platform::Clock::system()), every_(every) {}

ScriptedCapture::~ScriptedCapture() { ticking_.cancel(); }

void ScriptedCapture::setRefuses(std::exception_ptr error) {
    std::lock_guard lock(mutex_);
    refuses_ = std::move(error);
}
void ScriptedCapture::setRefusesNext(std::deque<std::exception_ptr> errors) {
    std::lock_guard lock(mutex_);
    refusesNext_ = std::move(errors);
}
void ScriptedCapture::setTakes(platform::Clock::Duration takes) {
    std::lock_guard lock(mutex_);
    takes_ = takes;
}
void ScriptedCapture::setTakesNext(std::deque<platform::Clock::Duration> takes) {
    std::lock_guard lock(mutex_);
    takesNext_ = std::move(takes);
}
void ScriptedCapture::setEvery(std::optional<platform::Clock::Duration> every) {
    std::lock_guard lock(mutex_);
    every_ = every;
}
void ScriptedCapture::setPiece(std::function<VoiceAudio()> piece) {
    std::lock_guard lock(mutex_);
    piece_ = piece ? std::move(piece) : [] { return VoiceAudio::silence(); };
}

int ScriptedCapture::warmed() const {
    std::lock_guard lock(mutex_);
    return warmed_;
}
int ScriptedCapture::starts() const {
    std::lock_guard lock(mutex_);
    return starts_;
}
bool ScriptedCapture::isOpen() const {
    std::lock_guard lock(mutex_);
    return open_;
}

void ScriptedCapture::warm() {
    std::lock_guard lock(mutex_);
    ++warmed_;
}

void ScriptedCapture::stop() {
    std::optional<platform::Continuation<VoiceAudio>> ending;
    platform::Task ticking;
    {
        std::lock_guard lock(mutex_);
        ++round_;
        open_ = false;
        ticking = std::exchange(ticking_, {});
        ending = std::exchange(continuation_, std::nullopt);
    }
    ticking.cancel();
    if (ending) ending->finish();
}

void ScriptedCapture::release() {
    released_.request_stop();
}

VoiceAudioStream ScriptedCapture::start() {
    stop();
    int token = 0;
    platform::Clock::Duration delay{0};
    std::exception_ptr refusal;
    {
        std::lock_guard lock(mutex_);
        token = ++round_;
        ++starts_;
        if (!takesNext_.empty()) {
            delay = takesNext_.front();
            takesNext_.pop_front();
        } else {
            delay = takes_;
        }
        if (!refusesNext_.empty()) {
            refusal = refusesNext_.front();
            refusesNext_.pop_front();
        } else {
            refusal = refuses_;
        }
    }
    if (delay > platform::Clock::Duration::zero() && !clock_->sleep(delay, released_.get_token())) {
        throw platform::Cancelled{};
    }
    if (released_.stop_requested()) throw platform::Cancelled{};
    if (refusal) std::rethrow_exception(refusal);
    auto [stream, continuation] = platform::makeStream<VoiceAudio>();
    std::lock_guard lock(mutex_);
    if (round_ != token) throw platform::Cancelled{};
    continuation_ = continuation;
    open_ = true;
    ticking_.cancel();
    if (every_) ticking_ = startTicking(tasks_, weak_from_this(), *every_, clock_);
    return std::move(stream);
}

void ScriptedCapture::push() {
    std::optional<platform::Continuation<VoiceAudio>> into;
    std::function<VoiceAudio()> piece;
    {
        std::lock_guard lock(mutex_);
        if (!continuation_) return;
        into = continuation_;
        piece = piece_;
    }
    into->yield(piece());
}

void ScriptedCapture::interrupt(const VoiceProblem& problem) {
    stop();
    if (onEnd) onEnd(problem);
}

}  // namespace velmoran
