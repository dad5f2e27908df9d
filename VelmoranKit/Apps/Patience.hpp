#pragma once
#include <memory>

#include "Platform/Runtime/Clock.hpp"

namespace velmoran {

// The deadline of one whole operation, on a monotonic clock that keeps
// counting while the machine sleeps. It travels through every step of the
// operation, so each request takes only what is left.
struct Patience {
    using Duration = platform::Clock::Duration;

    platform::Clock::Instant until;
    std::shared_ptr<platform::Clock> clock;

    explicit Patience(Duration duration, std::shared_ptr<platform::Clock> clock = defaultClock());
    // 20 s: work while the user looks at a screen of the app.
    static Patience app(std::shared_ptr<platform::Clock> clock = defaultClock());
    // 6 s: work inside a skill run.
    static Patience run(std::shared_ptr<platform::Clock> clock = defaultClock());

    // What is left, never below zero.
    Duration remaining() const;

    static std::shared_ptr<platform::Clock> defaultClock();
};

}  // namespace velmoran
