#pragma once
// Reads one calendar event out of a short free text ("lunch with Mina
// tomorrow at noon", "내일 7시 강남에서 민수랑 저녁"): title, start and end,
// all-day, what was supplied rather than said, doubt, place, people, a named
// time zone and repetition words. Pure; nothing is stored between calls.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/Calendar.hpp"
#include "Platform/Foundation/Date.hpp"
#include "VelmoranKit/Text/Dates.hpp"
#include "VelmoranKit/Text/When.hpp"

namespace velmoran {

struct EventRead {
    std::string title;
    std::optional<platform::Date> start;
    std::optional<platform::Date> end;
    bool allDay = false;
    // Today or tomorrow, a part-of-day default or a whole day was supplied.
    bool guessed = false;
    // The dates disagree or cannot be placed: no start, the caller asks.
    bool unsure = false;
    std::optional<std::string> place;
    std::vector<std::string> people;
    // A time zone the text names (an IANA id); the times are read in it.
    std::optional<std::string> zone;
    bool repeats = false;

    friend bool operator==(const EventRead&, const EventRead&) = default;
};

namespace EventReader {

struct People {
    std::vector<std::string> people;
    std::string rest;
};
struct PlaceFound {
    std::optional<std::string> place;
    std::string rest;
};

EventRead read(std::string_view text, platform::Date now, const platform::Calendar& calendar,
               std::string_view language);
// The text without its dates, times, zones, durations, parts of day and
// Korean repetition words; "¦" marks where a date or time stood.
std::string bare(std::string_view text, platform::Date now, const platform::Calendar& calendar);
std::string title(std::string_view text, const std::vector<std::string>& people,
                  const std::optional<std::string>& place, std::string_view language,
                  std::optional<When::Part> part);
People people(std::string_view text, std::string_view language);
PlaceFound place(std::string_view text, std::string_view language);
// Whether the words, trimmed of " ¦,.!~", are one activity ("저녁", "coffee").
bool isActivity(std::string_view words);

// Steps of the reading, open for tests.
std::string withoutTimes(std::string_view rest, std::string_view original);
std::string spelt(std::string_view text, std::string_view said);
void time(EventRead& read, const When& when, const Dates& dates, platform::Date now,
          const platform::Calendar& calendar);

}  // namespace EventReader
}  // namespace velmoran
