/*
 * Keeps a process-wide pretend limit and an optional footprint reader behind one mutex, and
 * derives the room left, a level and a fits check from limit minus footprint. Every query reads
 * the limit first; with no limit set, left is empty, the level is fine and any size fits. The
 * footprint comes from the test reader when one is set, otherwise from the diagnostics journal, in
 * megabytes turned into bytes.
 */
#include "VelmoranKit/Records/MemoryRoom.hpp"

#include <algorithm>
#include <limits>
#include <mutex>

#include "VelmoranKit/Records/Diagnostics.hpp"

namespace velmoran::MemoryRoom {

namespace {

// Reached only through settings(); the one mutex guards both fields.
struct Settings {
    std::mutex mutex;
    std::optional<std::int64_t> limit;
    std::function<std::optional<double>()> reader;
};

Settings& settings() {
    static Settings shared;
    return shared;
}

// a - b, held within the integers instead of overflowing.
std::int64_t difference(std::int64_t a, std::int64_t b) {
    std::int64_t result = 0;
    // On overflow the sign of b picks the clamp: subtracting a negative overflows upward, giving
    // max, otherwise min.
    if (__builtin_sub_overflow(a, b, &result))
        return b < 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    return result;
}

}  // namespace

std::optional<std::int64_t> pretendLimit() {
    std::lock_guard lock(settings().mutex);
    return settings().limit;
}

void setPretendLimit(std::optional<std::int64_t> bytes) {
    std::lock_guard lock(settings().mutex);
    settings().limit = bytes;
}

void setFootprintReader(std::function<std::optional<double>()> megabytes) {
    std::lock_guard lock(settings().mutex);
    settings().reader = std::move(megabytes);
}

std::int64_t footprint() {
    // The reader is copied out under the lock and called after it is released, so the lock is not
    // held while the reader runs.
    std::function<std::optional<double>()> reader;
    {
        std::lock_guard lock(settings().mutex);
        reader = settings().reader;
    }
    std::optional<double> megabytes;
    if (reader) {
        megabytes = reader();
    } else if (auto memory = Diagnostics::memory()) {
        megabytes = memory->footprint;
    }
    // NaN fails the >= test and reads as 0; the 8e12 MB cap keeps the product (about 8.4e18)
    // inside the int64 range.
    if (!megabytes || !(*megabytes >= 0) || *megabytes > 8.0e12) return 0;
    return static_cast<std::int64_t>(*megabytes * 1048576);
}

std::optional<std::int64_t> left() {
    auto limit = pretendLimit();
    if (!limit) return std::nullopt;
    // Room never goes below zero: a 100 MiB limit with a 120 MiB footprint gives 0.
    return std::max<std::int64_t>(difference(*limit, footprint()), 0);
}

Level level(std::optional<std::int64_t> room) {
    if (!room) return Level::fine;
    if (*room < critical) return Level::critical;
    if (*room < tight) return Level::tight;
    return Level::fine;
}

Level level() {
    auto limit = pretendLimit();
    if (!limit) return Level::fine;
    return level(difference(*limit, footprint()));
}

bool fits(std::int64_t bytes) {
    auto room = left();
    if (!room) return true;
    // Fits only if more than the tight margin (45 MiB) would remain; 100 MiB left and a 60 MiB
    // request leaves 40 MiB, which does not fit.
    return difference(*room, bytes) > tight;
}

}  // namespace velmoran::MemoryRoom
