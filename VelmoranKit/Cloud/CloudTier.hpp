#pragma once
// The product cloud's tiers, the one value both the model choice and the
// gateway's records name: their stored raw values and what the user sees.
#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace velmoran {

// The user-facing names sit one step above the raw values.
enum class CloudTier { fast, standard, advanced };

std::string_view rawValue(CloudTier tier);
std::optional<CloudTier> fromCloudTierRaw(std::string_view raw);
inline constexpr std::array<CloudTier, 3> allCloudTiers{CloudTier::fast, CloudTier::standard, CloudTier::advanced};
// The tiers offered for choice.
inline constexpr std::array<CloudTier, 2> offeredCloudTiers{CloudTier::fast, CloudTier::standard};
std::string title(CloudTier tier);
// "Written by ..." in the interface language.
std::string written(CloudTier tier);

}  // namespace velmoran
