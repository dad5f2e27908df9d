/*
 * Tests MemoryRoom's grading of the memory left under a limit, and the EarlierInstall check that
 * forgets state on a fresh install. MemoryRoom's footprint reader and limit are global overrides,
 * so PretendFootprint fixes the footprint at 100 MiB and restores both when it goes out of scope.
 * Each EarlierInstall case runs in a fresh home with its own defaults.
 */
#include <gtest/gtest.h>

#include "Platform/Foundation/Defaults.hpp"
#include "VelmoranKit/Records/EarlierInstall.hpp"
#include "VelmoranKit/Records/MemoryRoom.hpp"
#include "tests/support/TempHome.hpp"

namespace velmoran {
namespace {

constexpr std::int64_t MiB = 1048576;

struct PretendFootprint {
    PretendFootprint() {
        MemoryRoom::setFootprintReader([] { return std::optional<double>(100); });
    }
    // Clears both overrides so later tests see the real footprint and no limit.
    ~PretendFootprint() {
        MemoryRoom::setFootprintReader({});
        MemoryRoom::setPretendLimit(std::nullopt);
    }
};

TEST(MemoryRooms, levelsAndFitsAtTheirEdges) {
    PretendFootprint pretend;
    EXPECT_EQ(MemoryRoom::footprint(), 100 * MiB);
    // With no limit set there is no room figure, the level is fine, and any size fits.
    EXPECT_FALSE(MemoryRoom::left());
    EXPECT_EQ(MemoryRoom::level(), MemoryRoom::Level::fine);
    EXPECT_TRUE(MemoryRoom::fits(std::int64_t{1} << 50));

    struct Case {
        std::int64_t room;
        MemoryRoom::Level level;
    };
    // Room of 45 MiB or more is fine, 22 MiB up to just under 45 MiB is tight, and anything below
    // 22 MiB is critical. left never goes below zero, so a negative room reads as 0, and level of
    // 0 is critical.
    const Case cases[] = {
        {45 * MiB, MemoryRoom::Level::fine},        {45 * MiB - 1, MemoryRoom::Level::tight},
        {22 * MiB, MemoryRoom::Level::tight},       {22 * MiB - 1, MemoryRoom::Level::critical},
        {-5 * MiB, MemoryRoom::Level::critical},
    };
    for (const auto& c : cases) {
        MemoryRoom::setPretendLimit(100 * MiB + c.room);
        EXPECT_EQ(MemoryRoom::level(), c.level) << c.room;
        EXPECT_EQ(MemoryRoom::left(), std::max<std::int64_t>(c.room, 0));
        EXPECT_EQ(MemoryRoom::level(MemoryRoom::left()), c.room < 0 ? MemoryRoom::Level::critical : c.level);
    }
    MemoryRoom::setPretendLimit(145 * MiB);
    // fits(n) holds only when room minus n is above 45 MiB. With room of 45 MiB plus 2 bytes, n =
    // 1 leaves 45 MiB + 1 and fits, while n = 2 leaves exactly 45 MiB and does not.
    EXPECT_FALSE(MemoryRoom::fits(0)) << "the margin must be exceeded";
    MemoryRoom::setPretendLimit(145 * MiB + 2);
    EXPECT_TRUE(MemoryRoom::fits(1));
    EXPECT_FALSE(MemoryRoom::fits(2));
    // The extreme limit and size check that the sums never wrap around into a fitting result.
    MemoryRoom::setPretendLimit(std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(MemoryRoom::level(), MemoryRoom::Level::critical);
    EXPECT_FALSE(MemoryRoom::fits(std::numeric_limits<std::int64_t>::max()));

    MemoryRoom::setFootprintReader({});
    // Clearing the reader falls back to measuring this process.
    EXPECT_GT(MemoryRoom::footprint(), MiB) << "this process's own footprint";
}

TEST(EarlierInstalls, forgetsOnlyOnAFreshInstallWithoutTraces) {
    struct Case {
        const char* name;
        const char* standardKey;  // present before the check, or null
        bool groupAvailable;
        bool groupHasLanguages;
        bool forgets;
    };
    const Case cases[] = {
        {"fresh install, empty group", nullptr, true, false, true},
        {"the group's settings survived", nullptr, true, true, false},
        {"onboarded", "onboarded", true, false, false},
        {"only an onboarding step", "onboardingStep", true, false, false},
        {"no group", nullptr, false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempHome home;
        auto standard = platform::Defaults::standard();
        auto group = platform::Defaults::suite("group.app.velmoran");
        if (c.standardKey) standard->set(c.standardKey, "any");
        if (c.groupHasLanguages) group->set("languages", 3);
        int forgotten = 0;
        // check runs forget with a readable predicate fixed to the given answer, and counts calls
        // to the forget callback.
        const auto check = [&](bool readable) {
            EarlierInstall::forget(*standard, c.groupAvailable ? group : nullptr, [readable] { return readable; },
                                   [&forgotten] { ++forgotten; });
        };
        // An unreadable moment neither forgets nor stamps installed.
        check(false);
        EXPECT_EQ(forgotten, 0);
        EXPECT_FALSE(standard->object("installed")) << "an unreadable moment only postpones";
        // Two readable checks forget at most once, because the first one sets installed. A forget
        // happens only when standard holds no onboarding key and any available group has no
        // languages.
        check(true);
        check(true);
        EXPECT_EQ(forgotten, c.forgets ? 1 : 0);
        EXPECT_TRUE(standard->boolean("installed"));
    }
}

}  // namespace
}  // namespace velmoran
