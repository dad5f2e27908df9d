#pragma once
// The tool box of a process that runs on the device itself, whose calendar,
// contacts, reminders and place it may read. The helper does not use it: its
// runs read nothing of this machine.
#include "VelmoranKit/Engine/Tools.hpp"

namespace velmoran {

// The device calendar (busy times and events), place, contacts and reminders;
// every other slot empty.
ToolBox deviceToolBox();

}  // namespace velmoran
