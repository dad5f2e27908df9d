/*
 * Refuses every tap install on this machine by returning nullptr.
 */
#include "Platform/Desktop/EventTap.hpp"

namespace velmoran::platform {

std::shared_ptr<EventTap> RefusedEventTaps::install(Callback) { return nullptr; }

}  // namespace velmoran::platform
