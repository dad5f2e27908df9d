#pragma once
// File functions for data that stays on this device.
#include <filesystem>

namespace velmoran::KeptHere {

// Marks a data file as left out of device backups. Backups of the kind the
// mark speaks to do not exist here, so there is nothing to mark; it never
// fails.
void leaveOutOfBackups(const std::filesystem::path& file) noexcept;

}  // namespace velmoran::KeptHere
