/*
 * Turns a duration into a deadline on a shared monotonic clock and reports the time left before
 * it.
 */
#include "VelmoranKit/Apps/Patience.hpp"

#include <algorithm>
#include <chrono>
#include <utility>

#include "Platform/Network/ContinuousClock.hpp"

namespace velmoran {

using namespace std::chrono_literals;

Patience::Patience(Duration duration, std::shared_ptr<platform::Clock> clock)
    : clock(clock ? std::move(clock) : defaultClock()) {
    // A negative duration is clamped to zero, so the deadline is the current instant and
    // remaining() returns zero at once.
    until = platform::Clock::later(this->clock->now(), std::max(duration, Duration::zero()));
}

Patience Patience::app(std::shared_ptr<platform::Clock> clock) { return Patience(20s, std::move(clock)); }
Patience Patience::run(std::shared_ptr<platform::Clock> clock) { return Patience(6s, std::move(clock)); }

Patience::Duration Patience::remaining() const {
    const auto now = clock->now();
    return until > now ? until - now : Duration::zero();
}

std::shared_ptr<platform::Clock> Patience::defaultClock() { return platform::ContinuousClock::shared(); }

}  // namespace velmoran
