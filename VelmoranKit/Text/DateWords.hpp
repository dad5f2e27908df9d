#pragma once
// The word lists the date and time readers share, one home each: month and
// weekday names, the English words that make a text worth reading for dates,
// count words, and the time zones people name. Patterns are assembled from
// these tables where they are defined, so that a word added here reaches
// every rule that reads it.
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace velmoran::DateWords {

// English month names, January first. Every one begins with its
// three-letter abbreviation.
inline constexpr std::array<std::string_view, 12> englishMonths = {
    "january", "february", "march",     "april",   "may",      "june",
    "july",    "august",   "september", "october", "november", "december"};
inline constexpr std::array<std::string_view, 12> monthAbbreviations = {"jan", "feb", "mar", "apr", "may", "jun",
                                                                        "jul", "aug", "sep", "oct", "nov", "dec"};
// What may follow an abbreviation to spell a month out ("jan" + "uary").
inline constexpr std::string_view monthEndings = "uary|ruary|ch|il|e|y|ust|t|tember|ober|ember";

// English weekday names, Monday first: the part before "day" as the
// patterns read it ("wednes" + "day"), the three-letter abbreviations and
// the two letters that tell them apart.
inline constexpr std::array<std::string_view, 7> weekdayStems = {"mon", "tues", "wednes", "thurs",
                                                                 "fri", "satur", "sun"};
inline constexpr std::array<std::string_view, 7> weekdayAbbreviations = {"mon", "tue", "wed", "thu",
                                                                         "fri", "sat", "sun"};
inline constexpr std::array<std::string_view, 7> weekdayLetters = {"mo", "tu", "we", "th", "fr", "sa", "su"};
// Korean weekdays by their one syllable, Monday first.
inline constexpr std::array<std::string_view, 7> koreanWeekdays = {"월", "화", "수", "목", "금", "토", "일"};
// Japanese weekdays by their one character, Monday first.
inline constexpr std::array<std::string_view, 7> japaneseWeekdays = {"月", "火", "水", "木", "金", "土", "日"};

// The 41 English words that make a text worth reading for dates: relative
// day words and their misspellings, the units, weekday and month
// abbreviations and the holiday words. Each is read as the start of a word.
inline constexpr std::array<std::string_view, 13> datelikeDayWords = {
    "day", "week", "month", "year", "today", "tonight", "tn", "tmrw", "tmr", "tmw", "tomorrow", "yesterday", "weekend"};
inline constexpr std::array<std::string_view, 9> datelikeHolidayWords = {
    "christmas", "xmas", "eve", "new year", "halloween", "valentine", "thanksgiving", "tomorow", "tommorow"};
inline constexpr std::size_t datelikeEnglishCount = datelikeDayWords.size() + weekdayAbbreviations.size() +
                                                    monthAbbreviations.size() + datelikeHolidayWords.size();
static_assert(datelikeEnglishCount == 41);

// English count words up to twelve, as amounts of time are said ("a week",
// "two days"). Eleven is left out on purpose: "eleven days" is rare and
// "eleven" reads as a clock hour far more often.
inline constexpr std::array<std::string_view, 13> englishCounts = {
    "a", "an", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "ten", "twelve"};

// A time zone people name: the words that name it (a pattern: words that
// could be part of another word carry "\b"), its name in Korean and English
// for answers, and its identifier.
struct Zone {
    std::string_view words;
    std::string_view korean;
    std::string_view english;
    std::string_view identifier;
};

inline constexpr std::array<Zone, 15> zones = {{
    {"서울|한국|seoul|korea|kst", "서울", "Seoul", "Asia/Seoul"},
    {"도쿄|일본|tokyo|japan|jst", "도쿄", "Tokyo", "Asia/Tokyo"},
    {R"(뉴욕|new york|nyc|\best\b|\bet\b|eastern time)", "뉴욕", "New York", "America/New_York"},
    {R"(샌프란시스코|실리콘밸리|\bsf\b|san francisco|\bpst\b|\bpt\b|pacific time|la\b|los angeles|엘에이|시애틀|seattle)",
     "샌프란시스코", "San Francisco", "America/Los_Angeles"},
    {R"(시카고|chicago|\bcst\b)", "시카고", "Chicago", "America/Chicago"},
    {R"(런던|영국|london|\bgmt\b)", "런던", "London", "Europe/London"},
    {R"(파리|프랑스|paris|\bcet\b)", "파리", "Paris", "Europe/Paris"},
    {"베를린|독일|berlin", "베를린", "Berlin", "Europe/Berlin"},
    {"싱가포르|singapore", "싱가포르", "Singapore", "Asia/Singapore"},
    {"홍콩|hong kong", "홍콩", "Hong Kong", "Asia/Hong_Kong"},
    {"상하이|베이징|중국|shanghai|beijing", "상하이", "Shanghai", "Asia/Shanghai"},
    {"하노이|베트남|hanoi|vietnam", "하노이", "Hanoi", "Asia/Ho_Chi_Minh"},
    {"시드니|sydney", "시드니", "Sydney", "Australia/Sydney"},
    {"두바이|dubai", "두바이", "Dubai", "Asia/Dubai"},
    {"utc", "UTC", "UTC", "UTC"},
}};

// The zone words a clock time may carry ("3pm PT", "noon GMT"), lower-case,
// with the zone each names. A region's word names its local time, summer
// time included, whichever of its winter or summer abbreviations is written:
// people write "PST" all year round and mean the time on the clocks there.
struct ClockZone {
    std::string_view word;
    std::string_view identifier;
};

inline constexpr std::array<ClockZone, 34> clockZones = {{
    {"utc", "UTC"},
    {"gmt", "UTC"},
    {"z", "UTC"},
    {"pt", "America/Los_Angeles"},
    {"pst", "America/Los_Angeles"},
    {"pdt", "America/Los_Angeles"},
    {"pacific", "America/Los_Angeles"},
    {"mt", "America/Denver"},
    {"mst", "America/Denver"},
    {"mdt", "America/Denver"},
    {"mountain", "America/Denver"},
    {"ct", "America/Chicago"},
    {"cst", "America/Chicago"},
    {"cdt", "America/Chicago"},
    {"central", "America/Chicago"},
    {"et", "America/New_York"},
    {"est", "America/New_York"},
    {"edt", "America/New_York"},
    {"eastern", "America/New_York"},
    {"bst", "Europe/London"},
    {"cet", "Europe/Paris"},
    {"cest", "Europe/Paris"},
    {"eet", "Europe/Athens"},
    {"eest", "Europe/Athens"},
    {"ist", "Asia/Kolkata"},
    {"sgt", "Asia/Singapore"},
    {"hkt", "Asia/Hong_Kong"},
    {"kst", "Asia/Seoul"},
    {"jst", "Asia/Tokyo"},
    {"aest", "Australia/Sydney"},
    {"aedt", "Australia/Sydney"},
    {"hst", "Pacific/Honolulu"},
    {"akst", "America/Anchorage"},
    {"akdt", "America/Anchorage"},
}};

// The entries of a table joined by '|', each wrapped in `before` and `after`.
template <std::size_t N>
std::string alternation(const std::array<std::string_view, N>& words, std::string_view before = "",
                        std::string_view after = "") {
    std::string out;
    for (const std::string_view w : words) {
        if (!out.empty()) out += '|';
        out.append(before).append(w).append(after);
    }
    return out;
}

}  // namespace velmoran::DateWords
