#pragma once
// The main queue: a serial queue served by the main thread's run loop. Pipe
// commands, key callbacks and every other "on the main queue" step go here.
#include <chrono>
#include <functional>
#include <memory>

#include "Platform/Clock.hpp"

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

    // Queues fn to run after everything queued before it. Callable from any thread.
    void async(std::function<void()> fn);
    // Queues fn once `delay` has passed on the queue's clock.
    std::shared_ptr<WorkItem> after(Clock::Duration delay, std::function<void()> fn);
    // True on the thread that is currently serving the queue.
    bool isCurrent() const;

    // Serves the queue on the calling thread until stop(). The helper's main
    // calls this last and never returns from it.
    void run();
    void stop();

    // For tests: serve the queue on the calling thread until pred() holds
    // (checked after each piece of work) or `timeout` of real time passes.
    bool runUntil(const std::function<bool()>& pred,
                  std::chrono::milliseconds timeout = std::chrono::seconds(5));
    // For tests: run everything queued now, and what that queues in turn,
    // until the queue is empty. Delayed items not yet due stay queued.
    void drain();

    // Timers of after() use this clock (the system clock by default).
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
