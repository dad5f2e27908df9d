#include <gtest/gtest.h>

#include <set>
#include <string>

#include "VelmoranKit/Engine/Tools.hpp"

using velmoran::AccessNeeded;
using velmoran::MapLinks;
using velmoran::PlaceNeeded;
using velmoran::ToolBox;

TEST(ToolBox, TheHelpersBoxIsEmptyAndLinksToAppleMaps) {
    const ToolBox tools;
    EXPECT_TRUE(tools.isEmpty());
    EXPECT_EQ(tools.links(), MapLinks{});
    const ToolBox made(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, {}, {});
    EXPECT_TRUE(made.isEmpty());
    EXPECT_EQ(made.links(), MapLinks{});
    EXPECT_TRUE(tools.skipping({"google-calendar", "gmail"}).isEmpty());
}

TEST(ToolBox, ANewMapServiceReachesLaterCopiesOnly) {
    ToolBox tools;
    const ToolBox before = tools;
    const auto naver = static_cast<MapLinks>(2);
    tools.setLinks(naver);
    const ToolBox after = tools;
    EXPECT_EQ(tools.links(), naver);
    EXPECT_EQ(after.links(), naver);
    EXPECT_EQ(before.links(), MapLinks{});
}

TEST(ToolBox, QuestionsCompareByTheirWords) {
    EXPECT_EQ(PlaceNeeded("home"), PlaceNeeded("home"));
    EXPECT_FALSE(PlaceNeeded("home") == PlaceNeeded("work"));
    EXPECT_EQ(AccessNeeded("calendar"), AccessNeeded("calendar"));
    EXPECT_FALSE(AccessNeeded("calendar") == AccessNeeded("contacts"));
}
