#pragma once
// Finds the date expressions of a short text (Korean, English and some
// Japanese), resolves each to days relative to `now` in a calendar, and
// replaces each by a numbered marker. A reader does all its work in its
// constructor and is then read once: build one per text, keep the `Dates`.
//
// The passes run in a fixed order, each on the text the one before left, so
// an expression taken early is a marker for every later pass. Nothing here
// throws or logs; doubt is the `unsure` flag alone.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/Calendar.hpp"
#include "Platform/Foundation/Date.hpp"
#include "VelmoranKit/Text/Dates.hpp"

namespace velmoran {

class DateReader {
public:
    using Date = platform::Date;
    using Found = Dates::Found;

    // Reads `text` against `now` in the calendar's time zone and locale. Days
    // are always Gregorian whatever calendar system the value names. `past`
    // leans open readings (a date without a year, a bare weekday, a month)
    // towards the past instead of the future. The calendar's locale decides
    // the order of day and month in a slash date ("4/3").
    DateReader(std::string_view text, Date now, const platform::Calendar& calendar, bool past = false);

    const std::string& rest() const { return rest_; }
    const std::vector<Found>& found() const { return found_; }
    bool unsure() const { return unsure_; }
    Dates dates() const { return Dates{rest_, found_, unsure_}; }

    // 0 for Monday up to 6 for Sunday: a bare one-syllable Korean weekday
    // ("화") or a lower-case English word by its first two letters ("thu").
    static std::optional<int> weekdayIndex(std::string_view word);

    // The start of the Monday of the date's week in the calendar. Weeks run
    // from Monday to Sunday whatever the calendar's first weekday.
    static Date monday(Date of, const platform::Calendar& calendar);

private:
    std::string rest_;
    std::vector<Found> found_;
    bool unsure_ = false;
};

}  // namespace velmoran
