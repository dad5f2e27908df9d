#include <set>
#include <string>

#include <gtest/gtest.h>

#include "VelmoranKit/Cloud/CloudCatalog.hpp"
#include "VelmoranKit/Skills/Words.hpp"
#include "VelmoranKit/Text/Find.hpp"

namespace velmoran {
namespace {

const Find::Pattern toolName{"^[a-z0-9_]{1,40}$", true};

TEST(CloudCatalog, holdsThirtyFiveUniqueToolNames) {
    const auto all = CloudCatalog::all();
    ASSERT_EQ(all.size(), 35u);
    std::set<std::string> ids;
    for (const auto& entry : all) {
        EXPECT_TRUE(ids.insert(entry.id).second) << entry.id;
        EXPECT_TRUE(Find::has(toolName, entry.id, true)) << entry.id;
        EXPECT_FALSE(entry.name.empty() || entry.symbol.empty() || entry.does.empty() || entry.source.empty());
    }
    EXPECT_EQ(all.front().id, "web_search");
    EXPECT_EQ(all.back().id, "afl");
}

TEST(CloudCatalog, findsEntriesByExactIdAndGroupsInOrder) {
    const auto weather = CloudCatalog::entry("weather");
    ASSERT_TRUE(weather);
    EXPECT_EQ(*weather, CloudCatalog::all()[19]);
    EXPECT_EQ(weather->group, CloudToolGroup::travel);
    EXPECT_EQ(weather->source, "Apple Weather");
    EXPECT_FALSE(CloudCatalog::entry("Weather"));
    EXPECT_FALSE(CloudCatalog::entry("nope"));

    std::vector<std::string> sports;
    for (const auto& entry : CloudCatalog::group(CloudToolGroup::sports)) sports.push_back(entry.id);
    EXPECT_EQ(sports, (std::vector<std::string>{"nba", "football", "f1", "mma", "nfl", "baseball", "hockey", "rugby",
                                                "handball", "volleyball", "afl"}));
    const auto search = CloudCatalog::group(CloudToolGroup::search);
    ASSERT_EQ(search.size(), 7u);
    EXPECT_EQ(search.front().id, "web_search");
    std::size_t total = 0;
    for (const auto group : CloudToolGroups::allCases) total += CloudCatalog::group(group).size();
    EXPECT_EQ(total, 35u);
}

TEST(CloudToolGroup, readsOnlyItsRawValues) {
    for (const auto group : CloudToolGroups::allCases) {
        EXPECT_EQ(fromCloudToolGroupRaw(CloudToolGroups::id(group)), group);
        EXPECT_FALSE(CloudToolGroups::symbol(group).empty());
    }
    EXPECT_EQ(CloudToolGroups::id(CloudToolGroup::finance), "finance");
    EXPECT_EQ(CloudToolGroups::symbol(CloudToolGroup::sports), "sportscourt");
    EXPECT_FALSE(fromCloudToolGroupRaw("Search"));
    EXPECT_FALSE(fromCloudToolGroupRaw(""));
}

// Names, descriptions and titles follow the interface language; ids,
// symbols, sources and proper names never do.
TEST(CloudCatalog, followsTheInterfaceLanguage) {
    const auto before = Words::bundle();
    const auto english = CloudCatalog::all();
    const auto englishTitle = CloudToolGroups::title(CloudToolGroup::search);
    EXPECT_EQ(englishTitle, "Search");
    auto korean = Words::wordsIn("ko");
    ASSERT_TRUE(korean);
    Words::setBundle(korean);
    const auto shown = CloudCatalog::all();
    EXPECT_NE(CloudToolGroups::title(CloudToolGroup::search), englishTitle);
    std::size_t changed = 0;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        EXPECT_EQ(shown[i].id, english[i].id);
        EXPECT_EQ(shown[i].symbol, english[i].symbol);
        EXPECT_EQ(shown[i].source, english[i].source);
        if (shown[i].name != english[i].name) ++changed;
    }
    EXPECT_EQ(changed, 35u - 6u);
    EXPECT_EQ(CloudCatalog::entry("nba")->name, "NBA");
    EXPECT_EQ(CloudCatalog::entry("wikipedia")->name, "Wikipedia");
    Words::setBundle(before);
}

}  // namespace
}  // namespace velmoran
