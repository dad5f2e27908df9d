#pragma once
// Monotonic time, injectable. Production code takes a std::shared_ptr<Clock>
// (defaulting to Clock::system()); tests hand in a ManualClock and advance it
// instead of sleeping.
#include <chrono>
#include <functional>
#include <memory>
#include <stop_token>

namespace velmoran::platform {

class Clock {
public:
    using Duration = std::chrono::nanoseconds;
    using Instant = std::chrono::time_point<std::chrono::steady_clock, Duration>;

    // A scheduled callback; cancel() before it fires means it never fires.
    class Timer {
    public:
        virtual ~Timer() = default;
        virtual void cancel() = 0;
    };

    virtual ~Clock() = default;
    virtual Instant now() const = 0;
    // Waits until now() + d, or less when the token is stopped.
    // Returns false when it woke because of the token (or the token was
    // already stopped), true when the time has passed.
    virtual bool sleep(Duration d, std::stop_token token = {}) = 0;
    // Calls fn once, on a thread of the clock's choosing, when now() reaches
    // `deadline`. The system clock uses one timer thread; the manual clock
    // calls it on the thread that advances past the deadline (a deadline
    // already past fires on the next advance, even advance(0)). No lock of
    // the clock is held while fn runs, so fn may schedule or cancel timers.
    // Keep fn short on the system clock: every timer shares its thread.
    virtual std::shared_ptr<Timer> schedule(Instant deadline, std::function<void()> fn) = 0;

    static std::shared_ptr<Clock> system();

    // t + d without overflowing: a huge d (Duration::max() for "until
    // cancelled") gives the farthest instant instead of wrapping around.
    static Instant later(Instant t, Duration d) {
        if (d > Duration::zero() && t.time_since_epoch() > Duration::max() - d) return Instant::max();
        return t + d;
    }
};

// A clock that only moves when told to. advance(d) fires every due timer and
// wakes every due sleeper, in deadline order (ties in scheduling order), with
// now() set to each one's deadline as it is served; timers that fire may
// schedule more, and those fire too when due within the same advance. A
// timer that throws lets the error out of advance() (the test sees it).
class ManualClock : public Clock {
public:
    ManualClock();
    ~ManualClock() override;
    Instant now() const override;
    bool sleep(Duration d, std::stop_token token = {}) override;
    std::shared_ptr<Timer> schedule(Instant deadline, std::function<void()> fn) override;

    void advance(Duration d);
    // Number of threads currently blocked in sleep(); lets a test wait until
    // a worker has reached its sleep before advancing.
    int sleepers() const;
    // Blocks (in real time, up to `timeout`) until at least n threads sleep.
    bool waitForSleepers(int n, std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;
    // Number of timers scheduled and neither fired nor cancelled.
    int timers() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace velmoran::platform
