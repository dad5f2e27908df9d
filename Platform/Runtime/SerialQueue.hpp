#pragma once
// A serial queue with a thread of its own: the private dispatch
// queues (a journal's, an analytics client's). Work runs one piece at a time,
// in the order queued, on the queue's thread; delayed work waits on the
// queue's clock, so a test advances a ManualClock instead of sleeping. The
// thread belongs to the queue's task group: closing the queue (or destroying
// it) drops what has not started, cancels its timers and waits for the piece
// running, so no work outlives the object that owns the queue.
#include <functional>
#include <memory>
#include <source_location>

#include "Platform/Runtime/Clock.hpp"
#include "Platform/Runtime/MainQueue.hpp"
#include "Platform/Runtime/TaskGroup.hpp"

namespace velmoran::platform {

class SerialQueue {
public:
    // The system clock when none is given.
    explicit SerialQueue(std::shared_ptr<Clock> clock = nullptr);
    ~SerialQueue();
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    // Queues fn after everything queued before it; nothing once closed. Work
    // that throws goes to the failure observer with `where`.
    void async(std::function<void()> fn, std::source_location where = std::source_location::current());
    // Runs fn on the queue and waits for it; what fn throws comes out here.
    // Called on the queue's own thread it runs fn at once instead of waiting
    // on itself. Once closed it runs nothing.
    void sync(const std::function<void()>& fn);
    // Queues fn once `delay` has passed on the queue's clock. A cancelled
    // item never runs, even when its time has come.
    std::shared_ptr<WorkItem> after(Clock::Duration delay, std::function<void()> fn,
                                    std::source_location where = std::source_location::current());
    bool isCurrent() const;
    const std::shared_ptr<Clock>& clock() const { return clock_; }

    // Drops queued work and timers, waits for the piece running; idempotent.
    void close();

    // Queue threads of the process waiting for work: tasks a group counts
    // as running that have nothing in hand.
    static std::size_t idleEverywhere();

    struct State;

private:
    std::shared_ptr<Clock> clock_;
    std::shared_ptr<State> state_;
    TaskGroup group_;
};

}  // namespace velmoran::platform
