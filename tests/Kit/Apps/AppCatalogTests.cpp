// The app catalogue's rows and look-ups.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "VelmoranKit/Apps/AppCatalog.hpp"
#include "VelmoranKit/Apps/AppQuery.hpp"
#include "VelmoranKit/Cloud/Assistant.hpp"
#include "VelmoranKit/Engine/StepGroups.hpp"

namespace {

namespace AppCatalog = velmoran::AppCatalog;
using velmoran::AppColor;

struct InfoCase {
    std::string name;
    std::string id;
    std::string shown;
    std::string symbol;
    AppColor color;
    std::size_t abilities;
    bool available;
};

class AppCatalogInfo : public ::testing::TestWithParam<InfoCase> {};

TEST_P(AppCatalogInfo, rowOfAnId) {
    const auto& c = GetParam();
    const auto info = AppCatalog::info(c.id);
    EXPECT_EQ(info.id, c.id);
    EXPECT_EQ(info.name, c.shown);
    EXPECT_EQ(info.symbol, c.symbol);
    EXPECT_EQ(info.color, c.color);
    EXPECT_EQ(info.can.size(), c.abilities);
    EXPECT_EQ(info.available, c.available);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AppCatalogInfo,
    ::testing::Values(
        InfoCase{"phoneApp", "calendar", "Calendar", "calendar", AppColor::red, 3, true},
        InfoCase{"accountApp", "gmail", "Gmail", "envelope.fill", AppColor::red, 2, false},
        InfoCase{"googleCalendarWithoutWrites", "google-calendar", "Google Calendar", "calendar.badge.clock",
                 AppColor::blue, 2, false},
        InfoCase{"mapsIsThePublicDataRow", "maps", "Apple Maps", "map.fill", AppColor::green, 2, true},
        InfoCase{"placeRow", "kakao-map", "KakaoMap", "map.fill", AppColor::yellow, 0, true},
        InfoCase{"unknownWord", "figma", "Figma", "app", AppColor::gray, 0, false},
        InfoCase{"unknownHyphenated", "some-tool", "Some-Tool", "app", AppColor::gray, 0, false},
        InfoCase{"caseMatters", "Calendar", "Calendar", "app", AppColor::gray, 0, false}),
    [](const ::testing::TestParamInfo<InfoCase>& info) { return info.param.name; });

TEST(AppCatalog, listsAndIds) {
    std::vector<std::string> publicIds;
    for (const auto& row : AppCatalog::publicData()) {
        publicIds.push_back(row.id);
        EXPECT_TRUE(row.available) << row.id;
    }
    EXPECT_EQ(publicIds, (std::vector<std::string>{"weather", "maps", "wikipedia", "convert"}));
    EXPECT_EQ(AppCatalog::phoneApps().size(), 5u);
    EXPECT_EQ(AppCatalog::accounts().size(), 17u + velmoran::Assistant::all().size());
    EXPECT_EQ(AppCatalog::info("wikipedia").name, "Wikipedia");
    EXPECT_TRUE(AppCatalog::isApp("maps"));
    EXPECT_TRUE(AppCatalog::isApp("google"));
    EXPECT_FALSE(AppCatalog::isApp("figma"));
    EXPECT_FALSE(AppCatalog::isApp(""));
}

TEST(AppCatalog, stepGroupsNameAppsFromIt) {
    const auto apps = velmoran::StepGroups::Apps::catalogue();
    EXPECT_TRUE(apps.isApp("outlook-mail"));
    EXPECT_FALSE(apps.isApp("reads"));
    EXPECT_EQ(apps.name("microsoft-todo"), "Microsoft To Do");
    EXPECT_EQ(apps.name("convert"), AppCatalog::info("convert").name);
}

}  // namespace
