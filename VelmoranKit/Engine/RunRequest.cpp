/*
 * Supplies RunRequest's default calendar, taken afresh at each call.
 */
#include "VelmoranKit/Engine/RunRequest.hpp"

namespace velmoran {

platform::Calendar RunRequest::newCalendar() { return platform::Calendar::current(); }

}  // namespace velmoran
