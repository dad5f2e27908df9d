/*
 * Keeps one row per cloud tier with its stored raw value, shown title and "Written by" line. Every
 * lookup goes through `row`, and `fromCloudTierRaw` is its inverse on the raw texts.
 */
#include "VelmoranKit/Cloud/CloudTier.hpp"

#include "VelmoranKit/Skills/Words.hpp"

namespace velmoran {

namespace {

struct TierRow {
    CloudTier tier;
    std::string_view raw;
    std::string_view title;
    std::string_view written;
};
// Each shown name is one step above the raw value, and both `standard` and `advanced` show as
// "Advanced".
constexpr std::array<TierRow, 3> tierRows{{
    {CloudTier::fast, "fast", "Standard", "Written by Standard"},
    {CloudTier::standard, "standard", "Advanced", "Written by Advanced"},
    {CloudTier::advanced, "advanced", "Advanced", "Written by Advanced"},
}};

const TierRow& row(CloudTier tier) {
    for (const auto& r : tierRows) {
        if (r.tier == tier) return r;
    }
    // A value outside the table is treated as the first row, `fast`.
    return tierRows[0];
}

}  // namespace

std::string_view rawValue(CloudTier tier) { return row(tier).raw; }

std::optional<CloudTier> fromCloudTierRaw(std::string_view raw) {
    for (const auto& r : tierRows) {
        if (r.raw == raw) return r.tier;
    }
    return std::nullopt;
}

// The English texts pass through `Words::shown`, so the result follows the interface language.
std::string title(CloudTier tier) { return Words::shown(row(tier).title); }
std::string written(CloudTier tier) { return Words::shown(row(tier).written); }

}  // namespace velmoran
