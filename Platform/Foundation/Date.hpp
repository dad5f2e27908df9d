#pragma once
// A point in time as our JSON records store it: seconds since
// 2001-01-01T00:00:00Z, as a double. Wall time, not monotonic; Date::now()
// can be pinned by tests.
#include <compare>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace velmoran::platform {

struct Date {
    double secondsSince2001 = 0;

    static constexpr double unixOffset = 978307200.0;  // 2001-01-01 in Unix seconds

    static Date now();
    static Date fromUnix(double unixSeconds) { return Date{unixSeconds - unixOffset}; }
    double unixSeconds() const { return secondsSince2001 + unixOffset; }
    // The platform's distant past and future: 0001-01-01 as the Julian
    // calendar counts it (0000-12-30 in the proleptic Gregorian calendar that
    // ISO 8601 stamps use) and 4001-01-01.
    static Date distantPast() { return Date{-63114076800.0}; }
    static Date distantFuture() { return Date{63113904000.0}; }

    Date adding(double seconds) const { return Date{secondsSince2001 + seconds}; }
    double since(Date other) const { return secondsSince2001 - other.secondsSince2001; }

    friend auto operator<=>(const Date&, const Date&) = default;
    friend bool operator==(const Date&, const Date&) = default;

    // Tests pin "now"; an empty function restores the system clock.
    static void setNowProvider(std::function<Date()> provider);
};

// ISO 8601 internet date-time in UTC ("2026-11-23T00:00:00.000Z").
namespace iso8601 {
// With fractional seconds: always three digits (milliseconds, rounded down;
// a value that is the nearest double to a whole millisecond counts as that
// millisecond, so parse and format round-trip). Without: whole seconds, no
// fraction. Proleptic Gregorian years 0000..9999; a date outside them (or NaN,
// which counts as the earliest) is clamped to 0000-01-01T00:00:00.000Z or
// 9999-12-31T23:59:59.999Z, so a stamp is always four-digit and parseable.
std::string format(Date date, bool fractionalSeconds = true);
// Parses an internet date-time. With fractionalSeconds the fraction is
// required (one digit or more; past the ninth they are read and dropped);
// without it a fraction is refused. Accepts "Z" or a ±hh:mm offset ("T" and
// "Z" in either case, as internet date-time allows); a leap second ":60" reads
// as the start of the next minute. Anything else, out-of-range fields and
// trailing text give nullopt.
std::optional<Date> parse(std::string_view text, bool fractionalSeconds);
}  // namespace iso8601

}  // namespace velmoran::platform
