#pragma once
// A monotonic clock that keeps counting while the machine sleeps, so that a
// deadline set before a suspend has passed when the machine wakes after it.
// Sleeps and timers run on the system clock in slices of at most a second,
// each re-reading this clock, so a wake-up is noticed within a second.
#include <memory>

#include "Platform/Runtime/Clock.hpp"

namespace velmoran::platform {

class ContinuousClock final : public Clock {
public:
    Instant now() const override;
    bool sleep(Duration d, std::stop_token token = {}) override;
    std::shared_ptr<Timer> schedule(Instant deadline, std::function<void()> fn) override;

    static std::shared_ptr<Clock> shared();
};

}  // namespace velmoran::platform
