/*
 * Reads the main queue's clock and returns its time since the clock's epoch as seconds in a
 * double.
 */
#include "Platform/Runtime/Uptime.hpp"

#include <chrono>

#include "Platform/Runtime/MainQueue.hpp"

namespace velmoran::platform::Uptime {

double now() {
    const auto since = MainQueue::shared().clock()->now().time_since_epoch();
    return std::chrono::duration<double>(since).count();
}

}  // namespace velmoran::platform::Uptime
