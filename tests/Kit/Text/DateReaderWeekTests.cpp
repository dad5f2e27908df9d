/*
 * Tests When's week helpers. weekdayIndex maps weekday words to a Monday-based index. monday()
 * returns the local midnight that starts a date's Monday-first week, whatever the locale's first
 * weekday and across a clock change.
 */
#include "VelmoranKit/Text/When.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace velmoran {
namespace {

using platform::Calendar;
using platform::Date;

TEST(DateReaderWeeks, WeekdayIndex) {
    const std::vector<std::pair<std::string, std::optional<int>>> cases = {
        {"월", 0},         {"화", 1},          {"일", 6},         {"thursday", 3}, {"thu", 3},
        {"sunday", 6},     {"mo", 0},          {"화요일", std::nullopt}, {"m", std::nullopt},
        {"Monday", std::nullopt}, {"", std::nullopt}, {"mo\u0301n", std::nullopt}, {"xmas", std::nullopt},
    };
    // Only exact lowercase forms match: Korean syllables and English full, three-letter and
    // two-letter names. "화요일", "Monday", "m", a combining accent and "xmas" give none.
    for (const auto& [word, index] : cases) EXPECT_EQ(When::weekdayIndex(word), index) << word;
}

// Seoul keeps no summer time: its days are 86,400 seconds from 2026-03-01
// 00:00, a Sunday.
Date seoulAt(int daysFromMarchFirst, int hour) {
    // With fixed 86,400-second days, the expected instants are simple sums and need no calendar.
    return Date::fromUnix(1772290800.0 + daysFromMarchFirst * 86400.0 + hour * 3600.0);
}

TEST(DateReaderWeeks, MondayOfTheWeekWhateverTheFirstWeekday) {
    const Calendar sundayFirst{"gregorian", "Asia/Seoul", "en_US"};
    const Calendar mondayFirst{"gregorian", "Asia/Seoul", "de_DE"};
    for (const Calendar& calendar : {sundayFirst, mondayFirst}) {
        // Both locales give the same Monday, so a Sunday belongs to the week that began six days
        // earlier.
        EXPECT_EQ(When::monday(seoulAt(0, 10), calendar), seoulAt(-6, 0)) << calendar.locale;  // Sunday
        EXPECT_EQ(When::monday(seoulAt(1, 0), calendar), seoulAt(1, 0)) << calendar.locale;    // Monday
        EXPECT_EQ(When::monday(seoulAt(6, 15), calendar), seoulAt(1, 0)) << calendar.locale;   // Saturday afternoon
    }
}

TEST(DateReaderWeeks, MondayAcrossAClockChange) {
    // Summer time starts in New York on Sunday 2026-03-08; that Sunday's
    // Monday is 2026-03-02 00:00 EST (05:00 UTC).
    const Calendar newYork{"gregorian", "America/New_York", "en_US"};
    // The expected instant is Monday's local midnight in standard time, which is before that
    // Sunday's change.
    EXPECT_EQ(When::monday(Date::fromUnix(1772985600.0), newYork), Date::fromUnix(1772427600.0));
}

}  // namespace
}  // namespace velmoran
