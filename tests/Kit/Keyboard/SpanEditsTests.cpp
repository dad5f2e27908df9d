// The span and due arithmetic, read and written as wall-clock times of the
// value's own zone.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <unicode/timezone.h>

#include "VelmoranKit/Keyboard/SpanEdits.hpp"

namespace velmoran {
namespace {

using platform::Date;
using Span = Proposal::Span;
using Due = Proposal::Due;

// "2026-03-12 10:07" in the zone.
Date wall(const std::string& zone, const std::string& text) {
    // Fields missing from the text stay 0. At midnight the day's start is returned as it is, and
    // otherwise the hour and minute are set on that day in the zone's calendar.
    int y = 0, mo = 0, d = 0, h = 0, mi = 0;
    std::sscanf(text.c_str(), "%d-%d-%d %d:%d", &y, &mo, &d, &h, &mi);
    const auto cal = SpanEdits::calendar(zone);
    const Date day = *cal.date(y, mo, d);
    return h == 0 && mi == 0 ? day : *cal.settingTime(h, mi, day);
}
std::string wall(const std::string& zone, Date date) {
    // Formats a date back as the same "Y-M-D H:M" wall time in the given zone, for comparison with
    // the tables.
    const auto c = SpanEdits::calendar(zone).components(date);
    char out[32];
    std::snprintf(out, sizeof out, "%04d-%02d-%02d %02d:%02d", c.year, c.month, c.day, c.hour, c.minute);
    return out;
}

// The device's zone for one scope.
class InZone {
public:
    // Saves a copy of the device zone and installs the named one. The destructor hands the copy
    // back through adoptDefault, which takes ownership. Copying is deleted so the saved zone is
    // restored only once.
    explicit InZone(const char* id) : saved_(icu::TimeZone::createDefault()) {
        icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone(id));
    }
    ~InZone() { icu::TimeZone::adoptDefault(saved_); }
    InZone(const InZone&) = delete;
    InZone& operator=(const InZone&) = delete;

private:
    icu::TimeZone* saved_;
};

TEST(SpanEdits, SpansByCase) {
    using Edit = std::function<Span(const Span&)>;
    struct Case {
        const char* name;
        std::string zone;
        std::string start, end;
        bool allDay;
        Edit edit;
        std::string wantStart, wantEnd;
        bool wantAllDay;
    };
    // Minutes moves snap to the zone's quarter-hour grid: 10:07 plus 15 gives 10:15 and minus 15
    // gives 10:00, while 10:00 moves a full quarter. Kathmandu's +5:45 offset still snaps on its
    // local wall clock.
    const auto quarter = [](int m) { return [m](const Span& s) { return SpanEdits::move(s, SpanEdits::Minutes{m}); }; };
    const auto days = [](int n) { return [n](const Span& s) { return SpanEdits::move(s, SpanEdits::Days{n}); }; };
    // lengthen changes the end only, and the results keep at least 15 minutes: 20 minus 15 gives
    // 15, and a 15-minute span stays. An inverted span is rebuilt from its start, so 10:00 to
    // 09:00 plus 15 ends at 10:15.
    const auto longer = [](int m) { return [m](const Span& s) { return SpanEdits::lengthen(s, m); }; };
    const std::string ny = "America/New_York", kathmandu = "Asia/Kathmandu", berlin = "Europe/Berlin";
    const std::vector<Case> cases{
        {"10:07 more snaps up", berlin, "2026-03-12 10:07", "2026-03-12 11:07", false, quarter(15),
         "2026-03-12 10:15", "2026-03-12 11:15", false},
        {"10:07 less snaps down", berlin, "2026-03-12 10:07", "2026-03-12 11:07", false, quarter(-15),
         "2026-03-12 10:00", "2026-03-12 11:00", false},
        {"10:00 more", berlin, "2026-03-12 10:00", "2026-03-12 10:30", false, quarter(15), "2026-03-12 10:15",
         "2026-03-12 10:45", false},
        {"10:00 less", berlin, "2026-03-12 10:00", "2026-03-12 10:30", false, quarter(-15), "2026-03-12 09:45",
         "2026-03-12 10:15", false},
        {"the minute of a +5:45 zone", kathmandu, "2026-03-12 10:07", "2026-03-12 10:37", false, quarter(15),
         "2026-03-12 10:15", "2026-03-12 10:45", false},
        {"23:50 more lands on the next day", berlin, "2026-03-12 23:50", "2026-03-13 00:20", false, quarter(15),
         "2026-03-13 00:00", "2026-03-13 00:30", false},
        {"20 minutes less", berlin, "2026-03-12 10:00", "2026-03-12 10:20", false, longer(-15), "2026-03-12 10:00",
         "2026-03-12 10:15", false},
        {"15 minutes less stays", berlin, "2026-03-12 10:00", "2026-03-12 10:15", false, longer(-15),
         "2026-03-12 10:00", "2026-03-12 10:15", false},
        {"an inverted span more", berlin, "2026-03-12 10:00", "2026-03-12 09:00", false, longer(15),
         "2026-03-12 10:00", "2026-03-12 10:15", false},
        {"all day on", berlin, "2026-03-12 10:00", "2026-03-12 11:30", false,
         [](const Span& s) { return SpanEdits::allDay(true, s); }, "2026-03-12 00:00", "2026-03-13 00:00", true},
        {"all day off", berlin, "2026-03-12 00:00", "2026-03-13 00:00", true,
         [](const Span& s) { return SpanEdits::allDay(false, s); }, "2026-03-12 09:00", "2026-03-12 10:00", false},
        {"a day more on two whole days", berlin, "2026-03-12 00:00", "2026-03-14 00:00", true, days(1),
         "2026-03-13 00:00", "2026-03-15 00:00", true},
        {"a day more on an empty whole day", berlin, "2026-03-12 00:00", "2026-03-12 00:00", true, days(1),
         "2026-03-13 00:00", "2026-03-14 00:00", true},
        {"a whole day into the spring change", ny, "2026-03-07 00:00", "2026-03-08 00:00", true, days(1),
         "2026-03-08 00:00", "2026-03-09 00:00", true},
        {"a timed day into the spring change", ny, "2026-03-07 10:00", "2026-03-07 11:30", false, days(1),
         "2026-03-08 10:00", "2026-03-08 11:30", false},
        {"a timed day into the autumn change", ny, "2026-10-31 22:30", "2026-11-01 00:00", false, days(1),
         "2026-11-01 22:30", "2026-11-02 00:00", false},
        {"a day less", ny, "2026-11-02 08:00", "2026-11-02 09:00", false, days(-1), "2026-11-01 08:00",
         "2026-11-01 09:00", false},
        {"ending before a timed start", berlin, "2026-03-12 10:00", "2026-03-12 11:00", false,
         [&](const Span& s) { return SpanEdits::ending(wall(berlin, "2026-03-12 08:00"), s); }, "2026-03-12 10:00",
         "2026-03-12 10:01", false},
        {"ending on an earlier day, all day", berlin, "2026-03-12 00:00", "2026-03-14 00:00", true,
         [&](const Span& s) { return SpanEdits::ending(wall(berlin, "2026-03-10 15:00"), s); }, "2026-03-12 00:00",
         "2026-03-13 00:00", true},
        {"ending later, all day", berlin, "2026-03-12 00:00", "2026-03-13 00:00", true,
         [&](const Span& s) { return SpanEdits::ending(wall(berlin, "2026-03-15 15:00"), s); }, "2026-03-12 00:00",
         "2026-03-16 00:00", true},
        {"starting a timed span", berlin, "2026-03-12 10:00", "2026-03-12 11:30", false,
         [&](const Span& s) { return SpanEdits::starting(wall(berlin, "2026-03-20 14:10"), s); }, "2026-03-20 14:10",
         "2026-03-20 15:40", false},
        {"starting a whole-day span", berlin, "2026-03-12 00:00", "2026-03-14 00:00", true,
         [&](const Span& s) { return SpanEdits::starting(wall(berlin, "2026-03-20 14:10"), s); }, "2026-03-20 00:00",
         "2026-03-22 00:00", true},
    };
    // Each span is built from wall times in its own zone, and the zone must come back unchanged.
    for (const Case& c : cases) {
        const Span in{wall(c.zone, c.start), wall(c.zone, c.end), c.allDay, c.zone};
        const Span out = c.edit(in);
        EXPECT_EQ(wall(c.zone, out.start), c.wantStart) << c.name;
        EXPECT_EQ(wall(c.zone, out.end), c.wantEnd) << c.name;
        EXPECT_EQ(out.allDay, c.wantAllDay) << c.name;
        EXPECT_EQ(out.zone, c.zone) << c.name;
    }
    // Across the spring change a timed day step keeps the length in seconds.
    const Span spring{wall(ny, "2026-03-07 10:00"), wall(ny, "2026-03-07 11:30"), false, ny};
    // In New York the day of the spring change is 23 hours long, so 10:00 moves to 10:00 the next
    // day after 23 * 3600 seconds. The length stays 5400 seconds, which is 1:30.
    const Span moved = SpanEdits::move(spring, SpanEdits::Days{1});
    EXPECT_EQ(moved.end.since(moved.start), 5400);
    EXPECT_EQ(moved.start.since(spring.start), 23 * 3600);
}

TEST(SpanEdits, Dues) {
    const std::string berlin = "Europe/Berlin";
    const Due midnight{wall(berlin, "2026-03-12 00:00"), false, berlin};
    // Giving a time to an untimed due sets it to 09:00. Removing the time moves the date to that
    // day's midnight and clears hasTime.
    EXPECT_EQ(wall(berlin, SpanEdits::timed(true, midnight).date), "2026-03-12 09:00");
    EXPECT_TRUE(SpanEdits::timed(true, midnight).hasTime);
    const Due afternoon{wall(berlin, "2026-03-12 15:30"), true, berlin};
    EXPECT_EQ(wall(berlin, SpanEdits::timed(false, afternoon).date), "2026-03-12 00:00");
    EXPECT_FALSE(SpanEdits::timed(false, afternoon).hasTime);

    const Due ten{wall(berlin, "2026-03-12 10:00"), true, berlin};
    EXPECT_EQ(SpanEdits::move(ten, SpanEdits::Minutes{-15}), (Due{wall(berlin, "2026-03-12 09:45"), true, berlin}));
    const Due untimed{wall(berlin, "2026-03-12 10:07"), false, berlin};
    // A Minutes move on an untimed due snaps 10:07 up to 10:15 and makes the due timed.
    EXPECT_EQ(SpanEdits::move(untimed, SpanEdits::Minutes{15}), (Due{wall(berlin, "2026-03-12 10:15"), true, berlin}));
    EXPECT_EQ(SpanEdits::move(afternoon, SpanEdits::Days{-1}),
              (Due{wall(berlin, "2026-03-11 15:30"), true, berlin}));
    // A due on an infinite date cannot be moved, and the move gives no value.
    EXPECT_FALSE(SpanEdits::move(Due{Date{std::numeric_limits<double>::infinity()}, false, berlin}, SpanEdits::Days{1}));
}

TEST(SpanEdits, DeviceZoneForTodayAndUnknownZones) {
    InZone seoul("Asia/Seoul");
    // 2026-03-12 20:00 UTC is already the 13th in Seoul.
    const Date now = wall("UTC", "2026-03-12 20:00");
    const Due today = SpanEdits::today(now);
    EXPECT_EQ(today.zone, "Asia/Seoul");
    EXPECT_FALSE(today.hasTime);
    EXPECT_EQ(wall("Asia/Seoul", today.date), "2026-03-13 00:00");

    // For an unknown or empty zone, the whole day is still cut at midnight as read in the device
    // zone, Seoul here.
    for (const std::string unknown : {"Mars/Olympus_Mons", ""}) {
        const Span span{wall("Asia/Seoul", "2026-03-12 10:00"), wall("Asia/Seoul", "2026-03-12 11:00"), false, unknown};
        const Span whole = SpanEdits::allDay(true, span);
        EXPECT_EQ(wall("Asia/Seoul", whole.start), "2026-03-12 00:00") << unknown;
        EXPECT_EQ(whole.zone, unknown) << "the zone is kept";
    }
}

}  // namespace
}  // namespace velmoran
