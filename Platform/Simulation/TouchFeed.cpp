/*
 * Keeps touches in the order they were added and plays them on a manual clock. runTo advances the
 * clock toward a deadline in steps, stopping first at any earlier wake-up the caller names and
 * draining the main queue at each stop. play runs to each touch's time before handing it to the
 * sink, drains the queue after it, and finally runs on past the last touch.
 */
#include "Platform/Simulation/TouchFeed.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "Platform/Runtime/MainQueue.hpp"
#include "Platform/Runtime/Uptime.hpp"

namespace velmoran::platform {

namespace {

// A wake-up runs late at most this often before the clock moves on anyway.
constexpr int mostStops = 100000;

Clock::Duration seconds(double s) {
    // Non-finite and non-positive spans become zero, so a deadline already past moves the clock
    // nothing.
    if (!std::isfinite(s) || s <= 0) return Clock::Duration::zero();
    // Rounded up: a clock stopped a tick short of a deadline would wait for it forever.
    return std::chrono::ceil<Clock::Duration>(std::chrono::duration<double>(s));
}

}  // namespace

TouchFeed::TouchFeed(std::shared_ptr<ManualClock> clock) : clock_(std::move(clock)) {}

TouchFeed& TouchFeed::add(ScriptedTouch touch) {
    script_.push_back(touch);
    return *this;
}

TouchFeed& TouchFeed::began(std::uint64_t id, Point at, double time) {
    return add({ScriptedTouch::Phase::began, id, at, time});
}

TouchFeed& TouchFeed::moved(std::uint64_t id, Point to, double time) {
    return add({ScriptedTouch::Phase::moved, id, to, time});
}

TouchFeed& TouchFeed::ended(std::uint64_t id, double time) { return add({ScriptedTouch::Phase::ended, id, {}, time}); }

TouchFeed& TouchFeed::cancelled(std::uint64_t id, double time) {
    return add({ScriptedTouch::Phase::cancelled, id, {}, time});
}

TouchFeed& TouchFeed::tap(std::uint64_t id, Point at, double time, double hold) {
    began(id, at, time);
    return ended(id, time + hold);
}

double TouchFeed::length() const {
    double last = 0;
    for (const auto& touch : script_)
        if (std::isfinite(touch.at)) last = std::max(last, touch.at);
    return last;
}

void TouchFeed::runTo(double until, const NextWake& nextWake) {
    auto& queue = MainQueue::shared();
    queue.drain();
    // For until 2 with now 0 and one wake-up at 0.5: the clock goes to 0.5, the queue is served,
    // and the next pass goes to 2 and returns; mostStops bounds a wake-up that never stops asking.
    for (int stops = 0; stops < mostStops; ++stops) {
        double target = until;
        if (nextWake) {
            if (auto wake = nextWake(); wake && std::isfinite(*wake) && *wake < target) target = *wake;
        }
        const double now = Uptime::now();
        if (target > now) clock_->advance(seconds(target - now));
        queue.drain();
        if (target >= until) return;
        // A wake-up that asked for the present and ran keeps asking: let time pass.
        if (target <= now) clock_->advance(seconds(1e-6));
    }
}

void TouchFeed::play(const Sink& sink, const NextWake& nextWake, double after) {
    const double start = Uptime::now();
    for (const auto& touch : script_) {
        const double time = start + touch.at;
        // A non-finite time skips the run, so that touch is delivered at the clock's present.
        if (std::isfinite(time)) runTo(time, nextWake);
        if (sink) sink(touch, time);
        MainQueue::shared().drain();
    }
    // Never runs back: it stops at the later of now and the start plus the last touch time plus
    // `after`.
    runTo(std::max(Uptime::now(), start + length() + after), nextWake);
}

}  // namespace velmoran::platform
