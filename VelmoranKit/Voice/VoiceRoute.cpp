/*
 * Converts voice routes to and from their raw strings; a raw string matching no route yields none.
 */
#include "VelmoranKit/Voice/VoiceRoute.hpp"

namespace velmoran {

std::string_view rawValue(VoiceRoute route) { return route == VoiceRoute::keyboard ? "keyboard" : "app"; }

std::optional<VoiceRoute> fromVoiceRouteRaw(std::string_view raw) {
    for (VoiceRoute route : VoiceRoutes::allCases) {
        if (rawValue(route) == raw) return route;
    }
    return std::nullopt;
}

}  // namespace velmoran
