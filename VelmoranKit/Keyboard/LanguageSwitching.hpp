#pragma once
// What the keyboard does with words typed in the wrong keyboard language.
#include <array>
#include <optional>
#include <string_view>

namespace velmoran {

enum class LanguageSwitching { off, offer, automatic };

namespace LanguageSwitchings {
inline constexpr std::array<LanguageSwitching, 3> allCases{LanguageSwitching::off, LanguageSwitching::offer,
                                                           LanguageSwitching::automatic};
}  // namespace LanguageSwitchings

std::string_view rawValue(LanguageSwitching switching);
std::optional<LanguageSwitching> fromLanguageSwitchingRaw(std::string_view raw);

}  // namespace velmoran
