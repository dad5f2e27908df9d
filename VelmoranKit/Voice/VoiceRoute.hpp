#pragma once
// Where listening for voice typing happens.
#include <array>
#include <optional>
#include <string_view>

namespace velmoran {

enum class VoiceRoute { keyboard, app };

namespace VoiceRoutes {
inline constexpr std::array<VoiceRoute, 2> allCases{VoiceRoute::keyboard, VoiceRoute::app};
}  // namespace VoiceRoutes

std::string_view rawValue(VoiceRoute route);
std::optional<VoiceRoute> fromVoiceRouteRaw(std::string_view raw);

}  // namespace velmoran
