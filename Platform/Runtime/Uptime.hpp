#pragma once
// The keyboard side's times: seconds of system uptime as a double, read from
// the main queue's clock (a test's manual clock moves it). Minus infinity
// stands for "never".
#include <limits>

namespace velmoran::platform::Uptime {

inline constexpr double never = -std::numeric_limits<double>::infinity();

// Seconds on the main queue's clock.
double now();

}  // namespace velmoran::platform::Uptime
