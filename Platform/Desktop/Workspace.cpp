/*
 * Reports no frontmost application on this machine, answering nothing for every query.
 */
#include "Platform/Desktop/Workspace.hpp"

namespace velmoran::platform {

std::optional<RunningApplication> NoWorkspace::frontmostApplication() const { return std::nullopt; }

}  // namespace velmoran::platform
