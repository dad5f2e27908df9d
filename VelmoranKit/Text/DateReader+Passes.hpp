#pragma once
// The date reader's own machinery: the passes and what they share. Only the
// reader's files (and its tests) include this header; everyone else reads
// dates through `DateReader`.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Platform/Foundation/Calendar.hpp"
#include "Platform/Foundation/CalendarMath.hpp"
#include "Platform/Foundation/Date.hpp"
#include "VelmoranKit/Text/DateScan.hpp"
#include "VelmoranKit/Text/Dates.hpp"
#include "VelmoranKit/Text/Find.hpp"

namespace velmoran {

class DateReading {
public:
    using Date = platform::Date;
    using Found = Dates::Found;
    using Unit = platform::CalendarMath::Unit;
    // Makes the finding of one match from its groups, its range (UTF-16) and
    // the text searched; nothing leaves the match in the text.
    using Make = std::function<std::optional<Found>(const Find::Groups&, Find::Range, const std::string&)>;

    // One step of an amount of time: a calendar unit (day, month or year) and
    // a count. Weeks are seven days.
    struct Step {
        Unit unit = Unit::day;
        long long value = 0;
        friend bool operator==(const Step&, const Step&) = default;
    };

    // Runs every pass over the kept part of `text`.
    DateReading(std::string_view text, Date now, const platform::Calendar& calendar, bool past = false);

    std::string rest_;
    std::vector<Found> found_;
    bool unsure_ = false;

    // --- the machinery the passes share -----------------------------------
    void take(const Find::Pattern& pattern, const Make& make);
    // The same for a pattern every match of which begins with one of `words`
    // after a "\b" (see `DateScan::rangesAt`).
    void take(const Find::Pattern& pattern, std::string_view words, const Make& make);
    static std::optional<Found> one(std::optional<Date> day, bool absolute);
    std::optional<Found> coming(int month, int day) const;
    std::optional<Date> yearless(int month, int day) const;
    std::optional<Date> exact(long long year, long long month, long long day) const;
    Date add(long long count, Unit unit, Date day) const;
    // The first day of the month `count` months after the current one.
    Date month(long long count) const;
    std::optional<Date> monthStart(long long month, std::optional<long long> year) const;
    std::optional<Date> day(long long day, Date ofMonth) const;
    Date last(Date ofMonth) const;
    Date monday() const { return monday_; }
    long long year(std::string_view word) const;
    long long enYear(std::string_view phrase) const;
    static int shift(std::string_view word);
    static std::optional<int> month(std::string_view name);
    static long long number(std::string_view word);
    static bool isDay(std::string_view word, Find::Range range, std::string_view text);
    void join(const Find::Pattern& pattern);
    void mergeBracketed();
    void judge();

    // The n-th (n < 0: last) weekday `weekday` (Monday 0) of the month that
    // begins on `start`; `byWeek` reads it as that weekday of the n-th week.
    std::optional<Date> ordinal(int n, int weekday, Date start, bool byWeek) const;
    // A lunar month and day as a solar day, in the given or the chosen year.
    std::optional<Found> lunar(long long month, long long day, std::optional<long long> year) const;
    static std::optional<std::vector<Step>> parts(std::string_view amount);
    Date base(const Found& anchor) const;
    Date move(Date day, const std::vector<Step>& steps, int sign) const;
    // The days from `a` to `b` as one range that states both ends; nothing
    // for a backward or overlong span.
    std::optional<Found> span(Date a, Date b, bool absolute) const;
    // Monday 0 up to Sunday 6.
    int weekdayIndex(Date day) const;
    // A slash date's two numbers as month and day in the calendar's locale.
    std::optional<std::pair<long long, long long>> monthAndDay(long long first, long long second) const;

    // --- the passes, in the order the constructor runs them ---------------
    void takeLunar();
    void takeYears();
    void takeMonthDays();
    void takeOrdinals();
    void takeHolidays();
    void takeNamedMonths();
    void takeDayOfMonth();
    void takeWords();
    void takeWeekOffsets();
    void takeWeeks();
    void takeOffsets();
    void takeMonths();
    void takeRanges();

    static bool isDay16(std::string_view word, Find::Range range, const std::u16string& text);
    // The finding a marker's digits name, or nothing.
    const Found* anchor(const std::optional<std::string>& digits) const;
    static std::optional<long long> integer(std::string_view text);
    // Whether `rest` may hold a match of a pattern every match of which holds
    // one of the '|'-separated literal words of `need` (lower-case ASCII or
    // Hangul): a plain search that lets a pass skip a costly pattern that
    // cannot match. Never false where the case-insensitive pattern could match.
    bool may(std::string_view need) const { return cues_.may(need); }
    // `rest` in UTF-16, converted again only after a pass changed it.
    const DateScan::Text& scan() const;

    Date now_;
    platform::Calendar value_;
    // Made on first use: a text the gate turns away needs no calendar.
    mutable std::optional<platform::CalendarMath> calendar_;
    const platform::CalendarMath& cal() const {
        if (!calendar_) calendar_.emplace(value_);
        return *calendar_;
    }
    // Works out the days counted from (today, this week's Monday).
    void setUpDays();
    bool past_ = false;
    // The calendar's locale writes the day before the month ("4/3" is 4 March).
    bool dayFirst() const;
    mutable std::optional<bool> dayFirst_;
    Date today_;   // the start of today
    Date monday_;  // the start of this week's Monday
    long long currentYear_ = 0;
    int currentMonth_ = 0;
    // Which scripts the text holds and its folded words. Markers add none, so
    // what the text lacks at the start it lacks for every pass, and patterns
    // that need a script are skipped without a search; the words are kept up
    // to date with `rest` as passes take expressions.
    bool hangul_ = false;
    bool latin_ = false;
    bool japanese_ = false;
    DateScan::Cues cues_{""};
    // The findings that are a bare weekday counted from today: the second
    // of two such in a range may fall in the week after the first.
    std::vector<std::size_t> upcoming_;
    mutable std::optional<DateScan::Text> text_;
};

}  // namespace velmoran
