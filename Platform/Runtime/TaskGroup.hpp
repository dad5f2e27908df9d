#pragma once
// The owner of background work. Every task is started through the group of
// the object that owns its work (a member of that object), so the owner's
// lifetime bounds the work: the destructor cancels every task and waits for
// them within the group's limit. A task that ignores cancellation past the
// limit is reported as a Failure (kind `outlived`) and left; nothing waits
// for it forever. What a task throws, other than Cancelled, is reported too,
// with the place that started it.
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <source_location>
#include <stop_token>
#include <vector>

#include "Platform/Runtime/Failure.hpp"
#include "Platform/Runtime/Task.hpp"

namespace velmoran::platform {

class TaskGroup {
public:
    static constexpr std::chrono::milliseconds defaultLimit{2000};

    explicit TaskGroup(std::chrono::milliseconds limit = defaultLimit);
    // Cancels every task and waits for them within the limit.
    ~TaskGroup();
    TaskGroup(const TaskGroup&) = delete;
    TaskGroup& operator=(const TaskGroup&) = delete;

    // Runs fn on a thread of its own with a token that fires when the task
    // or the whole group is cancelled. Callable from any thread, from a
    // task of the same group too. A group that was closed (see close())
    // starts nothing and gives an empty handle.
    Task start(std::function<void(std::stop_token)> fn,
               std::source_location where = std::source_location::current());

    // Asks every running task to stop.
    void cancelAll();
    // Waits until every task has finished (captures released) or `limit`
    // passes; true when none is left running.
    bool waitFor(std::chrono::milliseconds limit);
    // Cancels, waits within the group's limit and starts nothing more. Tasks
    // still running at the end are reported as outlived. True when none is
    // left running. The destructor does this.
    bool close();

    // True when no task of the group is running.
    bool isEmpty() const;
    std::size_t running() const;

    // Failures of this group go here instead of the process-wide observer.
    void setFailureObserver(FailureObserver observer);

    // Tasks of every group in the process that have not finished yet.
    static std::size_t runningEverywhere();

    struct State;

private:
    std::shared_ptr<State> state_;
    std::chrono::milliseconds limit_;
};

}  // namespace velmoran::platform
