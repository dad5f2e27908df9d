#include "VelmoranKit/Records/ClipReason.hpp"

namespace velmoran {

namespace {
constexpr std::array<std::string_view, 7> names{"appeared", "field", "tick", "own", "clipboard", "paste", "run"};
}

std::string_view rawValue(ClipReason reason) { return names[static_cast<std::size_t>(reason)]; }

std::optional<ClipReason> fromClipReasonRaw(std::string_view raw) {
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == raw) return ClipReasons::allCases[i];
    }
    return std::nullopt;
}

bool isPersons(ClipReason reason) {
    return reason == ClipReason::clipboard || reason == ClipReason::paste || reason == ClipReason::run;
}

}  // namespace velmoran
