#pragma once
// Failures nobody was waiting for: work posted to the main queue or started
// in a task group that threw, a task that outlived its group's limit, a
// thread claim that did not hold. They go to an observer with where the work
// was posted from, so none disappears unseen. Cancellation is never one.
#include <cstddef>
#include <exception>
#include <functional>
#include <source_location>
#include <string>

namespace velmoran::platform {

struct Failure {
    enum class Kind {
        threw,        // the work ended with `error`
        outlived,     // a task ignored its group's cancellation past the limit
        wrongThread,  // main-queue-only code ran on another thread
    };
    Kind kind = Kind::threw;
    std::exception_ptr error;  // only for `threw`
    std::source_location where;

    // One line: the kind, the error's what() when there is one, file:line.
    std::string describe() const;
};

using FailureObserver = std::function<void(const Failure&)>;

// The process-wide observer of task groups and of the main queue that has
// none of its own. Without one, failures are kept by nobody (as before).
// Callable from any thread; the observer is called on the failing thread.
void setFailureObserver(FailureObserver observer);
// Sends a failure to the observer; does nothing for a Cancelled error.
void reportFailure(const Failure& failure);
// True when `error` holds platform::Cancelled.
bool isCancellation(const std::exception_ptr& error);
// Calls `observer` with `failure`; an observer that throws is counted and
// never stops the queue or the group that called it.
void notify(const FailureObserver& observer, const Failure& failure) noexcept;
// How many times an observer has thrown in this process.
std::size_t observerThrows();

}  // namespace velmoran::platform
