#pragma once
// A point in time as the design's JSON stores it: seconds since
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
    // Year 1 and year 4001, as the platform's distant past and future.
    static Date distantPast() { return Date{-63114076800.0}; }
    static Date distantFuture() { return Date{64092211200.0}; }

    Date adding(double seconds) const { return Date{secondsSince2001 + seconds}; }
    double since(Date other) const { return secondsSince2001 - other.secondsSince2001; }

    friend auto operator<=>(const Date&, const Date&) = default;
    friend bool operator==(const Date&, const Date&) = default;

    // Tests pin "now"; an empty function restores the system clock.
    static void setNowProvider(std::function<Date()> provider);
};

// ISO 8601 internet date-time in UTC ("2026-11-23T00:00:00.000Z").
namespace iso8601 {
// With fractional seconds: always three digits (milliseconds, rounded down).
std::string format(Date date, bool fractionalSeconds = true);
// Parses an internet date-time. With fractionalSeconds the fraction is
// required; without it a fraction is refused. Accepts "Z" or a +hh:mm offset.
std::optional<Date> parse(std::string_view text, bool fractionalSeconds);
}  // namespace iso8601

}  // namespace velmoran::platform
