#pragma once
// The keyboard's full-access state, judged from two dates in the settings:
// when the keyboard last came up with full access, and when the user was last
// told that full access is off.
#include <string_view>
#include <variant>

#include "Platform/Foundation/Date.hpp"

namespace velmoran {

class KeyboardSettings;

namespace KeyboardPermission {

// The host app's page about the keyboard's permissions.
inline constexpr std::string_view link = "permissions";

// Full access seen, but longer ago than a day.
struct LastSeen {
    platform::Date date;
    friend bool operator==(const LastSeen&, const LastSeen&) = default;
};
// Full access seen within the last day.
struct On {
    friend bool operator==(const On&, const On&) = default;
};
// Full access off, or never seen.
struct Off {
    friend bool operator==(const Off&, const Off&) = default;
};
using State = std::variant<LastSeen, On, Off>;

State state(const KeyboardSettings& settings, platform::Date now);

}  // namespace KeyboardPermission

}  // namespace velmoran
