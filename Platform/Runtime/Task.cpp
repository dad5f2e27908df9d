#include "Platform/Runtime/Task.hpp"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <utility>

namespace velmoran::platform {

struct Task::State {
    std::stop_source stop;
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    std::exception_ptr error;
};

Task Task::prepare(std::function<void(std::stop_token)> fn, std::function<void()>& body) {
    Task task;
    task.state_ = std::make_shared<State>();
    body = [state = task.state_, fn = std::move(fn)]() mutable {
        std::exception_ptr error;
        try {
            fn(state->stop.get_token());
        } catch (...) {
            // Kept for error(); a task's failure never takes the process down.
            error = std::current_exception();
        }
        // The work's captures go before anyone is told it has finished, so a
        // waiter may rely on them being released.
        fn = nullptr;
        {
            std::lock_guard lock(state->mutex);
            state->finished = true;
            state->error = std::move(error);
        }
        state->done.notify_all();
    };
    return task;
}

void Task::cancel() const {
    if (state_) state_->stop.request_stop();
}

bool Task::isCancelled() const { return state_ && state_->stop.stop_requested(); }

bool Task::isFinished() const {
    if (!state_) return true;
    std::lock_guard lock(state_->mutex);
    return state_->finished;
}

void Task::wait() const {
    if (!state_) return;
    std::unique_lock lock(state_->mutex);
    state_->done.wait(lock, [&] { return state_->finished; });
}

bool Task::waitFor(std::chrono::milliseconds timeout) const {
    if (!state_) return true;
    std::unique_lock lock(state_->mutex);
    return state_->done.wait_for(lock, timeout, [&] { return state_->finished; });
}

std::stop_token Task::token() const { return state_ ? state_->stop.get_token() : std::stop_token{}; }

std::exception_ptr Task::error() const {
    if (!state_) return nullptr;
    std::lock_guard lock(state_->mutex);
    return state_->error;
}

}  // namespace velmoran::platform
