// The gazetteer: its rows per region, naming, splitting and home areas.
#include <gtest/gtest.h>

#include <string>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Find/Area.hpp"

namespace {

using velmoran::Area;

// Reduces an area to its first name; "(none)" lets an empty result compare as a string too.
std::string mainName(const std::optional<Area>& area) { return area ? area->names.front() : "(none)"; }

// The table holds 211 rows in five contiguous regional blocks. The test pins the first and last
// name of each block and checks every centre against a box for its block and every reach between
// 1000 and 40000 m.
TEST(Area, tableRowsPerRegion) {
    const auto& all = Area::all();
    ASSERT_EQ(all.size(), 211u);
    // Korea, Japan, North America, Europe, elsewhere.
    EXPECT_EQ(all[0].names.front(), "서울");
    EXPECT_EQ(all[95].names.front(), "성산");
    EXPECT_EQ(all[96].names.front(), "tokyo");
    EXPECT_EQ(all[124].names.front(), "kamakura");
    EXPECT_EQ(all[125].names.front(), "new york");
    EXPECT_EQ(all[163].names.front(), "vancouver");
    EXPECT_EQ(all[164].names.front(), "london");
    EXPECT_EQ(all[198].names.front(), "vienna");
    EXPECT_EQ(all[199].names.front(), "taipei");
    EXPECT_EQ(all[210].names.front(), "melbourne");
    // Rows per region, by their place in the table: every centre lies in
    // its region.
    struct Region {
        std::size_t first, last;
        double south, north, west, east;
    };
    // Bounds are signed degrees, so the North American box has negative longitudes and the last
    // block's box spans from -40 to 40 latitude.
    const Region regions[] = {
        {0, 95, 33, 39, 124, 132},       // Korea: 96
        {96, 124, 24, 46, 127, 146},     // Japan: 29
        {125, 163, 25, 50, -125, -70},   // North America: 39
        {164, 198, 35, 60, -11, 30},     // Europe: 35
        {199, 210, -40, 40, -50, 152},   // elsewhere: 12
    };
    // The block sizes add up to the table: 96 + 29 + 39 + 35 + 12 = 211.
    EXPECT_EQ(regions[0].last - regions[0].first + 1, 96u);
    EXPECT_EQ(regions[1].last - regions[1].first + 1, 29u);
    EXPECT_EQ(regions[2].last - regions[2].first + 1, 39u);
    EXPECT_EQ(regions[3].last - regions[3].first + 1, 35u);
    EXPECT_EQ(regions[4].last - regions[4].first + 1, 12u);
    std::size_t names = 0;
    for (const auto& region : regions)
        for (auto i = region.first; i <= region.last; ++i) {
            const auto& area = all[i];
            names += area.names.size();
            EXPECT_TRUE(area.middle.latitude >= region.south && area.middle.latitude <= region.north &&
                        area.middle.longitude >= region.west && area.middle.longitude <= region.east)
                << area.names.front();
            EXPECT_GE(area.reach, 1000) << area.names.front();
            EXPECT_LE(area.reach, 40000) << area.names.front();
        }
    // 512 names across 211 rows means many rows carry aliases besides their first name.
    EXPECT_EQ(names, 512u);
    EXPECT_EQ(all[0].reach, 18000);
    EXPECT_EQ(all[1].middle, velmoran::Coordinate(37.4979, 127.0276));
}

TEST(Area, parseSkipsBadLines) {
    const auto areas = Area::parse("A,b | 1 2 | 3\nbad line\nc | 1 x 2 | 4\nd | 1 2 3 | 4\ne | 1 2 | km\n\n F , G |1 2|0.5");
    ASSERT_EQ(areas.size(), 3u);
    EXPECT_EQ(areas[0].names, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(areas[1].names.front(), "c");
    EXPECT_EQ(areas[2].names, (std::vector<std::string>{"f", "g"}));
    EXPECT_EQ(areas[2].reach, 500);
}

// Lookup ignores case and surrounding whitespace and accepts the Latin alias. The station and
// neighbourhood forms resolve to the base area, while a single character or empty text finds
// nothing.
TEST(Area, named) {
    EXPECT_EQ(mainName(Area::named("Gangnam")), "강남");
    EXPECT_EQ(mainName(Area::named("  강남 \t")), "강남");
    EXPECT_EQ(mainName(Area::named("강남역")), "강남");
    EXPECT_EQ(mainName(Area::named("성수동")), "성수");
    EXPECT_EQ(mainName(Area::named("서")), "(none)");
    EXPECT_EQ(mainName(Area::named("")), "(none)");
    // Canonically equivalent spellings meet.
    EXPECT_EQ(mainName(Area::named(velmoran::platform::nfd("Neukölln"))), "neukölln");
}

// split returns the area and the rest of the text. A linking word ("in", "near", a comma) or a
// particle is dropped with the area, but "coffee in the mission" keeps "in" because "the mission"
// is matched as its own phrase.
TEST(Area, split) {
    struct Case {
        const char* text;
        const char* area;
        const char* rest;
    };
    const Case cases[] = {
        {"coffee in Gangnam", "강남", "coffee"},
        {"sushi, near soho", "soho", "sushi"},
        {"coffee in the mission", "mission district", "coffee in"},
        {"강남역 근처 카페", "강남", "카페"},
        {"성수동 카페", "성수", "카페"},
        {"渋谷のカフェ", "shibuya", "カフェ"},
    };
    for (const auto& c : cases) {
        const auto split = Area::split(c.text);
        ASSERT_TRUE(split) << c.text;
        EXPECT_EQ(split->area.names.front(), c.area) << c.text;
        EXPECT_EQ(split->rest, c.rest) << c.text;
    }
    // A lone area name gives no split, and neither does an unlisted name such as "gangnam
    // station".
    EXPECT_FALSE(Area::split("seoul"));
    EXPECT_FALSE(Area::split("sushi near gangnam station"));
    // 4000 letters followed by pattern syntax must end with no split rather than failing on the
    // text.
    EXPECT_FALSE(Area::split(std::string(4000, 'a') + " in (a+)+$"));
}

// A country code maps to its home area. The US has none, and a missing country gives none.
TEST(Area, home) {
    EXPECT_EQ(mainName(Area::home("KR")), "서울");
    EXPECT_EQ(mainName(Area::home("BR")), "são paulo");
    EXPECT_EQ(mainName(Area::home("US")), "(none)");
    EXPECT_EQ(mainName(Area::home(std::nullopt)), "(none)");
}

}  // namespace
