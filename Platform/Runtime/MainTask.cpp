/*
 * Implements MainTask's waits on its shared State. Each wait arms a new serial, and whatever ends
 * the wait (a timer, a reader thread, a cancel) posts a step for that serial to the main queue.
 * step() resumes the frame, or destroys it when cancelled or when the owner has expired. The
 * promise's destructor marks the state finished, which cancel() and isFinished() read.
 */
#include "Platform/Runtime/MainTask.hpp"

#include <source_location>

#include "Platform/Runtime/Failure.hpp"
#include "Platform/Runtime/MainQueue.hpp"

namespace velmoran::platform {

std::uint64_t MainTask::State::arm(bool goesOn) {
    suspended = true;
    goesOnWhenCancelled = goesOn;
    stopWait = nullptr;
    // Pre-increment: the first wait gets serial 1, so no waker can match the initial 0.
    return ++serial;
}

void MainTask::State::wake(const std::weak_ptr<State>& state, std::uint64_t serial) {
    MainQueue::shared().async([state, serial] {
        if (auto live = state.lock()) live->step(serial);
    });
}

void MainTask::State::step(std::uint64_t waited) {
    // Drops stale steps: if interrupt() already stepped wait 3 and the frame now waits at 4, wait
    // 3's timer finds no match.
    if (!frame || !suspended || waited != serial) return;
    suspended = false;
    stopWait = nullptr;
    // A pause resumes despite cancellation, but an expired owner still ends it.
    const bool stop = (cancelled.load() && !goesOnWhenCancelled) || (owned && owner.expired());
    // The frame may end inside resume() or destroy(), taking the promise's
    // reference to this state with it: the caller's reference keeps it.
    auto h = frame;
    if (stop) {
        frame = nullptr;
        h.destroy();
    } else {
        h.resume();
    }
}

void MainTask::State::interrupt() {
    if (!frame || !suspended) return;
    // Stops the wait's own work (timer, stream read, off-main task) at most once, then steps at
    // once instead of waiting for its waker.
    if (auto stop = std::exchange(stopWait, nullptr)) stop();
    step(serial);
}

MainTask::promise_type::~promise_type() {
    state->frame = nullptr;
    state->suspended = false;
    state->stopWait = nullptr;
    state->finished.store(true);
}

MainTask MainTask::promise_type::get_return_object() {
    state->frame = Handle::from_promise(*this);
    // The start is the first wait: it runs on the main queue's next turn.
    const auto first = state->arm(false);
    State::wake(state, first);
    return MainTask(state);
}

void MainTask::promise_type::unhandled_exception() noexcept {
    reportFailure(Failure{Failure::Kind::threw, std::current_exception(), std::source_location::current()});
}

void MainTask::cancel() const {
    if (!state_ || state_->finished.load()) return;
    // Only the first cancel posts an interrupt.
    if (state_->cancelled.exchange(true)) return;
    MainQueue::shared().async([weak = std::weak_ptr<State>(state_)] {
        if (auto live = weak.lock()) live->interrupt();
    });
}

bool MainTask::isCancelled() const { return state_ && state_->cancelled.load(); }

bool MainTask::isFinished() const { return !state_ || state_->finished.load(); }

MainTask::Sleep MainTask::sleep(Clock::Duration d) { return Sleep{d, false}; }

MainTask::Sleep MainTask::pause(Clock::Duration d) { return Sleep{d, true}; }

void MainTask::Sleep::await_suspend(Handle h) {
    auto& state = h.promise().state;
    const auto serial = state->arm(goesOn);
    std::weak_ptr<State> weak = state;
    // Already cancelled: no timer; the step is posted now and ends the task.
    if (state->cancelled.load()) {
        State::wake(weak, serial);
        return;
    }
    auto item = MainQueue::shared().after(delay, [weak, serial] {
        if (auto live = weak.lock()) live->step(serial);
    });
    state->stopWait = [item] { item->cancel(); };
}

}  // namespace velmoran::platform
