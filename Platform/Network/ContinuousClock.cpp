/*
 * Implements the suspend-aware clock on top of the system clock. now() reads CLOCK_BOOTTIME, while
 * sleep() and schedule() wait on the system clock in pieces of at most a second and re-read now()
 * after each, so time spent suspended counts toward the deadline. A scheduled timer re-arms itself
 * slice by slice until the boot-time deadline is reached, then runs its function once.
 */
#include "Platform/Network/ContinuousClock.hpp"

#include <algorithm>
#include <mutex>
#include <time.h>

namespace velmoran::platform {

namespace {

constexpr Clock::Duration slice = std::chrono::seconds(1);

Clock::Instant continuousNow() {
    timespec ts{};
    clock_gettime(CLOCK_BOOTTIME, &ts);
    return Clock::Instant(std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec));
}

// The caller owns the timer through the returned pointer, and each pending slice holds only a weak
// reference to it. Once every owner lets go, the next slice finds nothing and fn never runs.
struct SlicedTimer final : Clock::Timer, std::enable_shared_from_this<SlicedTimer> {
    std::shared_ptr<Clock> base;
    Clock::Instant deadline;
    std::mutex mutex;
    bool cancelled = false;
    std::function<void()> fn;
    std::shared_ptr<Clock::Timer> inner;

    void arm() {
        const auto left = deadline - continuousNow();
        std::weak_ptr<SlicedTimer> weak = weak_from_this();
        auto next = base->schedule(Clock::later(base->now(), std::clamp(left, Clock::Duration::zero(), slice)),
                                   [weak] {
                                       if (auto self = weak.lock()) self->tick();
                                   });
        // The lock is taken only after scheduling. If cancel() ran in the meantime, it found no
        // inner timer to cancel, so the fresh slice is cancelled here instead.
        std::lock_guard lock(mutex);
        if (cancelled) {
            next->cancel();
        } else {
            inner = std::move(next);
        }
    }

    void tick() {
        if (continuousNow() < deadline) {
            arm();
            return;
        }
        std::function<void()> run;
        {
            std::lock_guard lock(mutex);
            if (cancelled) return;
            // Marking the timer cancelled makes it fire only once: a later cancel() or a stray
            // tick finds nothing left to do.
            cancelled = true;
            run = std::move(fn);
            inner.reset();
        }
        if (run) run();
    }

    void cancel() override {
        std::shared_ptr<Clock::Timer> current;
        std::function<void()> dropped;
        {
            std::lock_guard lock(mutex);
            cancelled = true;
            current = std::move(inner);
            dropped = std::move(fn);
        }
        if (current) current->cancel();
    }
};

}  // namespace

Clock::Instant ContinuousClock::now() const { return continuousNow(); }

bool ContinuousClock::sleep(Duration d, std::stop_token token) {
    const auto until = later(now(), d);
    const auto base = Clock::system();
    for (;;) {
        if (token.stop_requested()) return false;
        const auto left = until - now();
        if (left <= Duration::zero()) return true;
        if (!base->sleep(std::min(left, slice), token)) return false;
    }
}

std::shared_ptr<Clock::Timer> ContinuousClock::schedule(Instant deadline, std::function<void()> fn) {
    // The timer must be owned by a shared_ptr before arm() runs, or weak_from_this() would be
    // empty.
    auto timer = std::make_shared<SlicedTimer>();
    timer->base = Clock::system();
    timer->deadline = deadline;
    timer->fn = std::move(fn);
    timer->arm();
    return timer;
}

std::shared_ptr<Clock> ContinuousClock::shared() {
    static const std::shared_ptr<Clock> clock = std::make_shared<ContinuousClock>();
    return clock;
}

}  // namespace velmoran::platform
