/*
 * Does nothing with the file it is given, and never fails.
 */
#include "VelmoranKit/Records/KeptHere.hpp"

namespace velmoran::KeptHere {

void leaveOutOfBackups(const std::filesystem::path&) noexcept {}

}  // namespace velmoran::KeptHere
