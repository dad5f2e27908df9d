#pragma once
// The times of a request: the days it names (through the date reader),
// whether it names whole spans of days, the reader's doubt, a part of the
// day, one clock time, a stretch of the day and a length of time. Times of
// day are minutes after the start of the day (noon 720, midnight at the day's
// end 1440; the small hours after the day may pass 1440).
#include <optional>
#include <string_view>
#include <vector>

#include "Platform/Foundation/Calendar.hpp"
#include "Platform/Foundation/Date.hpp"

namespace velmoran {

struct When {
    enum class Part { morning, lunch, afternoon, evening };
    // A half-day hint taken from the whole text.
    enum class Half { am, pm };

    // A half-open range of minutes of the day.
    struct Range {
        int lower = 0;
        int upper = 0;
        friend bool operator==(const Range&, const Range&) = default;
    };

    std::vector<platform::Date> days;  // ascending, no repeats
    bool wholeWeek = false;
    bool unsure = false;
    std::optional<Part> part;
    std::optional<int> clock;
    std::optional<Range> between;
    std::optional<int> duration;

    friend bool operator==(const When&, const When&) = default;

    // The stretch of the day a part names: morning 9:00 to 12:00, lunch
    // 11:30 to 13:30, afternoon 12:00 to 18:00, evening 18:00 to 21:30.
    static Range minutes(Part part);

    // Reads a request against `now` in the calendar, looking forward.
    static When parse(std::string_view text, platform::Date now, const platform::Calendar& calendar);
    // A weekday's index (0 Monday … 6 Sunday) and the Monday of a date's week;
    // the date reader, which sits below, holds their bodies.
    static std::optional<int> weekdayIndex(std::string_view word);
    static platform::Date monday(platform::Date of, const platform::Calendar& calendar);

    // One clock time in a (lower-cased) text, in minutes after midnight.
    static std::optional<int> clockIn(std::string_view text);
    // A stretch of the day within the day, or nothing.
    static std::optional<Range> stretchIn(std::string_view text);
    // A length of time in minutes.
    static std::optional<int> durationIn(std::string_view text);
    // An hour and minute as minutes after midnight, by the word said beside
    // the hour ("오후", "pm", "밤", "24" for "as written") and the hint.
    static std::optional<int> minutes(int hour, int minute, std::optional<std::string_view> word,
                                      std::optional<Half> half);
    // The moment `minutes` after the start of `day` (minutes of 1440 or more
    // fall on later days).
    static platform::Date moment(platform::Date day, int minutes, const platform::Calendar& calendar);
};

}  // namespace velmoran
