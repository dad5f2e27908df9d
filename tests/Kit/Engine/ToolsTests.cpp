/*
 * Tests ToolBox and the types around it. A default box is empty, and so is one built from nulls,
 * though that one has default-constructed map links. Setting links reaches only copies made
 * afterwards. The events slot takes the calendar only when that calendar can read events. The
 * question types compare by their words, and a test place source reports its line as the place
 * here and can be made to throw.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "VelmoranKit/Engine/Sources.hpp"
#include "VelmoranKit/Engine/Tools.hpp"
#include "tests/support/ToolDoubles.hpp"

using velmoran::AccessNeeded;
using velmoran::MapLinks;
using velmoran::PlaceNeeded;
using velmoran::ToolBox;

TEST(ToolBox, TheHelpersBoxIsEmptyAndLinksToAppleMaps) {
    const ToolBox tools;
    EXPECT_TRUE(tools.isEmpty());
    EXPECT_EQ(tools.links(), MapLinks::apple);
    // Nine positional arguments, all absent. The calendar comes first and the events source fifth,
    // as the case loop below relies on.
    const ToolBox made(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, {}, {});
    EXPECT_TRUE(made.isEmpty());
    EXPECT_EQ(made.links(), MapLinks{});
    // skipping on an empty box stays empty whatever names are skipped.
    EXPECT_TRUE(tools.skipping({"google-calendar", "gmail"}).isEmpty());
}

TEST(ToolBox, ANewMapServiceReachesLaterCopiesOnly) {
    ToolBox tools;
    // This copy is made before setLinks, so it must keep the old links. That shows each copy holds
    // its own value.
    const ToolBox before = tools;
    const auto naver = MapLinks::naver;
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

TEST(ToolBox, TheEventsSlotTakesACalendarThatReadsEvents) {
    using velmoran::testing::BusyCalendar;
    using velmoran::testing::MemoryCalendar;
    const auto reading = std::make_shared<MemoryCalendar>();
    const auto busyOnly = std::make_shared<BusyCalendar>();
    const auto events = std::make_shared<MemoryCalendar>();

    struct Case {
        const char* name;
        std::shared_ptr<velmoran::CalendarSource> calendar;
        std::shared_ptr<velmoran::EventsSource> events;
        std::shared_ptr<velmoran::EventsSource> slot;
    };
    // A calendar that gives only busy times leaves the slot empty. An explicit events source wins
    // over a calendar that reads events.
    const Case cases[] = {
        {"calendar reads events", reading, nullptr, reading},
        {"calendar reads busy times only", busyOnly, nullptr, nullptr},
        {"an events source is kept", reading, events, events},
        {"nothing given", nullptr, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        const ToolBox tools(c.calendar, nullptr, nullptr, nullptr, c.events, nullptr, nullptr, {}, {});
        // Compared as shared pointers, so the slot must hold the very object passed in.
        EXPECT_EQ(tools.events, c.slot) << c.name;
    }
}

TEST(ToolBox, APlaceSourceGivesItsLineAsAPlaceHere) {
    velmoran::testing::MemoryPlace source("Seongsu-dong, Seoul");
    const auto place = source.here({});
    EXPECT_EQ(place.name, "Seongsu-dong, Seoul");
    EXPECT_EQ(place.address, "");
    EXPECT_EQ(place.origin, velmoran::Place::Origin::here);
    EXPECT_FALSE(place.isOnMap());
    EXPECT_EQ(source.lastKnown(), std::nullopt);

    // After fail, here throws the stored exception, and the test expects its AccessNeeded type to
    // come through.
    source.fail(std::make_exception_ptr(AccessNeeded("location")));
    EXPECT_THROW(source.here({}), AccessNeeded);
}
