/*
 * Computes free time from busy intervals using calendar arithmetic. `free` walks start-sorted busy
 * intervals across one range, and `slots` repeats that for each day inside working hours. `offer`
 * first tries the reading's exact clock time on its days. Failing that, it tries half-hour starts
 * near that time on the asked day, then spreads the lowest-cost starts over the searched days, and
 * finally moves to the next five working days and sets `moved`. Offering carries the sorted busy
 * list, calendar and meeting length these steps share.
 */
#include "VelmoranKit/Engine/FreeTime.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "Platform/Foundation/CalendarMath.hpp"

namespace velmoran::FreeTime {

namespace {

using platform::CalendarMath;
using platform::Date;

// Half an hour in seconds. Offered starts sit on this grid counted from midnight, and never fall
// before now plus this much.
constexpr double halfHour = 1800;

void sortByStart(std::vector<DateInterval>& busy) {
    // `free` needs busy intervals in start order; a stable sort keeps equal starts in input order.
    std::stable_sort(busy.begin(), busy.end(),
                     [](const DateInterval& a, const DateInterval& b) { return a.start < b.start; });
}

bool isWeekend(const CalendarMath& math, Date day) {
    // Weekday numbers 1 and 7 count as the weekend.
    const int weekday = math.weekday(day);
    return weekday == 1 || weekday == 7;
}

std::optional<Date> nextDay(const CalendarMath& math, Date day) {
    const auto next = math.adding(1, CalendarMath::Unit::day, day);
    if (!next) return std::nullopt;
    const Date start = math.startOfDay(*next);
    // A calendar that cannot move on would loop for ever.
    if (!(start > day)) return std::nullopt;
    return start;
}

// Counts from `from` itself. Example: count 2 from a Friday takes Friday, skips Saturday and
// Sunday, then takes Monday.
std::vector<Date> working(const CalendarMath& math, Date from, int count) {
    std::vector<Date> out;
    if (count < 1) return out;
    // Never more than a week of weekend days between working days.
    const int tries = count * 7 + 7;
    for (int i = 0; i < tries && static_cast<int>(out.size()) < count; ++i) {
        const auto day = math.adding(i, CalendarMath::Unit::day, from);
        if (!day) break;
        if (!isWeekend(math, *day)) out.push_back(*day);
    }
    return out;
}

// What one offer works with: the reading, the sorted busy intervals, the
// calendar and the meeting length.
struct Offering {
    const When& when;
    const std::vector<DateInterval>& busy;
    const CalendarMath& math;
    Date now;
    int count;
    int length;     // minutes
    double seconds;  // the same in seconds
    Date earliest;

    bool lunch() const { return when.part == When::Part::lunch; }

    // Default window 540–1080 minutes, or 600–1200 on weekend days, unless a day part sets it. An
    // open `between` bound (0 or 1440) is replaced with one two hours from the other bound.
    // Example: between {780, 1440} gives lo 780, hi max(1080, 900) = 1080.
    std::vector<Date> starts(Date day) const {
        int lo = 540;
        int hi = 1080;
        if (when.part) {
            const auto range = When::minutes(*when.part);
            lo = range.lower;
            hi = range.upper;
        } else if (isWeekend(math, day)) {
            lo = 600;
            hi = 1200;
        }
        if (when.between) {
            const auto [lower, upper] = *when.between;
            const int partLo = lo;
            const int partHi = hi;
            lo = lower != 0 ? lower : std::max(0, std::min(partLo, upper - 120));
            hi = upper != 1440 ? upper : std::max(partHi, lower + 120);
            if (lo >= hi) return {};
        } else if (when.clock && (*when.clock < lo || *when.clock >= hi)) {
            hi = std::max(hi, *when.clock + length + 60);
            lo = std::min(lo, *when.clock);
        }
        const Date start = std::max(When::moment(day, lo, math.value()), earliest);
        const Date end = When::moment(day, hi, math.value());
        if (!(start < end)) return {};
        std::vector<Date> out;
        for (const auto& gap : free(DateInterval(start, end), busy, seconds)) {
            // Rounds each gap's start up to the half-hour grid, e.g. 10:10 becomes 10:30, then
            // takes every start whose whole meeting fits in the gap.
            Date t = day.adding(std::ceil(gap.start.since(day) / halfHour) * halfHour);
            for (; t.adding(seconds) <= gap.end; t = t.adding(halfHour)) out.push_back(t);
        }
        return out;
    }

    // One point per 30 minutes from the target (10:00 before noon, 14:00 until 18:00, 19:00 after,
    // noon for lunch), plus 2 off the hour and 8 in the 12:00–13:00 hour unless lunch is asked.
    // Example: 12:30 scores 3 + 2 + 8 = 13.
    int cost(Date t) const {
        const auto parts = math.components(t);
        const int m = parts.hour * 60 + parts.minute;
        const int target = lunch() ? 720 : m < 720 ? 600 : m < 1080 ? 840 : 1140;
        int cost = std::abs(m - target) / 30;
        if (parts.minute != 0) cost += 2;
        if (m >= 720 && m < 780 && !lunch()) cost += 8;
        return cost;
    }

    static bool apart(Date t, const std::vector<Date>& chosen, double gap) {
        return std::all_of(chosen.begin(), chosen.end(),
                           [&](Date c) { return std::fabs(t.since(c)) >= gap; });
    }

    // Strict `<` keeps the earliest listed start among equal costs. Spacing is never below the
    // meeting length, so picks never overlap.
    std::optional<Date> best(const std::vector<Date>& starts, const std::vector<Date>& chosen, double gap) const {
        const double spacing = std::max(gap, seconds);
        std::optional<Date> found;
        int lowest = 0;
        for (const Date t : starts) {
            if (!apart(t, chosen, spacing)) continue;
            const int c = cost(t);
            if (!found || c < lowest) {
                found = t;
                lowest = c;
            }
        }
        return found;
    }

    // Each pass takes at most one start per day, so days fill evenly. Later passes add starts 3
    // hours, then 2 hours, then one meeting length apart from every pick.
    std::vector<Date> pick(const std::vector<Date>& days) const {
        std::vector<std::vector<Date>> kept;
        for (const Date day : days)
            if (auto s = starts(day); !s.empty()) kept.push_back(std::move(s));
        std::vector<Date> chosen;
        for (const double gap : {seconds, 10800.0, 7200.0, seconds})
            for (const auto& s : kept) {
                if (static_cast<int>(chosen.size()) >= count) break;
                if (auto t = best(s, chosen, gap)) chosen.push_back(*t);
            }
        std::sort(chosen.begin(), chosen.end());
        return chosen;
    }
};

}  // namespace

// The cursor jumps past each busy end, so overlapping busy intervals merge. Example: range 9–12
// and busy 10–11 give the gaps 9–10 and 11–12.
std::vector<DateInterval> free(const DateInterval& range, const std::vector<DateInterval>& busy, double minimum) {
    std::vector<DateInterval> out;
    Date cursor = range.start;
    for (const auto& b : busy) {
        // An interval that ends before it starts holds no time: it must not
        // cut a free gap in two or let two gaps overlap.
        if (b.end < b.start) continue;
        // Skips busy time ending at or before the cursor, or starting at or after the range end.
        if (!(b.end > cursor) || !(b.start < range.end)) continue;
        if (b.start.since(cursor) >= minimum) out.emplace_back(cursor, std::min(b.start, range.end));
        cursor = std::max(cursor, b.end);
    }
    if (range.end.since(cursor) >= minimum) out.emplace_back(cursor, range.end);
    return out;
}

// The first day's window is clipped to `from`. `hi` is never below `lo`, so a `from` after working
// hours yields an empty range.
std::vector<DateInterval> slots(std::vector<DateInterval> busy, Date from, Date to,
                                const platform::Calendar& calendar, int dayStart, int dayEnd, double minimum) {
    sortByStart(busy);
    const CalendarMath math(calendar);
    std::vector<DateInterval> out;
    std::optional<Date> day = math.startOfDay(from);
    while (day && *day < to) {
        const auto ws = math.settingTime(dayStart, 0, *day);
        const auto we = math.settingTime(dayEnd, 0, *day);
        // Stops when the calendar cannot set a day's hours.
        if (!ws || !we) break;
        const Date lo = std::max(from, *ws);
        const Date hi = std::max(lo, *we);
        const auto found = free(DateInterval(lo, hi), busy, minimum);
        out.insert(out.end(), found.begin(), found.end());
        day = nextDay(math, *day);
    }
    return out;
}

std::vector<Date> nextWorkingDays(Date from, int count, const platform::Calendar& calendar) {
    return working(CalendarMath(calendar), from, count);
}

// Past days are dropped. A whole week keeps only its weekdays, unless it has none.
std::vector<Date> days(const When& when, Date now, const platform::Calendar& calendar) {
    const CalendarMath math(calendar);
    const Date today = math.startOfDay(now);
    if (when.days.empty()) return working(math, today, 5);
    std::vector<Date> out;
    for (const Date day : when.days)
        if (!(day < today)) out.push_back(day);
    if (when.wholeWeek) {
        std::vector<Date> weekdays;
        for (const Date day : out)
            if (!isWeekend(math, day)) weekdays.push_back(day);
        if (!weekdays.empty()) return weekdays;
    }
    return out;
}

Offer offer(const When& when, std::vector<DateInterval> busy, Date now, const platform::Calendar& calendar,
            int count) {
    const CalendarMath math(calendar);
    int length = 60;
    if (when.duration) length = *when.duration;
    else if (when.between) length = std::clamp(when.between->upper - when.between->lower, 30, 60);
    const auto searched = days(when, now, calendar);
    sortByStart(busy);
    const Offering offering{when, busy, math, now, count, length, length * 60.0, now.adding(halfHour)};

    if (when.clock && !searched.empty()) {
        const int clock = *when.clock;
        // A clock past midnight or negative splits into whole days and a minute of day. Example:
        // 1530 becomes 01:30 one day later, and -30 becomes 23:30 the day before.
        const int within = ((clock % 1440) + 1440) % 1440;
        const int wholeDays = (clock - within) / 1440;
        std::vector<Date> candidates;
        for (std::size_t i = 0; i < searched.size() && i < 7; ++i) {
            const Date day = math.adding(wholeDays, CalendarMath::Unit::day, searched[i]).value_or(searched[i]);
            if (const auto set = math.settingTime(within / 60, within % 60, day)) candidates.push_back(*set);
            else candidates.push_back(searched[i].adding(clock * 60.0));
        }
        std::vector<Date> open;
        for (const Date c : candidates) {
            if (!(c > now)) continue;
            // Busy if any interval intersects [c, c + meeting length).
            const bool overlapped = std::any_of(busy.begin(), busy.end(), [&](const DateInterval& b) {
                return b.end > c && b.start < c.adding(offering.seconds);
            });
            if (!overlapped) open.push_back(c);
        }
        if (!open.empty()) {
            // A negative count trims to nothing.
            if (static_cast<int>(open.size()) > count) open.resize(std::max(count, 0));
            return Offer{open, std::nullopt, false};
        }
        const auto asked = std::find_if(candidates.begin(), candidates.end(), [&](Date c) { return c > now; });
        // When every asked time is already past, no starts are offered and the first candidate is
        // reported as taken.
        if (asked == candidates.end()) return Offer{{}, candidates.front(), false};
        const Date m = *asked;
        // The asked day's starts, ordered by distance from the asked time; ties keep the earlier
        // start.
        auto near = offering.starts(math.startOfDay(m));
        std::stable_sort(near.begin(), near.end(),
                         [&](Date a, Date b) { return std::fabs(a.since(m)) < std::fabs(b.since(m)); });
        std::vector<Date> chosen;
        for (const Date t : near) {
            if (static_cast<int>(chosen.size()) >= count) break;
            if (Offering::apart(t, chosen, offering.seconds)) chosen.push_back(t);
        }
        if (!chosen.empty()) {
            std::sort(chosen.begin(), chosen.end());
            return Offer{chosen, m, false};
        }
        // Nothing fits that day, so the offer moves to the working days after the first searched
        // day and still reports the asked time.
        const Date after = nextDay(math, searched.front()).value_or(searched.front());
        return Offer{offering.pick(working(math, after, 5)), m, true};
    }

    if (auto picks = offering.pick(searched); !picks.empty()) return Offer{std::move(picks), std::nullopt, false};
    // With no searched days, the fallback starts today; otherwise it starts the day after the last
    // searched day.
    const Date from =
        searched.empty() ? math.startOfDay(now) : nextDay(math, searched.back()).value_or(searched.back());
    return Offer{offering.pick(working(math, from, 5)), std::nullopt, true};
}

}  // namespace velmoran::FreeTime
