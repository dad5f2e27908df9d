#pragma once
// The main queue: a serial queue served by the main thread's run loop. Pipe
// commands, key callbacks and every other "on the main queue" step go here.
#include <chrono>
#include <functional>
#include <memory>

#include "Platform/Runtime/Clock.hpp"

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
    // thread. Work that throws is dropped with its error; the queue goes on.
    void async(std::function<void()> fn);
    // Queues fn once `delay` has passed on the queue's clock (a delay of zero
    // or less queues it at once). Cancelling the item before fn starts, even
    // after its timer has fired, means fn never runs.
    std::shared_ptr<WorkItem> after(Clock::Duration delay, std::function<void()> fn);
    // True on the thread that is currently serving the queue (run(),
    // runUntil() or drain()).
    bool isCurrent() const;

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
