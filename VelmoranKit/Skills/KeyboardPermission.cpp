#include "VelmoranKit/Skills/KeyboardPermission.hpp"

#include "VelmoranKit/Skills/KeyboardSettings.hpp"

namespace velmoran::KeyboardPermission {

State state(const KeyboardSettings& settings, platform::Date now) {
    const auto lastSeen = settings.keyboardLastSeen();
    const auto offSaid = settings.fullAccessOffSaidAt();
    if (offSaid && (!lastSeen || *offSaid >= *lastSeen)) return Off{};
    if (!lastSeen) return Off{};
    // A last-seen date in the future (a clock moved back) still counts as lately.
    if (now.since(*lastSeen) < 86400) return On{};
    return LastSeen{*lastSeen};
}

}  // namespace velmoran::KeyboardPermission
