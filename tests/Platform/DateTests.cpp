#include "Platform/Foundation/Date.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

using namespace velmoran::platform;

namespace {

Date unixDate(double seconds) { return Date::fromUnix(seconds); }

}  // namespace

TEST(DateTest, NowProviderPinsAndRestores) {
    Date::setNowProvider([] { return Date{42}; });
    EXPECT_EQ(Date::now(), Date{42});
    Date::setNowProvider(nullptr);
    const double unixNow = Date::now().unixSeconds();
    EXPECT_GT(unixNow, 1.7e9);  // after 2023: the system clock is back
}

TEST(DateTest, NowProviderCanBeSwappedWhileRead) {
    std::atomic<bool> stop{false};
    std::thread reader([&] {
        while (!stop) {
            const double s = Date::now().secondsSince2001;
            ASSERT_TRUE(s == 1 || s == 2 || s > 7e8) << s;
        }
    });
    for (int i = 0; i < 2000; ++i) {
        Date::setNowProvider([] { return Date{1}; });
        Date::setNowProvider([] { return Date{2}; });
        Date::setNowProvider(nullptr);
    }
    stop = true;
    reader.join();
}

TEST(Iso8601Test, FormatsUtcWithFlooredMilliseconds) {
    struct Case {
        Date date;
        const char* withFraction;
        const char* without;
    };
    const std::vector<Case> cases = {
        {Date{0}, "2001-01-01T00:00:00.000Z", "2001-01-01T00:00:00Z"},
        {unixDate(0), "1970-01-01T00:00:00.000Z", "1970-01-01T00:00:00Z"},
        {unixDate(1795392000), "2026-11-23T00:00:00.000Z", "2026-11-23T00:00:00Z"},
        {unixDate(1795392000.9999), "2026-11-23T00:00:00.999Z", "2026-11-23T00:00:00Z"},
        {unixDate(-0.0005), "1969-12-31T23:59:59.999Z", "1969-12-31T23:59:59Z"},
        {unixDate(951782400 + 86399.5), "2000-02-29T23:59:59.500Z", "2000-02-29T23:59:59Z"},
        // Year 1 as the Julian calendar counts it.
        {Date::distantPast(), "0000-12-30T00:00:00.000Z", "0000-12-30T00:00:00Z"},
        {Date::distantFuture(), "4001-01-01T00:00:00.000Z", "4001-01-01T00:00:00Z"},
        {unixDate(253402300799.0), "9999-12-31T23:59:59.000Z", "9999-12-31T23:59:59Z"},
        // Beyond four-digit years the stamp clamps to the nearest writable one.
        {unixDate(1e15), "9999-12-31T23:59:59.999Z", "9999-12-31T23:59:59Z"},
        {unixDate(-1e15), "0000-01-01T00:00:00.000Z", "0000-01-01T00:00:00Z"},
        {Date{std::numeric_limits<double>::infinity()}, "9999-12-31T23:59:59.999Z", "9999-12-31T23:59:59Z"},
        {Date{-std::numeric_limits<double>::infinity()}, "0000-01-01T00:00:00.000Z", "0000-01-01T00:00:00Z"},
        {Date{std::nan("")}, "0000-01-01T00:00:00.000Z", "0000-01-01T00:00:00Z"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.withFraction);
        EXPECT_EQ(iso8601::format(c.date), c.withFraction);
        EXPECT_EQ(iso8601::format(c.date, false), c.without);
    }
}

TEST(Iso8601Test, EveryMillisecondRoundTrips) {
    // A stamp read back must write the same text: the skill stamps rely on it.
    for (int64_t ms = 1795392000000; ms < 1795392000000 + 5000; ++ms) {
        const std::string text = iso8601::format(unixDate(static_cast<double>(ms) / 1000));
        const auto back = iso8601::parse(text, true);
        ASSERT_TRUE(back) << text;
        ASSERT_EQ(iso8601::format(*back), text);
        ASSERT_EQ(iso8601::format(back->adding(0.001)) > text, true) << text;
    }
    for (const char* text : {"0001-01-01T00:00:00.000Z", "1600-02-29T12:34:56.789Z", "9999-12-31T23:59:59.999Z"}) {
        const auto back = iso8601::parse(text, true);
        ASSERT_TRUE(back) << text;
        EXPECT_EQ(iso8601::format(*back), text);
    }
}

TEST(Iso8601Test, ParseTable) {
    struct Case {
        const char* text;
        bool fractional;
        std::optional<double> unixSeconds;
    };
    const std::optional<double> none;
    const std::vector<Case> cases = {
        {"2026-11-23T00:00:00.000Z", true, 1795392000.0},
        {"2026-11-23T00:00:00.5Z", true, 1795392000.5},
        {"2026-11-23T00:00:00.123456789123Z", true, 1795392000.123456789},
        {"2026-11-23T09:00:00.000+09:00", true, 1795392000.0},
        {"2026-11-22T19:30:00.250-04:30", true, 1795392000.25},
        {"2026-11-23t00:00:00.000z", true, 1795392000.0},
        {"2026-11-23T00:00:00Z", false, 1795392000.0},
        {"2026-11-23T01:00:00+01:00", false, 1795392000.0},
        {"2026-11-23T00:00:00-00:00", false, 1795392000.0},
        {"2016-12-31T23:59:60Z", false, 1483228800.0},  // a leap second reads as the next minute
        {"1970-01-01T00:00:00Z", false, 0.0},
        {"2000-02-29T00:00:00Z", false, 951782400.0},
        // The fraction is required with fractional seconds and refused without.
        {"2026-11-23T00:00:00Z", true, none},
        {"2026-11-23T00:00:00.000Z", false, none},
        {"2026-11-23T00:00:00.Z", true, none},
        // Out-of-range fields.
        {"2026-13-01T00:00:00Z", false, none},
        {"2026-00-01T00:00:00Z", false, none},
        {"2026-02-29T00:00:00Z", false, none},
        {"1900-02-29T00:00:00Z", false, none},
        {"2026-04-31T00:00:00Z", false, none},
        {"2026-11-23T24:00:00Z", false, none},
        {"2026-11-23T00:60:00Z", false, none},
        {"2026-11-23T00:00:61Z", false, none},
        {"2026-11-23T00:00:00+24:00", false, none},
        {"2026-11-23T00:00:00+01:60", false, none},
        // Shapes outside internet date-time, garbage and trailing text.
        {"", false, none},
        {"garbage", false, none},
        {"2026-11-23", false, none},
        {"2026-11-23 00:00:00Z", false, none},
        {"2026-11-23T00:00:00", false, none},
        {"2026-11-23T00:00Z", false, none},
        {"2026-11-23T00:00:00+0100", false, none},
        {"2026-11-23T00:00:00+01", false, none},
        {"26-11-23T00:00:00Z", false, none},
        {"+2026-11-23T00:00:00Z", false, none},
        {"2026-1-23T00:00:00Z", false, none},
        {"2026-11-23T00:00:00Z ", false, none},
        {"2026-11-23T00:00:00ZZ", false, none},
        {" 2026-11-23T00:00:00Z", false, none},
        {"2026-11-23T00:00:00,5Z", true, none},
        {"2026-11-23T00:00:00.5x5Z", true, none},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + (c.fractional ? " (fraction)" : ""));
        const auto parsed = iso8601::parse(c.text, c.fractional);
        ASSERT_EQ(parsed.has_value(), c.unixSeconds.has_value());
        if (parsed) {
            EXPECT_NEAR(parsed->unixSeconds(), *c.unixSeconds, 1e-6);
        }
    }
}

TEST(Iso8601Test, ParseIsSafeOnEmbeddedNulAndLongFractions) {
    EXPECT_FALSE(iso8601::parse(std::string_view("2026-11-23T00:00:00Z\0", 21), false));
    const std::string longFraction = "2026-11-23T00:00:00." + std::string(100000, '4') + "Z";
    const auto parsed = iso8601::parse(longFraction, true);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(iso8601::format(*parsed), "2026-11-23T00:00:00.444Z");
}
