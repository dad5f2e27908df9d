#include "VelmoranKit/Records/ClipRetention.hpp"

namespace velmoran {

std::optional<ClipRetention> fromClipRetentionRaw(std::int64_t days) {
    for (ClipRetention retention : ClipRetentions::allCases) {
        if (rawValue(retention) == days) return retention;
    }
    return std::nullopt;
}

}  // namespace velmoran
