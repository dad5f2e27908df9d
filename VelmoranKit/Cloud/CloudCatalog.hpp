#pragma once
// The cloud tools the product's gateway offers, grouped for the pages that
// list them. Names, descriptions and group titles follow the interface
// language on every read; ids, symbols and sources never change.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmoran {

enum class CloudToolGroup { search, entertainment, finance, travel, sports };

std::string_view rawValue(CloudToolGroup group);
std::optional<CloudToolGroup> fromCloudToolGroupRaw(std::string_view raw);

namespace CloudToolGroups {
inline constexpr std::array<CloudToolGroup, 5> allCases{CloudToolGroup::search, CloudToolGroup::entertainment,
                                                        CloudToolGroup::finance, CloudToolGroup::travel,
                                                        CloudToolGroup::sports};
inline std::string id(CloudToolGroup group) { return std::string(rawValue(group)); }
// In the interface language.
std::string title(CloudToolGroup group);
// A symbol name of the platform's symbol set.
std::string symbol(CloudToolGroup group);
}  // namespace CloudToolGroups

struct CloudToolEntry {
    std::string id;  // the gateway's tool name
    CloudToolGroup group = CloudToolGroup::search;
    std::string name;
    std::string symbol;
    std::string does;
    std::string source;  // the outside service the data comes from

    friend bool operator==(const CloudToolEntry&, const CloudToolEntry&) = default;
};

namespace CloudCatalog {
// Every tool in display order, built afresh so the texts follow the language.
std::vector<CloudToolEntry> all();
// The tool with exactly this id, or nothing.
std::optional<CloudToolEntry> entry(std::string_view id);
std::vector<CloudToolEntry> group(CloudToolGroup group);
}  // namespace CloudCatalog

}  // namespace velmoran
