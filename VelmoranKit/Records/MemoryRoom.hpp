#pragma once
// How much memory the process has left before a limit, for code about to
// take a lot of it. The limit is a settable one; while it is unset the room
// is unknown, the level is always fine and everything fits.
#include <cstdint>
#include <functional>
#include <optional>

namespace velmoran::MemoryRoom {

enum class Level { fine, tight, critical };

inline constexpr std::int64_t tight = 47185920;     // 45 MiB
inline constexpr std::int64_t critical = 23068672;  // 22 MiB

// The limit room is measured against, in bytes; none at first.
std::optional<std::int64_t> pretendLimit();
void setPretendLimit(std::optional<std::int64_t> bytes);

// The footprint now, in bytes; 0 when it cannot be read.
std::int64_t footprint();
std::optional<std::int64_t> left();
Level level();
Level level(std::optional<std::int64_t> left);
bool fits(std::int64_t bytes);

// Tests read a pretend footprint (in MB, as the journal reports it) instead
// of this process's; an empty function restores it.
void setFootprintReader(std::function<std::optional<double>()> megabytes);

}  // namespace velmoran::MemoryRoom
