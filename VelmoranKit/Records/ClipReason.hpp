#pragma once
// Why the keyboard looks at the pasteboard: on its own (appearing, a field
// change, a tick, another occasion of its own) or after the person's own act
// (the clipboard panel, a paste, a run). Content is read only for the
// person's act or when the person allowed reading.
#include <array>
#include <optional>
#include <string_view>

namespace velmoran {

enum class ClipReason { appeared, field, tick, own, clipboard, paste, run };

namespace ClipReasons {
inline constexpr std::array<ClipReason, 7> allCases{ClipReason::appeared, ClipReason::field,     ClipReason::tick,
                                                    ClipReason::own,      ClipReason::clipboard, ClipReason::paste,
                                                    ClipReason::run};
}

std::string_view rawValue(ClipReason reason);
// Exactly the seven raw values, case-sensitive.
std::optional<ClipReason> fromClipReasonRaw(std::string_view raw);
bool isPersons(ClipReason reason);
inline bool mayRead(ClipReason reason, bool allowed) { return allowed || isPersons(reason); }

}  // namespace velmoran
