#pragma once
// How many days clipboard history items are kept.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace velmoran {

enum class ClipRetention { off = 0, day = 1, week = 7, month = 30 };

namespace ClipRetentions {
inline constexpr std::array<ClipRetention, 4> allCases{ClipRetention::off, ClipRetention::day, ClipRetention::week,
                                                       ClipRetention::month};
}  // namespace ClipRetentions

// The number of days, as stored.
inline int rawValue(ClipRetention retention) { return static_cast<int>(retention); }
// Only 0, 1, 7 and 30 name a retention.
std::optional<ClipRetention> fromClipRetentionRaw(std::int64_t days);
// As the user sees it, in the interface language: "Off" (the strings
// table's "retention.off"), else the days written out ("1 day", "7 days").
std::string label(ClipRetention retention);

}  // namespace velmoran
