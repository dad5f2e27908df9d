// The passes that fix a day by the calendar: lunar dates and holidays, dates
// with a year, days of relative or numbered months, n-th weekdays, fixed-date
// holidays, month-and-day without a year, and a bare day of the month.
#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <unordered_map>

#include "VelmoranKit/Text/DateReader+Passes.hpp"
#include "VelmoranKit/Text/DateReader.hpp"
#include "VelmoranKit/Text/DateWords.hpp"

namespace velmoran {

namespace {

using platform::Date;
using Found = Dates::Found;

// Korean relative year words as one alternation; a captured one is turned into a number by year().
constexpr std::string_view yearWords = "재작년|작년|지난 ?해|올해|금년|이번 ?해|내년|다음 ?해|후년|내후년";
// An English month, abbreviated or written out, as its first group.
const std::string englishMonths = "(" + DateWords::alternation(DateWords::monthAbbreviations) + ")(?:" +
                                  std::string(DateWords::monthEndings) + ")?\\.?";
// Every English month name begins with one of these.
const std::string monthAbbreviations = DateWords::alternation(DateWords::monthAbbreviations);
// Korean words for this, next, the one after, last and the one before last month; the captured
// word is passed to shift() for a month offset.
constexpr std::string_view relativeMonths = "(다다음|다음 ?다음|다음|담|이번|요번|지지난|저저번|지난|저번)";

// A named day: name is an alternation placed in a pattern, month and day fix the date, and need is
// passed to may before the pattern is tried.
struct Holiday {
    std::string_view name;
    int month;
    int day;
    std::string_view need;  // every name holds one of these
};

// The month and day here are lunar; takeLunar hands them to lunar() to find the Gregorian day.
constexpr std::array<Holiday, 4> lunarHolidays = {{
    {"설날|구정", 1, 1, "설날|구정"},
    {"추석|한가위", 8, 15, "추석|한가위"},
    {"정월 ?대보름", 1, 15, "정월"},
    {"부처님 ?오신 ?날|석가 ?탄신일|초파일", 4, 8, "부처님|석가|초파일"},
}};

// Longer names come before the names they contain.
constexpr std::array<Holiday, 18> fixedHolidays = {{
    {"크리스마스 ?이브|성탄 ?전야|christmas eve|xmas eve", 12, 24, "크리스마스|성탄|christmas|xmas"},
    {"크리스마스|성탄절|christmas(?: day)?|xmas", 12, 25, "크리스마스|성탄절|christmas|xmas"},
    {"new year'?s eve|연말 ?마지막 ?날", 12, 31, "new year|연말"},
    {"새해 ?첫날|신정|new year'?s day|new years day|new year", 1, 1, "새해|신정|new year"},
    {"발렌타인(?:데이)?|밸런타인(?:데이)?|valentine'?s(?: day)?", 2, 14, "발렌타인|밸런타인|valentine"},
    {"화이트 ?데이", 3, 14, "화이트"},
    {"삼일절|3[.·]1절", 3, 1, "삼일절|1절"},
    {"근로자의 ?날|노동절", 5, 1, "근로자의|노동절"},
    {"어린이날", 5, 5, "어린이날"},
    {"어버이날", 5, 8, "어버이날"},
    {"스승의 ?날", 5, 15, "스승의"},
    {"현충일", 6, 6, "현충일"},
    {"제헌절", 7, 17, "제헌절"},
    {"광복절", 8, 15, "광복절"},
    {"개천절", 10, 3, "개천절"},
    {"한글날", 10, 9, "한글날"},
    {"핼러윈|할로윈|halloween", 10, 31, "핼러윈|할로윈|halloween"},
    {"빼빼로 ?데이", 11, 11, "빼빼로"},
}};

// Maps ordinal words to n for ordinal(), where -1 stands for last and is read from the end. Korean
// keys are looked up with their spaces removed.
const std::unordered_map<std::string_view, int>& nth() {
    static const std::unordered_map<std::string_view, int> table = {
        {"첫", 1},     {"첫째", 1},   {"첫번째", 1}, {"둘째", 2},   {"두번째", 2}, {"두째", 2},
        {"셋째", 3},   {"세번째", 3}, {"넷째", 4},   {"네번째", 4}, {"다섯째", 5}, {"다섯번째", 5},
        {"마지막", -1}, {"first", 1},  {"1st", 1},    {"second", 2}, {"2nd", 2},    {"third", 3},
        {"3rd", 3},    {"fourth", 4}, {"4th", 4},    {"fifth", 5},  {"5th", 5},    {"last", -1},
    };
    return table;
}

// An optional year in front of a name, captured as group 1: a Korean year word or a 20xx year,
// then an optional 년 and 의, as in "내년 추석" or "2027년의 설날".
std::string yearPrefix() { return "(?:(" + std::string(yearWords) + "|20[0-9]{2})(?:년)?(?:의)? ?)?"; }

// A group is present only if it exists and matched; otherwise text gives an empty view, which
// integer() and the lookups then receive.
bool present(const Find::Groups& g, std::size_t i) { return i < g.size() && g[i].has_value(); }
std::string_view text(const Find::Groups& g, std::size_t i) {
    return present(g, i) ? std::string_view(*g[i]) : std::string_view();
}

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// "next" is +1, "last" is -1, and "this" or any other word is 0.
int englishShift(std::string_view word) { return word == "next" ? 1 : word == "last" ? -1 : 0; }

// Removes ASCII spaces only, so "첫 번째" becomes the table key "첫번째".
std::string withoutSpaces(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c != ' ') out += c;
    }
    return out;
}


// A 19xx or 20xx year, or a relative English year phrase, read by enYear().
const std::string englishYear = "((?:19|20)[0-9]{2}|next year|last year|this year)";

// Group 1 is the optional year, group 2 the lunar month and group 3 the lunar day, as in "음력 8월
// 15일".
const Find::Pattern lunarDates{yearPrefix() + "음력(?:으로)? ?([0-9]{1,2}) ?월 ?([0-9]{1,2}) ?일"};
// One pattern per lunar holiday, in the same order as lunarHolidays. The lookahead leaves "설날 연휴",
// "추석 선물" and the like unread as a day.
const auto lunarNames = DateScan::patternsOf<lunarHolidays.size()>([](std::size_t i) {
    return yearPrefix() + "(?:" + std::string(lunarHolidays[i].name) + ")(?! ?(?:연휴|선물|세뱃돈|때))";
});
// One pattern per fixed holiday, in the same order as fixedHolidays. The Latin-letter lookarounds
// keep English names from matching inside words, and a year after the name ("christmas 2027",
// "halloween of next year") becomes group 2.
const auto fixedNames = DateScan::patternsOf<fixedHolidays.size()>([](std::size_t i) {
    return yearPrefix() + "(?<![a-z])(?:" + std::string(fixedHolidays[i].name) +
           R"()(?![a-z])(?: (?:of )?((?:19|20)[0-9]{2}|next year|last year|this year)\b)?)";
});
const Find::Pattern thanksgiving{
    R"(\bthanksgiving(?: day)?\b(?: ((?:19|20)[0-9]{2}|next year|last year|this year)\b)?)"};

// The separator must be the same both times through \2, so "2027-01-15" matches and "2027-01/15"
// does not. Because group 2 is the separator, takeYears reads groups 1, 3 and 4.
const Find::Pattern yearFirst{R"((?<![0-9.])((?:19|20)[0-9]{2})([-./]) ?([0-9]{1,2})\2 ?([0-9]{1,2})(?![0-9])\.?)"};
// Two numbers and a year after a second slash ("1/15/2027", "15/1/27").
const Find::Pattern slashWithYear{R"((?<![0-9/.:-])([0-9]{1,2})/([0-9]{1,2})/((?:19|20)[0-9]{2}|[0-9]{2})(?![0-9/:]|-[0-9]))"};
const Find::Pattern japaneseYearDate{"((?:19|20)[0-9]{2}) ?年 ?([0-9]{1,2}) ?月 ?([0-9]{1,2}) ?日"};
const Find::Pattern koreanYearDate{"((?:19|20)[0-9]{2}) ?년 ?([0-9]{1,2}) ?월 ?([0-9]{1,2}) ?일"};
const Find::Pattern koreanYearWordDate{"(" + std::string(yearWords) + ")(?:의)? ?([0-9]{1,2}) ?월 ?([0-9]{1,2}) ?일"};
// Month name, day and year in that order ("march 3rd, 2027"); the groups are month, day and year.
const Find::Pattern englishMonthFirstYear{
    R"(\b)" + englishMonths + R"( ([0-9]{1,2})(?:st|nd|rd|th)?,? (?:of )?)" + englishYear + R"(\b)"};
// Day, month name and year ("the 3rd of march 2027"); the groups are day, month and year.
const Find::Pattern englishDayFirstYear{R"(\b(?:the )?([0-9]{1,2})(?:st|nd|rd|th)?(?: of)? )" + englishMonths +
                                       ",? " + englishYear + R"(\b)"};

// The lookahead keeps durations and counts such as "다음 달 3일 동안" from being read as a date.
const Find::Pattern relativeMonthDay{std::string(relativeMonths) +
                                     " ?달(?:의)? ?([0-9]{1,2}) ?일(?! ?(?:동안|간|째|치))"};
// 말일 or 마지막 날 gives the month's last day, and 첫 날 gives its first.
const Find::Pattern relativeMonthEdge{std::string(relativeMonths) + " ?달(?:의)? ?(말일|마지막 ?날|첫 ?날)"};
// Groups: 1 is a 20xx year, 2 a year word, 3 the month and 4 the edge word. The lookbehind stops a
// month from being taken from the tail of a longer number.
const Find::Pattern numberedMonthEdge{"(?:(20[0-9]{2}) ?년 ?|(" + std::string(yearWords) +
                                      ") ?)?(?<![0-9])([0-9]{1,2}) ?월(?:의)? ?(말일|마지막 ?날|첫 ?날)"};
// Days of a relative English month, in both orders, and its first or last day; englishShift reads
// the relative word.
const Find::Pattern dayOfRelativeMonth{R"(\b(?:the )?([0-9]{1,2})(?:st|nd|rd|th) of (next|this|last) month\b)"};
const Find::Pattern relativeMonthOnDay{R"(\b(next|this|last) month on the ([0-9]{1,2})(?:st|nd|rd|th)\b)"};
const Find::Pattern edgeOfRelativeMonth{R"(\bthe (first|last) day of (next|this|last) month\b)"};

// Groups: 1 is a relative month, or else 2 a 20xx year, 3 a year word and 4 a month number. Group
// 5 is the ordinal word, 6 an optional 주 that makes ordinal() count weeks, and 7 the weekday
// syllable.
const Find::Pattern koreanOrdinal{
    "(?:" + std::string(relativeMonths) + " ?달" + "|(?:(20[0-9]{2}) ?년 ?|(" + std::string(yearWords) +
    ") ?)?(?<![0-9])([0-9]{1,2}) ?월)(?:의)? ?" +
    "(첫 ?번째|첫째|첫|두 ?번째|둘째|세 ?번째|셋째|네 ?번째|넷째|다섯 ?번째|다섯째|마지막|[1-5] ?(?:번째|째))" +
    " ?(주)? ?(?:의 ?)?([월화수목금토일])(?:요일|욜)"};
// Groups: 1 is the ordinal and 2 the weekday stem, then either 3 a relative month word or 4 a
// month name with an optional year as 5.
const Find::Pattern englishOrdinal{
    R"(\b(?:the )?(first|1st|second|2nd|third|3rd|fourth|4th|fifth|5th|last) ()" +
    DateWords::alternation(DateWords::weekdayStems) + R"()day (?:of|in) )" +
    R"((?:(next|this|last) month\b|)" + englishMonths + R"((?:,? (?:of )?((?:19|20)[0-9]{2}|next year|last year|this year))?\b))"};

// The n-th or last week of a month: the week (Monday to Sunday) of its n-th
// or last Monday.
const Find::Pattern weekOfMonth{
    std::string(R"(\b(?:the )?(first|1st|second|2nd|third|3rd|fourth|4th|last) week (?:of|in) )") +
    R"((?:(next|this|last) month\b|)" + englishMonths + R"((?:,? (?:of )?((?:19|20)[0-9]{2}|next year|last year|this year))?\b))"};
// What every match of the English patterns above begins with, after a "\b":
// the engine is tried only where one of these is written.
std::string withAndWithout(std::string_view prefix, std::string_view words) {
    // Returns the words, then each word again with the prefix in front: ("the ", "first|last")
    // yields "first|last|the first|the last". The loop runs one step past the last bar so the
    // final word is included.
    std::string out(words);
    for (std::size_t at = 0; at <= words.size();) {
        const std::size_t bar = std::min(words.find('|', at), words.size());
        out.append("|").append(prefix).append(words.substr(at, bar - at));
        at = bar + 1;
    }
    return out;
}
const std::string englishOrdinalStarts =
    withAndWithout("the ", "first|1st|second|2nd|third|3rd|fourth|4th|fifth|5th|last");
const std::string weekOfMonthStarts = withAndWithout("the ", "first|1st|second|2nd|third|3rd|fourth|4th|last");
// "the " plus a digit covers a range with no leading word, such as "the 9th to the 11th".
constexpr std::string_view englishDayRangeStarts =
    "from the |between the |the 0|the 1|the 2|the 3|the 4|the 5|the 6|the 7|the 8|the 9";
constexpr std::string_view englishDayOfMonthStarts =
    "on the |by the |until the |till the |before the |after the |from the |since the ";
// The lookbehind stops the month from being the tail of a longer number.
const Find::Pattern koreanMonthDay{"(?<![0-9])([0-9]{1,2}) ?월 ?([0-9]{1,2}) ?일"};
// The lookahead turns away fractions, prices and counts such as "1/2 cup" or "3/4 of", as well as
// parts of longer slashed, dotted, colon or dashed numbers.
const Find::Pattern slashDate{
    R"((?<![0-9/.:-])([0-9]{1,2})/([0-9]{1,2})(?![0-9/:]|-[0-9]| ?(?:price|off|cup|cups|hour|of|way|정도|확률|점|명|개|인분)))"};
// Two days of one month joined by a dash or a word ("mar 9-11", "jan 12–14",
// "march 3 to 5"); not a clock ("mar 9 3-4pm").
const Find::Pattern englishMonthDayRange{
    R"(\b)" + englishMonths + R"( (?:the )?([0-9]{1,2})(?:st|nd|rd|th)? ?(?:-|–|to|through|thru|until|till) ?(?:the )?([0-9]{1,2})(?:st|nd|rd|th)?(?![0-9:])(?! ?(?:am|pm|a\.m|p\.m|%|:|people|guys|hours?|days?|weeks?))\b)"};
// The long lookahead keeps counts, durations, clock times and percents after a month and a number
// ("may 5 people", "june 3 hours") from being read as a day.
const Find::Pattern englishMonthFirst{
    R"(\b)" + englishMonths + R"( (?:the )?([0-9]{1,2})(?:st|nd|rd|th)?(?![0-9:]))" +
    R"((?! ?(?:people|persons|guys|more|of|times?|days?|weeks?|months?|hours?|minutes?|mins?|items|pieces|things|kids|friends|am|pm|%|:|or [0-9]+ (?:people|guys))))" +
    R"(\b)"};
// (?![a-z]) stops a month abbreviation from matching the start of a longer word.
const Find::Pattern englishDayFirst{R"(\b(?:the )?([0-9]{1,2})(?:st|nd|rd|th)?(?: of)? )" + englishMonths +
                                    "(?![a-z])"};

// "지나서" ('3일 지나서', three days on) counts days like "뒤" and "있다가". A
// weekday in brackets right after the day ("18일(금)") is read with it.
const Find::Pattern koreanDayOfMonth{
    R"((?<![0-9월년주]|월 |년 |주 |[./-])([0-9]{1,2})일(?= ?\(([월화수목금토일])\)| ?(?:이후|이전|까지|부터|에|엔|날|은|이|로|도|쯤|경|,|\.|\?|!|~|$|\n| [가-힣⟦(0-9a-z]))(?! ?(?:뒤|후(?!로)|전(?!에는)|동안|간|째|치|정도|만에|안에|남|있다가|지나서|내내|연속|이나 (?:걸|남|더)|이면|이상|이하|씩)))"};
// Two bare days of the month read as one range ("the 9th through the 11th",
// "between the 9th and the 11th").
const Find::Pattern englishDayRange{
    R"(\b(?:(?:from|between) )?the ([0-9]{1,2})(?:st|nd|rd|th) ?(?:-|–|to|through|thru|until|till|and) ?the ([0-9]{1,2})(?:st|nd|rd|th)\b)"};
// A bare "the Nth" counts only after one of these prepositions. It does not count before words
// like floor, street or page, which make it an ordinal of something else.
const Find::Pattern englishDayOfMonth{
    R"(\b(?:on|by|until|till|before|after|from|since) the ([0-9]{1,2})(?:st|nd|rd|th)\b(?! (?:floor|time|place|street|st\b|ave|row|page|one|week|of|grade|year|round|day)))"};

}  // namespace

// --- lunar dates and holidays -----------------------------------------------------

std::optional<Found> DateReading::lunar(long long month, long long day, std::optional<long long> year) const {
    // Lunar months 1 to 12 and days 1 to 30 pass; any other numbers are rejected before the
    // calendar is used.
    if (month < 1 || month > 12 || day < 1 || day > 30) return std::nullopt;
    std::array<long long, 2> candidates{};
    std::size_t count = 0;
    // With no year given, the current year is tried first, then the year before when reading back
    // or the year after otherwise.
    if (year) {
        candidates[count++] = *year;
    } else {
        candidates[count++] = currentYear_;
        candidates[count++] = past_ ? currentYear_ - 1 : currentYear_ + 1;
    }
    for (std::size_t c = 0; c < count; ++c) {
        const long long q = candidates[c];
        const std::optional<Date> newYear = exact(q, 1, 1);
        if (!newYear) continue;
        // The lunar date of 1 January gives the lunar year running at the start of the candidate
        // year; that lunar year and the next one are both tried.
        const auto held = cal().lunar(*newYear);
        // A lunar date early in the Gregorian year belongs to the lunar year
        // that holds 1 January; a later one to the lunar year after it.
        for (int k = 0; k < 2; ++k) {
            const std::optional<Date> made =
                cal().fromLunar(held.era, held.year + k, static_cast<int>(month), static_cast<int>(day), false);
            if (!made) continue;
            // Converting the result back and comparing the month and day drops any result whose
            // lunar month or day came out different from what was asked.
            const auto check = cal().lunar(*made);
            if (check.day != day || check.month != month) continue;
            const Date start = cal().startOfDay(*made);
            // The day must fall in the candidate Gregorian year, so a holiday read for a given
            // year is the one that falls inside it.
            if (cal().components(start).year != q) continue;
            // Without a given year, the day must be on the reading side of today: on or before it
            // when reading back, on or after it otherwise.
            if (year || (past_ ? start <= today_ : start >= today_)) {
                return Found{{start}, Dates::Kind::day, true, false, {}};
            }
        }
    }
    return std::nullopt;
}

void DateReading::takeLunar() {
    if (!hangul_) return;
    if (may("음력")) take(lunarDates, [this](const Find::Groups& g, Find::Range, const std::string&) {
        // Group 1 is the optional year. A month or day that does not parse becomes 0, which the
        // range check in lunar() rejects.
        const std::optional<long long> y = present(g, 1) ? std::optional(year(text(g, 1))) : std::nullopt;
        return lunar(integer(text(g, 2)).value_or(0), integer(text(g, 3)).value_or(0), y);
    });
    for (std::size_t i = 0; i < lunarNames.size(); ++i) {
        const Holiday& h = lunarHolidays[i];
        if (!may(h.need)) continue;
        take(lunarNames[i], [this, &h](const Find::Groups& g, Find::Range, const std::string&) {
            const std::optional<long long> y = present(g, 1) ? std::optional(year(text(g, 1))) : std::nullopt;
            return lunar(h.month, h.day, y);
        });
    }
}

void DateReading::takeHolidays() {
    // Every name holds Hangul or Latin letters.
    if (!hangul_ && !latin_) return;
    for (std::size_t i = 0; i < fixedNames.size(); ++i) {
        const Holiday& h = fixedHolidays[i];
        if (!may(h.need)) continue;
        take(fixedNames[i], [this, &h](const Find::Groups& g, Find::Range, const std::string&) -> std::optional<Found> {
            std::optional<long long> y;
            // Group 1 is a Korean year before the name and group 2 an English year after it; the
            // Korean year is used if both matched.
            if (present(g, 1)) {
                y = year(text(g, 1));
            } else if (present(g, 2)) {
                y = enYear(text(g, 2));
            }
            // With a year, the exact date is used; otherwise coming() chooses the year from the
            // month and day.
            if (y) return one(exact(*y, h.month, h.day), true);
            return coming(h.month, h.day);
        });
    }

    if (!latin_ || !may("thanksgiving")) return;
    take(thanksgiving,
         [this](const Find::Groups& g, Find::Range, const std::string&) -> std::optional<Found> {
             const bool given = present(g, 1);
             std::array<long long, 2> candidates{};
             std::size_t count = 0;
             if (given) {
                 candidates[count++] = enYear(text(g, 1));
             } else {
                 candidates[count++] = currentYear_;
                 // The same year choice as in lunar(): the given year, or else this year and then
                 // the year before or after.
                 candidates[count++] = past_ ? currentYear_ - 1 : currentYear_ + 1;
             }
             for (std::size_t c = 0; c < count; ++c) {
                 const std::optional<Date> november = exact(candidates[c], 11, 1);
                 if (!november) continue;
                 // The fourth day of weekday 3, with Monday as 0, in November: the fourth
                 // Thursday.
                 const std::optional<Date> day = ordinal(4, 3, *november, false);
                 if (!day) continue;
                 // Without a given year, the first candidate on the reading side of today wins, so
                 // once this year's day has passed, next year's is read.
                 if (given || (past_ ? *day <= today_ : *day >= today_)) return one(day, true);
             }
             return std::nullopt;
         });
}

// --- dates with a year ------------------------------------------------------------

void DateReading::takeYears() {
    // Builds a handler that reads the year, month and day from the given group numbers; a group
    // that does not parse becomes 0 before exact() is called.
    const auto ymd = [this](std::size_t y, std::size_t m, std::size_t d) {
        return [this, y, m, d](const Find::Groups& g, Find::Range, const std::string&) {
            return one(exact(integer(text(g, y)).value_or(0), integer(text(g, m)).value_or(0),
                             integer(text(g, d)).value_or(0)),
                       true);
        };
    };
    if (may("19|20")) take(yearFirst, ymd(1, 3, 4));
    if (may("/")) {
        take(slashWithYear, [this](const Find::Groups& g, Find::Range, const std::string&) -> std::optional<Found> {
            const auto a = integer(text(g, 1));
            const auto b = integer(text(g, 2));
            auto y = integer(text(g, 3));
            if (!a || !b || !y) return std::nullopt;
            // A two-digit year is taken as 20xx: "15/1/27" gives 2027.
            if (text(g, 3).size() == 2) *y += 2000;
            // Written with its year, a date that cannot be read in the
            // locale's order is read in the other ("15/1/2027" in en_US).
            auto md = monthAndDay(*a, *b);
            // The locale order is tried first. If that fails as a month and day, or as a real date
            // in that year, the two numbers are swapped. With dayFirst() false, "15/1/2027" fails
            // as month 15 and is read as 15 January.
            if (!md || !exact(*y, md->first, md->second)) md = std::pair(dayFirst() ? *a : *b, dayFirst() ? *b : *a);
            return one(exact(*y, md->first, md->second), true);
        });
    }
    if (hangul_ && may("년")) take(koreanYearDate, ymd(1, 2, 3));
    if (japanese_ && may("年")) take(japaneseYearDate, ymd(1, 2, 3));
    if (hangul_ && may("월")) {
        take(koreanYearWordDate,
         [this](const Find::Groups& g, Find::Range, const std::string&) {
             return one(exact(year(text(g, 1)), integer(text(g, 2)).value_or(0), integer(text(g, 3)).value_or(0)),
                        true);
         });
    }
    // The English forms need Latin letters and a month abbreviation in the text, and every English
    // month name starts with one.
    if (!latin_ || !may(monthAbbreviations)) return;
    take(englishMonthFirstYear, [this](const Find::Groups& g, Find::Range, const std::string&) -> std::optional<Found> {
        const std::optional<int> m = month(text(g, 1));
        if (!m) return std::nullopt;
        return one(exact(enYear(text(g, 3)), *m, integer(text(g, 2)).value_or(0)), true);
    });
    take(englishDayFirstYear, [this](const Find::Groups& g, Find::Range, const std::string&) -> std::optional<Found> {
        const std::optional<int> m = month(text(g, 2));
        if (!m) return std::nullopt;
        return one(exact(enYear(text(g, 3)), *m, integer(text(g, 1)).value_or(0)), true);
    });
}

// --- days of relative or numbered months --------------------------------------------

void DateReading::takeMonthDays() {
    if (hangul_ && may("달")) {
    take(relativeMonthDay,
         [this](const Find::Groups& g, Find::Range, const std::string&) {
             // The relative word gives a month offset through shift(), and day() places the day
             // within that month.
             return one(day(integer(text(g, 2)).value_or(0), month(static_cast<long long>(shift(text(g, 1))))), true);
         });
    take(relativeMonthEdge,
         [this](const Find::Groups& g, Find::Range, const std::string&) {
             const Date start = month(static_cast<long long>(shift(text(g, 1))));
             return one(startsWith(text(g, 2), "첫") ? start : last(start), true);
         });
    }
    if (hangul_ && may("월")) {
    take(numberedMonthEdge, [this](const Find::Groups& g, Find::Range, const std::string&) -> std::optional<Found> {
        std::optional<long long> y;
        if (present(g, 1)) {
            y = integer(text(g, 1));
        } else if (present(g, 2)) {
            y = year(text(g, 2));
        }
        // A missing year is left to monthStart, and a month that does not parse becomes 0.
        const std::optional<Date> start = monthStart(integer(text(g, 3)).value_or(0), y);
        if (!start) return std::nullopt;
        return one(startsWith(text(g, 4), "첫") ? *start : last(*start), true);
    });
    }
    if (!latin_ || !may("month")) return;
    take(dayOfRelativeMonth,
         [this](const Find::Groups& g, Find::Range, const std::string&) {
             // Group 1 is the day and group 2 the relative word; relativeMonthOnDay has them the
             // other way round.
             return one(day(integer(text(g, 1)).value_or(0), month(static_cast<long long>(englishShift(text(g, 2))))),
                        true);
         });
    take(relativeMonthOnDay,
         [this](const Find::Groups& g, Find::Range, const std::string&) {
             return one(day(integer(text(g, 2)).value_or(0), month(static_cast<long long>(englishShift(text(g, 1))))),
                        true);
         });
    take(edgeOfRelativeMonth,
         [this](const Find::Groups& g, Find::Range, const std::string&) {
             const Date start = month(static_cast<long long>(englishShift(text(g, 2))));
             return one(text(g, 1) == "first" ? start : last(start), true);
         });
}

// --- n-th weekdays of a month -------------------------------------------------------

std::optional<Date> DateReading::ordinal(int n, int weekday, Date start, bool byWeek) const {
    // weekday runs from 0 to 6, with Monday as 0. n counts from 1, and a negative n means the last
    // such weekday.
    if (weekday < 0 || weekday > 6) return std::nullopt;
    // The month's length comes from its start and last(); a span outside 0 to 31 days returns
    // none.
    const std::optional<long long> span = cal().daysBetween(start, last(start));
    if (!span || *span < 0 || *span > 31) return std::nullopt;
    const int length = static_cast<int>(*span) + 1;
    const int first = weekdayIndex(start);
    const auto weekdayOf = [first](int i) { return (first + i) % 7; };

    // Collects the index of each day on that weekday, so the n-th is matches[n - 1]. In a 31-day
    // month starting on a Wednesday (index 2), the Thursdays fall at 1, 8, 15, 22 and 29, so n = 4
    // gives index 22, the 23rd. An n of 0, or one past the count, gives none.
    std::vector<int> matches;
    for (int i = 0; i < length; ++i) {
        if (weekdayOf(i) == weekday) matches.push_back(i);
    }
    std::optional<int> candidate;
    if (n < 0) {
        if (!matches.empty()) candidate = matches.back();
    } else if (n >= 1 && static_cast<std::size_t>(n) <= matches.size()) {
        candidate = matches[static_cast<std::size_t>(n) - 1];
    }
    if (!candidate) return std::nullopt;
    // Weeks are cut at each Sunday (6) and then at each Monday (0), with the first week starting
    // on day 0, and the weekday must land in week n under both cuts. In a month starting on a
    // Saturday, the second Monday is index 9, but the second Sunday-start week covers indices 1 to
    // 7 and holds the Monday at 2, so "둘째 주 월요일" gives none.
    if (byWeek) {
        // Only read "the weekday of the n-th week" when counting weeks from
        // Sunday and from Monday gives the same day.
        for (const int weekStart : {6, 0}) {
            std::vector<int> starts{0};
            for (int i = 1; i < length; ++i) {
                if (weekdayOf(i) == weekStart) starts.push_back(i);
            }
            std::size_t week = 0;
            if (n < 0) {
                // For the last week, the final week start is used; a week number past the count
                // returns none.
                week = starts.size() - 1;
            } else if (static_cast<std::size_t>(n) <= starts.size()) {
                week = static_cast<std::size_t>(n) - 1;
            } else {
                return std::nullopt;
            }
            const int from = starts[week];
            const int to = week + 1 < starts.size() ? starts[week + 1] : length;
            for (int i = from; i < to; ++i) {
                if (weekdayOf(i) == weekday) {
                    // Only the first day of that weekday in the week is compared, and then the
                    // scan stops.
                    if (i != *candidate) return std::nullopt;
                    break;
                }
            }
        }
    }
    // The result is the start moved on by the candidate's day index.
    return add(*candidate, Unit::day, start);
}

void DateReading::takeOrdinals() {
    if (hangul_ && may("요일|욜")) take(koreanOrdinal, [this](const Find::Groups& g, Find::Range, const std::string&) -> std::optional<Found> {
        std::optional<Date> start;
        if (present(g, 1)) {
            start = month(static_cast<long long>(shift(text(g, 1))));
        } else {
            std::optional<long long> y;
            if (present(g, 2)) {
                y = integer(text(g, 2));
            } else if (present(g, 3)) {
                y = year(text(g, 3));
            }
            start = monthStart(integer(text(g, 4)).value_or(0), y);
        }
        if (!start) return std::nullopt;
        // Spaces are removed before the table lookup. A form like "3 번째" that is not in the table
        // takes its first digit, and any other word leaves n at 0, which ordinal() rejects.
        const std::string word = withoutSpaces(text(g, 5));
        int n = 0;
        if (const auto hit = nth().find(word); hit != nth().end()) {
            n = hit->second;
        } else if (!word.empty() && word.front() >= '0' && word.front() <= '9') {
            n = word.front() - '0';
        }
        const std::optional<int> w = DateReader::weekdayIndex(text(g, 7));
        if (!w) return std::nullopt;
        // An optional 주 in group 6 asks for the weekday of the n-th week, which is checked under
        // both week counts.
        return one(ordinal(n, *w, *start, present(g, 6)), true);
    });

    if (latin_ && may("week")) {
        // Group 1 is the ordinal, 2 a relative month word, 3 a month name and 4 its optional year.
        // The week is the seven days from the n-th or last Monday.
        take(weekOfMonth, weekOfMonthStarts, [this](const Find::Groups& g, Find::Range, const std::string&) -> std::optional<Found> {
            std::optional<Date> start;
            if (present(g, 2)) {
                start = month(static_cast<long long>(englishShift(text(g, 2))));
            } else if (const std::optional<int> m = month(text(g, 3))) {
                start = monthStart(*m, present(g, 4) ? std::optional(enYear(text(g, 4))) : std::nullopt);
            }
            const auto hit = nth().find(text(g, 1));
            if (!start || hit == nth().end()) return std::nullopt;
            const std::optional<Date> monday = ordinal(hit->second, 0, *start, false);
            if (!monday) return std::nullopt;
            Found f{{}, Dates::Kind::week, true, false, {}};
            for (int k = 0; k < 7; ++k) {
                const Date d = add(k, Unit::day, *monday);
                // When reading forward, days of that week before today are dropped; the week may
                // run into the next month.
                if (past_ || d >= today_) f.days.push_back(d);
            }
            return f;
        });
    }
    if (!latin_ || !may("day")) return;
    take(englishOrdinal, englishOrdinalStarts, [this](const Find::Groups& g, Find::Range, const std::string&) -> std::optional<Found> {
        std::optional<Date> start;
        if (present(g, 3)) {
            start = month(static_cast<long long>(englishShift(text(g, 3))));
        } else if (const std::optional<int> m = month(text(g, 4))) {
            start = monthStart(*m, present(g, 5) ? std::optional(enYear(text(g, 5))) : std::nullopt);
        }
        if (!start) return std::nullopt;
        const auto hit = nth().find(text(g, 1));
        const std::optional<int> w = DateReader::weekdayIndex(text(g, 2));
        if (hit == nth().end() || !w) return std::nullopt;
        return one(ordinal(hit->second, *w, *start, false), true);
    });
}

// --- a month and day without a year ------------------------------------------------------

void DateReading::takeNamedMonths() {
    // Anything outside months 1 to 12 and days 1 to 31 is dropped before coming() picks the year.
    const auto monthDay = [this](std::size_t m, std::size_t d) {
        return [this, m, d](const Find::Groups& g, Find::Range, const std::string&) -> std::optional<Found> {
            const auto month = integer(text(g, m));
            const auto day = integer(text(g, d));
            if (!month || !day || *month < 1 || *month > 12 || *day < 1 || *day > 31) return std::nullopt;
            return coming(static_cast<int>(*month), static_cast<int>(*day));
        };
    };
    const auto namedMonthDay = [this](std::size_t m, std::size_t d) {
        return [this, m, d](const Find::Groups& g, Find::Range, const std::string&) -> std::optional<Found> {
            const std::optional<int> month = DateReading::month(text(g, m));
            const auto day = integer(text(g, d));
            if (!month || !day || *day < 1 || *day > 31) return std::nullopt;
            return coming(*month, static_cast<int>(*day));
        };
    };
    if (hangul_ && may("월")) take(koreanMonthDay, monthDay(1, 2));
    if (may("/")) {
        take(slashDate, [this](const Find::Groups& g, Find::Range, const std::string&) -> std::optional<Found> {
            const auto a = integer(text(g, 1));
            const auto b = integer(text(g, 2));
            if (!a || !b) return std::nullopt;
            // The numbers are ordered by the locale's day-first setting; unlike slashWithYear, a
            // pair that fails is not swapped.
            const auto md = monthAndDay(*a, *b);
            if (!md) return std::nullopt;
            return coming(static_cast<int>(md->first), static_cast<int>(md->second));
        });
    }
    if (!latin_ || !may(monthAbbreviations)) return;
    take(englishMonthDayRange, [this](const Find::Groups& g, Find::Range, const std::string&) -> std::optional<Found> {
        const std::optional<int> m = DateReading::month(text(g, 1));
        const auto first = integer(text(g, 2));
        const auto second = integer(text(g, 3));
        // The first day must be below the second, and the second may not exceed 31, so "mar 11-9"
        // is dropped.
        if (!m || !first || !second || *first < 1 || *second > 31 || *first >= *second) return std::nullopt;
        const std::optional<Found> from = coming(*m, static_cast<int>(*first));
        if (!from) return std::nullopt;
        // The end day is placed in the month and year that coming() chose for the start.
        const std::optional<Date> to = day(*second, from->days.front());
        if (!to) return std::nullopt;
        return span(from->days.front(), *to, true);
    });
    take(englishMonthFirst, namedMonthDay(1, 2));
    take(englishDayFirst, namedMonthDay(2, 1));
}

// --- a bare day of the month ----------------------------------------------------------

void DateReading::takeDayOfMonth() {
    // The first of this and the next two months whose day `i` has come (or
    // passed, reading back); with a weekday cue, the first of them on which
    // that day falls on that weekday, if any does.
    const auto next = [this](const Find::Groups& g, std::size_t i, std::optional<int> weekday) -> std::optional<Found> {
        const auto d = integer(text(g, i));
        if (!d || *d < 1 || *d > 31) return std::nullopt;
        std::optional<Found> first;
        for (const int offset : {0, 1, 2}) {
            // Steps forward through this month and the next two, or back through this month and
            // the two before it when reading back.
            const std::optional<Date> candidate = day(*d, month(static_cast<long long>(past_ ? -offset : offset)));
            // A month without that day, or a day on the wrong side of today, is skipped. On the
            // 20th, reading forward, "5일" passes over this month's 5th and gives next month's.
            if (!candidate || (past_ ? *candidate > today_ : *candidate < today_)) continue;
            // With no weekday cue, the first valid month wins. With one, the first month where the
            // day falls on that weekday wins, and the first valid month is kept as a fallback.
            if (!weekday || weekdayIndex(*candidate) == *weekday) return one(candidate, true);
            if (!first) first = one(candidate, true);
        }
        return first;
    };
    // Group 2, a weekday in brackets after the day, chooses among the months whose day falls on
    // that weekday.
    if (hangul_ && may("일")) take(koreanDayOfMonth, [&next](const Find::Groups& g, Find::Range, const std::string&) {
        return next(g, 1, present(g, 2) ? DateReader::weekdayIndex(text(g, 2)) : std::nullopt);
    });
    if (!latin_ || !may("the")) return;
    take(englishDayRange, englishDayRangeStarts, [&next, this](const Find::Groups& g, Find::Range, const std::string&) -> std::optional<Found> {
        const std::optional<Found> from = next(g, 1, std::nullopt);
        const auto second = integer(text(g, 2));
        if (!from || !second || from->days.empty()) return std::nullopt;
        const auto first = integer(text(g, 1)).value_or(0);
        // "the 28th to the 2nd" runs into the next month.
        const Date within = *second > first ? from->days.front() : add(1, Unit::month, from->days.front());
        const std::optional<Date> to = day(*second, within);
        if (!to) return std::nullopt;
        return span(from->days.front(), *to, true);
    });
    take(englishDayOfMonth, englishDayOfMonthStarts,
         [&next](const Find::Groups& g, Find::Range, const std::string&) { return next(g, 1, std::nullopt); });
}

// Days are checked only against 1 to 31, not against the length of the month.
std::optional<std::pair<long long, long long>> DateReading::monthAndDay(long long first, long long second) const {
    const long long m = dayFirst() ? second : first;
    const long long d = dayFirst() ? first : second;
    if (m < 1 || m > 12 || d < 1 || d > 31) return std::nullopt;
    return std::pair(m, d);
}

}  // namespace velmoran
