#pragma once
// The main queue: a serial queue served by the main thread's run loop. Pipe
// commands, key callbacks and every other "on the main queue" step go here.
#include <chrono>
#include <functional>
#include <memory>
#include <source_location>

#include "Platform/Runtime/Clock.hpp"
#include "Platform/Runtime/Failure.hpp"

// Marks code that may run only where the main queue's work runs. In test and
// debug builds a call from another thread while the queue is being served is
// reported as a Failure (kind `wrongThread`) with the caller's place (the
// test support fails the running test on it). Release builds check nothing.
#if !defined(NDEBUG) || defined(VELMORAN_THREAD_CHECKS)
#define VELMORAN_MAIN_THREAD_ONLY() \
    ::velmoran::platform::MainQueue::shared().checkCurrent(std::source_location::current())
#else
#define VELMORAN_MAIN_THREAD_ONLY() ((void)0)
#endif

namespace velmoran::platform {

// A piece of delayed work; a cancelled item never runs.
class WorkItem {
public:
    virtual ~WorkItem() = default;
    virtual void cancel() = 0;
    virtual bool isCancelled() const = 0;
};

class MainQueue {
public:
    static MainQueue& shared();

    // Queues fn to run after everything queued before it. Callable from any
    // thread. Work that throws goes to the failure observer with `where`,
    // and the queue goes on.
    void async(std::function<void()> fn, std::source_location where = std::source_location::current());
    // Queues fn once `delay` has passed on the queue's clock (a delay of zero
    // or less queues it at once). Cancelling the item before fn starts, even
    // after its timer has fired, means fn never runs.
    std::shared_ptr<WorkItem> after(Clock::Duration delay, std::function<void()> fn,
                                    std::source_location where = std::source_location::current());
    // True on the thread that is currently serving the queue (run(),
    // runUntil() or drain()).
    bool isCurrent() const;
    // The check behind VELMORAN_MAIN_THREAD_ONLY: holds on the serving
    // thread, and anywhere while nobody serves the queue (a test driving an
    // object directly on its own thread).
    void checkCurrent(std::source_location where) const;

    // Failures of this queue's work go here instead of the process-wide
    // observer (nullptr restores that).
    void setFailureObserver(FailureObserver observer);

    // Serves the queue on the calling thread until stop(). The helper's main
    // calls this last and never returns from it. One thread serves at a time.
    void run();
    // Makes run() return once the work in hand is done; when nobody is
    // serving, the next run() returns at once. Callable from any thread.
    void stop();

    // For tests: serve the queue on the calling thread until pred() holds
    // (checked after each piece of work) or `timeout` of real time passes.
    bool runUntil(const std::function<bool()>& pred,
                  std::chrono::milliseconds timeout = std::chrono::seconds(5));
    // For tests: run everything queued now, and what that queues in turn,
    // until the queue is empty. Delayed items not yet due stay queued.
    void drain();

    // Timers of after() use this clock (the system clock by default; nullptr
    // restores it). Items already scheduled stay on the clock they were given.
    void setClock(std::shared_ptr<Clock> clock);
    std::shared_ptr<Clock> clock() const;

    MainQueue();
    ~MainQueue();
    MainQueue(const MainQueue&) = delete;
    MainQueue& operator=(const MainQueue&) = delete;

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace velmoran::platform
