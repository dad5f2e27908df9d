// The texts of proposal values in en_US with fixed zones. The words and
// punctuation are ICU's locale data: the tests hold the parts and their order.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "VelmoranKit/Keyboard/FieldNames.hpp"
#include "VelmoranKit/Keyboard/SpanEdits.hpp"
#include "VelmoranKit/Skills/Words.hpp"

namespace velmoran {
namespace {

using platform::Date;

// Builds the instant of a wall-clock reading in zone; with hour and minute both 0 it is the start
// of that day, with no time set.
Date wall(const std::string& zone, int y, int mo, int d, int h = 0, int mi = 0) {
    const auto cal = SpanEdits::calendar(zone);
    const Date day = *cal.date(y, mo, d);
    return h == 0 && mi == 0 ? day : *cal.settingTime(h, mi, day);
}

// Whether the parts stand in the text in this order.
bool inOrder(const std::string& text, const std::vector<std::string>& parts) {
    // Each part is searched for only after the end of the previous match, so parts must not
    // overlap; they need not touch, which leaves the locale's punctuation between them free.
    std::size_t at = 0;
    for (const std::string& part : parts) {
        const auto found = text.find(part, at);
        if (found == std::string::npos) return false;
        at = found + part.size();
    }
    return true;
}

// Pins the locale to en_US for each test and puts back whatever was set before, so other tests
// keep their locale.
class FieldNamesTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved = Words::locale();
        Words::setLocale("en_US");
    }
    void TearDown() override { Words::setLocale(saved); }
    std::string saved;
    const std::string ny = "America/New_York";
};

TEST_F(FieldNamesTest, DaysTimesZonesAndLengths) {
    const Date thursday = wall(ny, 2026, 3, 12, 10, 0);
    EXPECT_TRUE(inOrder(FieldNames::day(thursday, ny), {"Thu", "Mar", "12"})) << FieldNames::day(thursday, ny);
    EXPECT_TRUE(inOrder(FieldNames::time(thursday, ny), {"10", "00", "AM"})) << FieldNames::time(thursday, ny);
    // The zone's own day and clock, not the machine's.
    const Date late = wall("Asia/Tokyo", 2026, 3, 13, 8, 30);  // 19:30 on the 12th in New York
    EXPECT_TRUE(inOrder(FieldNames::day(late, ny), {"Thu", "Mar", "12"}));
    EXPECT_TRUE(inOrder(FieldNames::time(late, ny), {"7", "30", "PM"}));
    EXPECT_TRUE(inOrder(FieldNames::day(late, "Asia/Tokyo"), {"Fri", "Mar", "13"}));

    // The short name follows the instant given: daylight time for one date, standard time in
    // winter; a zone with no short name here shows a GMT offset instead.
    EXPECT_EQ(FieldNames::zone(ny, thursday), "EDT");
    EXPECT_EQ(FieldNames::zone(ny, wall(ny, 2026, 1, 12)), "EST");
    EXPECT_EQ(FieldNames::zone("Asia/Kathmandu", thursday), "GMT+5:45");

    struct Length {
        double seconds;
        std::vector<std::string> parts;
        std::vector<std::string> absent;
    };
    // 959 seconds is 15 minutes 59 seconds and must read 15 m, never 16, so minutes are cut, not
    // rounded; a whole hour shows no zero minutes, and 26 hours stays in hours with no day unit.
    for (const Length& l : {Length{5400, {"1", "h", "30", "m"}, {}}, Length{3600, {"1", "h"}, {"0"}},
                            Length{900, {"15", "m"}, {"h"}}, Length{959, {"15", "m"}, {"16", "h"}},
                            Length{26 * 3600, {"26", "h"}, {"d"}}}) {
        const std::string text = FieldNames::length(l.seconds);
        EXPECT_TRUE(inOrder(text, l.parts)) << l.seconds << " " << text;
        for (const std::string& a : l.absent) EXPECT_EQ(text.find(a), std::string::npos) << l.seconds << " " << text;
    }
    // Even zero seconds gives some text.
    EXPECT_FALSE(FieldNames::length(0).empty());
}

TEST_F(FieldNamesTest, SpansAndDues) {
    const auto day = [&](int d) { return FieldNames::day(wall(ny, 2026, 3, d), ny); };
    const auto time = [&](int d, int h, int mi) { return FieldNames::time(wall(ny, 2026, 3, d, h, mi), ny); };
    using Span = Proposal::Span;

    // A Span holds start, end, whether it is all day, and its zone.
    const Span morning{wall(ny, 2026, 3, 12, 10, 0), wall(ny, 2026, 3, 12, 11, 30), false, ny};
    EXPECT_EQ(FieldNames::day(morning), day(12));
    EXPECT_TRUE(inOrder(FieldNames::hours(morning), {"10", "00", "11", "30"})) << FieldNames::hours(morning);
    // A span within one day keeps the day out of its hours.
    EXPECT_EQ(FieldNames::hours(morning).find(day(12)), std::string::npos);

    const Span overnight{wall(ny, 2026, 3, 12, 22, 0), wall(ny, 2026, 3, 13, 1, 0), false, ny};
    EXPECT_EQ(FieldNames::day(overnight), day(12));
    // Across midnight the end also names its own day, after an en dash.
    EXPECT_EQ(FieldNames::hours(overnight), time(12, 22, 0) + " \u2013 " + day(13) + " " + time(13, 1, 0));

    const Span instant{morning.start, morning.start, false, ny};
    // A span of no length shows only its start time.
    EXPECT_EQ(FieldNames::hours(instant), time(12, 10, 0));
    const Span inverted{morning.end, morning.start, false, ny};
    // A span ending before it starts still shows only its start, here 11:30.
    EXPECT_EQ(FieldNames::hours(inverted), time(12, 11, 30));

    // All-day ends are exclusive: ending at the next midnight is a single day, and running to the
    // 15th reads through the 14th.
    const Span oneDay{wall(ny, 2026, 3, 12), wall(ny, 2026, 3, 13), true, ny};
    EXPECT_EQ(FieldNames::day(oneDay), day(12));
    const Span threeDays{wall(ny, 2026, 3, 12), wall(ny, 2026, 3, 15), true, ny};
    EXPECT_EQ(FieldNames::day(threeDays), day(12) + " \u2013 " + day(14));

    // A Due holds the instant, whether its time counts, and the zone; without the time only the
    // day is shown.
    const Proposal::Due plain{wall(ny, 2026, 3, 12), false, ny};
    EXPECT_EQ(FieldNames::due(plain), day(12));
    const Proposal::Due timed{wall(ny, 2026, 3, 12, 15, 30), true, ny};
    EXPECT_EQ(FieldNames::due(timed), day(12) + " " + time(12, 15, 30));

    // An unknown zone reads as the device's: still a day and a time.
    const Span lost{morning.start, morning.end, false, "Nowhere/Null"};
    EXPECT_FALSE(FieldNames::day(lost).empty());
    EXPECT_FALSE(FieldNames::hours(lost).empty());
}

TEST_F(FieldNamesTest, Names) {
    struct Case {
        std::string id;
        std::optional<std::string> label;
        std::string name;
    };
    // Each known id has a fixed name, due shares When with when, an unknown id such as priority
    // comes back as it is, and a label replaces the name.
    for (const Case& c : {Case{"title", std::nullopt, "Title"}, Case{"when", std::nullopt, "When"},
                          Case{"due", std::nullopt, "When"}, Case{"place", std::nullopt, "Place"},
                          Case{"container", std::nullopt, "Where it goes"}, Case{"notes", std::nullopt, "Notes"},
                          Case{"link", std::nullopt, "Link"}, Case{"priority", std::nullopt, "priority"},
                          Case{"title", std::string("Subject"), "Subject"}}) {
        Proposal::Field field = Proposal::Field::of(c.id, Proposal::Text{}, false, false, c.label);
        EXPECT_EQ(FieldNames::name(field), c.name) << c.id;
    }
}

}  // namespace
}  // namespace velmoran
