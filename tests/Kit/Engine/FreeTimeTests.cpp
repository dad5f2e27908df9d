// Free gaps, working-hour slots and meeting offers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/Foundation/Calendar.hpp"
#include "Platform/Foundation/CalendarMath.hpp"
#include "VelmoranKit/Engine/FreeTime.hpp"

namespace {

using velmoran::DateInterval;
using velmoran::When;
using velmoran::platform::Calendar;
using velmoran::platform::CalendarMath;
using velmoran::platform::Date;
namespace FreeTime = velmoran::FreeTime;

// A UTC calendar makes the fixed 86400-second days of at() line up with calendar days and
// wall-clock hours.
const Calendar utc{"gregorian", "UTC", "en_US_POSIX"};
// Wednesday 2025-03-12 00:00 UTC.
const Date wednesday = Date::fromUnix(1741737600);

// An offset from Wednesday midnight in plain seconds: at(1, 14) is Thursday 14:00 UTC, and a
// negative day goes back, as at(-1, 0) is Tuesday midnight.
Date at(int day, int hour, int minute = 0) { return wednesday.adding(day * 86400.0 + hour * 3600.0 + minute * 60.0); }
DateInterval span(int day, int fromHour, int fromMinute, int toHour, int toMinute) {
    return DateInterval(at(day, fromHour, fromMinute), at(day, toHour, toMinute));
}

// Busy 10:00–11:00 and 10:30–12:00 merge into 10:00–12:00, leaving 9–10 and 12–18. In the second
// call only the 29 minutes from 9:00 to 9:29 are free, which is under the 1800 s minimum, so no
// gap is returned.
TEST(FreeTime, freeGapsBetweenOverlappingBusy) {
    const auto gaps = FreeTime::free(span(0, 9, 0, 18, 0), {span(0, 10, 0, 11, 0), span(0, 10, 30, 12, 0)}, 1800);
    EXPECT_EQ(gaps, (std::vector<DateInterval>{span(0, 9, 0, 10, 0), span(0, 12, 0, 18, 0)}));
    const auto tight = FreeTime::free(span(0, 9, 0, 10, 0), {span(0, 9, 29, 10, 0)}, 1800);
    EXPECT_TRUE(tight.empty());
}

TEST(FreeTime, slotsKeepToWorkingHoursAndSortBusy) {
    // Unsorted busy intervals and one that ends before it starts.
    const std::vector<DateInterval> busy{span(1, 12, 0, 13, 0), span(0, 17, 0, 17, 30),
                                         DateInterval(at(1, 15), at(1, 14))};
    // Working hours are 9 to 18. From Wednesday 16:00 the slots stop at the 17:00 busy span and
    // resume at 17:30. The Thursday 12–13 span splits Thursday, and the list runs to Thursday
    // 18:00 even though the end passed is Thursday 10:00. The reversed 15–14 interval takes no
    // time away.
    const auto late = FreeTime::slots(busy, at(0, 16), at(1, 10), utc, 9, 18, 1800);
    EXPECT_EQ(late, (std::vector<DateInterval>{span(0, 16, 0, 17, 0), span(0, 17, 30, 18, 0), span(1, 9, 0, 12, 0),
                                               span(1, 13, 0, 18, 0)}));
    // Between 19:00 and the next day's 01:00 no working hours fall, yet Thursday's whole 9–18
    // window is offered.
    const auto evening = FreeTime::slots({}, at(0, 19), at(1, 1), utc, 9, 18, 1800);
    EXPECT_EQ(evening, (std::vector<DateInterval>{span(1, 9, 0, 18, 0)}));
}

TEST(FreeTime, workingDaysSkipTheWeekend) {
    // Five working days from Saturday at(3) are Monday at(5) through Friday at(9), with the
    // weekend skipped; asking for none gives an empty list.
    const auto days = FreeTime::nextWorkingDays(at(3, 0), 5, utc);  // Saturday
    EXPECT_EQ(days, (std::vector<Date>{at(5, 0), at(6, 0), at(7, 0), at(8, 0), at(9, 0)}));
    EXPECT_TRUE(FreeTime::nextWorkingDays(at(3, 0), 0, utc).empty());

    When week;
    week.days = {at(-4, 0), at(-3, 0), at(-2, 0), at(-1, 0), at(0, 0), at(1, 0), at(2, 0), at(3, 0), at(4, 0)};
    week.wholeWeek = true;
    // For a whole week seen at Wednesday 9:00, the Saturday, Sunday, Monday and Tuesday before it
    // are dropped as past, and Saturday at(3) and Sunday at(4) as weekend, leaving Wednesday to
    // Friday.
    EXPECT_EQ(FreeTime::days(week, at(0, 9), utc), (std::vector<Date>{at(0, 0), at(1, 0), at(2, 0)}));
}

// taken is the asked time that could not be offered, because it was busy or already past; moved
// says the offer left the asked day or time.
struct OfferCase {
    std::string name;
    When when;
    std::vector<DateInterval> busy;
    Date now;
    std::vector<Date> starts;
    std::optional<Date> taken;
    bool moved;
};

// minutes counts from midnight, so tomorrowAt(900) asks for Thursday 15:00.
When tomorrowAt(int minutes) {
    When when;
    when.days = {at(1, 0)};
    when.clock = minutes;
    return when;
}

When todayAt(int minutes) {
    When when;
    when.days = {at(0, 0)};
    when.clock = minutes;
    return when;
}

// The range is also in minutes: tomorrowBetween(840, 885) is 14:00 to 14:45, which sets the
// meeting's length.
When tomorrowBetween(int lower, int upper) {
    When when;
    when.days = {at(1, 0)};
    when.between = When::Range{lower, upper};
    return when;
}

When onDays(std::vector<Date> days) {
    When when;
    when.days = std::move(days);
    return when;
}

class FreeTimeOffer : public ::testing::TestWithParam<OfferCase> {};

TEST_P(FreeTimeOffer, offersStartTimes) {
    const auto& c = GetParam();
    // At most two starts are offered per case.
    const auto offer = FreeTime::offer(c.when, c.busy, c.now, utc, 2);
    EXPECT_EQ(offer.starts, c.starts);
    EXPECT_EQ(offer.taken, c.taken);
    EXPECT_EQ(offer.moved, c.moved);
}

// A busy 15:00 gives 14:00 and 16:00 around it. A 20:00 ask outside working hours widens the day
// to 19:00 and 21:00. A past 08:00 ask offers nothing. A 20-minute range still needs half an hour
// and offers nothing. With no time, starts come at 10:00 and 14:00. A full Thursday moves to
// Friday and Monday. At 9:50 the first start is 11:00.
INSTANTIATE_TEST_SUITE_P(
    Cases, FreeTimeOffer,
    ::testing::Values(
        OfferCase{"askedTimeIsFree", tomorrowAt(900), {}, at(0, 9), {at(1, 15)}, std::nullopt, false},
        OfferCase{"askedTimeIsTaken", tomorrowAt(900), {span(1, 15, 0, 16, 0)}, at(0, 9), {at(1, 14), at(1, 16)},
                  at(1, 15), false},
        OfferCase{"askedTimeOutsideTheDayWidensIt", tomorrowAt(1200), {span(1, 20, 0, 21, 0)}, at(0, 9),
                  {at(1, 19), at(1, 21)}, at(1, 20), false},
        OfferCase{"askedTimeIsPast", todayAt(480), {}, at(0, 9), {}, at(0, 8), false},
        OfferCase{"lengthFromARange", tomorrowBetween(840, 885), {}, at(0, 9), {at(1, 14)}, std::nullopt, false},
        OfferCase{"shortRangeStillHalfAnHour", tomorrowBetween(840, 860), {}, at(0, 9), {}, std::nullopt, true},
        OfferCase{"noTimeAsksAnHourAndSpacesTheStarts", onDays({at(1, 0)}), {}, at(0, 9), {at(1, 10), at(1, 14)},
                  std::nullopt, false},
        OfferCase{"fullDayMovesToTheNextWorkingDays", onDays({at(1, 0)}), {span(1, 0, 0, 23, 59)}, at(0, 9),
                  {at(2, 10), at(5, 10)}, std::nullopt, true},
        OfferCase{"pastDaysMoveFromToday", onDays({at(-1, 0)}), {}, at(0, 9), {at(0, 10), at(1, 10)}, std::nullopt,
                  true},
        OfferCase{"nowAfterWorkingHours", onDays({at(0, 0)}), {}, at(0, 19), {at(1, 10), at(2, 10)}, std::nullopt,
                  true},
        OfferCase{"neverSoonerThanHalfAnHour", onDays({at(0, 0)}), {}, at(0, 9, 50), {at(0, 11), at(0, 14)},
                  std::nullopt, false}),
    [](const ::testing::TestParamInfo<OfferCase>& info) { return info.param.name; });

// With no clock time, a lunch ask offers a single start at noon.
TEST(FreeTime, lunchPrefersNoon) {
    When lunch = onDays({at(1, 0)});
    lunch.part = When::Part::lunch;
    const auto offer = FreeTime::offer(lunch, {}, at(0, 9), utc, 1);
    EXPECT_EQ(offer.starts, (std::vector<Date>{at(1, 12)}));
}

TEST(FreeTime, daylightSavingDayKeepsWallClockTimes) {
    const Calendar newYork{"gregorian", "America/New_York", "en_US_POSIX"};
    const CalendarMath math(newYork);
    // On this New York Sunday the wall clock jumps from 2:00 to 3:00.
    const Date sunday = *math.date(2025, 3, 9);  // clocks go from 2:00 to 3:00
    When when = onDays({sunday});
    // Asked twelve hours before that Sunday begins, the offer keeps the usual 10:00 and 14:00
    // wall-clock hours on the whole hour, despite the skipped hour.
    const auto offer = FreeTime::offer(when, {}, sunday.adding(-12 * 3600.0), newYork, 2);
    ASSERT_EQ(offer.starts.size(), 2u);
    EXPECT_EQ(math.components(offer.starts[0]).hour, 10);
    EXPECT_EQ(math.components(offer.starts[1]).hour, 14);
    for (const Date start : offer.starts) EXPECT_EQ(math.components(start).minute, 0);

    // Working hours 1 to 4 on that Sunday span only two real hours, because 2:00 to 3:00 never
    // happens.
    const auto gaps = FreeTime::slots({}, sunday, sunday.adding(3600), newYork, 1, 4, 1800);
    ASSERT_EQ(gaps.size(), 1u);
    EXPECT_EQ(gaps[0].duration(), 2 * 3600.0);  // 1:00 to 4:00 lacks the skipped hour
}

}  // namespace
