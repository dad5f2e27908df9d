#pragma once
// A task: work on its own thread with cooperative cancellation.
// A Task handle is cheap to copy; dropping every handle does not stop the
// work. Only a TaskGroup starts tasks (Platform/Runtime/TaskGroup.hpp): the
// group keeps each task's thread, cancels and joins it when the owner goes.
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <stop_token>

namespace velmoran::platform {

class Task {
public:
    Task() = default;  // an empty handle: cancel() and wait() do nothing, it counts as finished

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
    friend class TaskGroup;
    // A fresh handle and the body that runs fn with the task's stop token,
    // keeps whatever fn throws (Cancelled included) for error() and then
    // marks the task finished. The group runs the body on a thread it keeps.
    static Task prepare(std::function<void(std::stop_token)> fn, std::function<void()>& body);

    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace velmoran::platform
