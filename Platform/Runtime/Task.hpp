#pragma once
// A task: work on its own thread with cooperative cancellation.
// A Task handle is cheap to copy; dropping every handle does not stop or join
// the work. Tasks are started through the TaskGroup of the object that owns
// their work (Platform/Runtime/TaskGroup.hpp), which cancels and waits for
// them when the owner goes; Task::start on its own is the group's primitive.
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <stop_token>

namespace velmoran::platform {

class Task {
public:
    Task() = default;  // an empty handle: cancel() and wait() do nothing, it counts as finished
    // Runs fn on a new detached thread with the task's stop token. Whatever fn
    // throws (Cancelled included) is kept for error(); the group reports it.
    static Task start(std::function<void(std::stop_token)> fn);

    void cancel() const;
    bool isCancelled() const;
    bool isFinished() const;
    // Blocks until the work has returned or thrown, and its captures have
    // been released. Does not rethrow: ask error().
    void wait() const;
    bool waitFor(std::chrono::milliseconds timeout) const;
    std::stop_token token() const;
    // The exception the work ended with, if any.
    std::exception_ptr error() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace velmoran::platform
