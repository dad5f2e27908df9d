#include "VelmoranKit/Text/When.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>


#include "Platform/Foundation/CalendarMath.hpp"
#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Text/DateReader.hpp"
#include "VelmoranKit/Text/DateScan.hpp"
#include "VelmoranKit/Text/DateWords.hpp"
#include "VelmoranKit/Text/Find.hpp"
#include "VelmoranKit/Text/SpokenTime.hpp"

// --- reading the times of a request ------------------------------------------

namespace velmoran {

namespace {

constexpr int dayMinutes = 1440;
// A stretch may end in the small hours after the day, up to 6:00.
constexpr int latestEnd = 1800;
constexpr int longestOffset = 2880;
constexpr std::size_t lastCharacters = 1200;

constexpr std::string_view dayWords = "(오전|오후|새벽|아침|저녁|밤|낮|점심)";
// The half-day word, its final stop optional: a reader that trims a closing
// full stop leaves "by 3 p.m" of "by 3 p.m.".
constexpr std::string_view ampm = R"((am|pm|a\.m\.?|p\.m\.?))";

// A text read by the time patterns: converted once, with its cues.
struct Scan {
    explicit Scan(std::string_view text) : text(text), cues(text) {}
    DateScan::Text text;
    DateScan::Cues cues;
    bool may(std::string_view need) const { return cues.may(need); }
};

const Find::Pattern eveningHint{
    R"(저녁|밤(?![가-힣])|밤에|야식|회식|술|맥주|치맥|영화|\b(?:evening|night|tonight|dinner|drinks|beers?|movie|party|bar)\b)"};
constexpr std::string_view eveningNeed =
    "저녁|밤|야식|회식|술|맥주|치맥|영화|evening|night|tonight|dinner|drinks|beer|movie|party|bar";
const Find::Pattern morningHint{R"(아침|오전|새벽|조식|\b(?:morning|breakfast|brunch)\b)"};
constexpr std::string_view morningNeed = "아침|오전|새벽|조식|morning|breakfast|brunch";

const Find::Pattern anyClock{"[0-9] ?시|[0-9] ?(?:am|pm)|[0-9]:[0-9]"};
const Find::Pattern noonWord{R"(정오|\bnoon\b(?! (?:hour|time)))"};
const Find::Pattern midnightWord{R"(자정|\bmidnight\b)"};
const Find::Pattern koreanClock{"(?:" + std::string(dayWords) +
                                "(?:에|은|엔)? ?(?:한 |약 |대략 )?)?(?<![0-9:])([0-9]{1,2})시(?!간)(?: ?(반)| ?([0-9]{1,2})분)?"};
const Find::Pattern colonClock{std::string(dayWords) + R"(? ?(?<![0-9:])([0-9]{1,2}):([0-9]{2})(?![0-9:]) ?)" +
                               std::string(ampm) + "?"};
const Find::Pattern markedClock{R"(\b([0-9]{1,2}) ?)" + std::string(ampm) + "(?![a-z])"};
const Find::Pattern bareClock{
    R"(\b(?:at|after|before|around|by) ([0-9]{1,2})(?![0-9:/%])(?=$|[,.?!]| ?¦| ?(?:on|or|and|if|then|instead|sharp|works?|ok|good|fine|for (?:dinner|lunch|drinks|coffee|breakfast)|with|in the|this|next|please|pls|today|tonight|tomorrow|is|would|should|to (?:talk|meet|go))\b))"};

const std::string dp(dayWords);
const std::string mark(ampm);
const Find::Pattern koreanRange{dp + "? ?(?<![0-9:])([0-9]{1,2})시(?!간)(?: ?(반|[0-9]{1,2}분))? ?(?:~|-|–|에서|부터) ?" + dp +
                                "? ?([0-9]{1,2})시(?!간)(?: ?(반|[0-9]{1,2}분))?"};
const Find::Pattern koreanShort{dp + "? ?(?<![0-9:./])([0-9]{1,2}) ?(?:~|-|–) ?([0-9]{1,2})시(?!간)(?: ?(반|[0-9]{1,2}분))?"};
const Find::Pattern koreanBetween{dp +
                                  "? ?([0-9]{1,2})시(?: ?(반|[0-9]{1,2}분))? ?(?:랑|와|하고) ?([0-9]{1,2})시(?: ?(반|[0-9]{1,2}분))? ?사이"};
const Find::Pattern englishRange{R"(\b([0-9]{1,2})(?::([0-9]{2}))? ?)" + mark +
                                 R"(? ?(?:-|–|~|to|until|till) ?([0-9]{1,2})(?::([0-9]{2}))? ?)" + mark + "(?![a-z])"};
const Find::Pattern englishBetween{R"(\bbetween ([0-9]{1,2})(?::([0-9]{2}))? ?)" + mark +
                                   R"(? and ([0-9]{1,2})(?::([0-9]{2}))?(?: ?)" + mark + "(?![a-z]))?"};
const Find::Pattern englishFrom{R"(\bfrom ([0-9]{1,2})(?::([0-9]{2}))? ?)" + mark +
                                R"(? (?:to|until|till) ([0-9]{1,2})(?::([0-9]{2}))?(?: ?)" + mark + "(?![a-z]))?"};

const Find::Pattern halfHour{"half an hour|half hour|반 ?시간"};
const Find::Pattern koreanHours{"([0-9]{1,2}|한|두|세) ?시간( ?반)?"};
const Find::Pattern englishHours{R"(\b([0-9]{1,2}|an?|one|two)[ -]?(?:hours?|hrs?)\b)"};
const Find::Pattern koreanMinutes{R"((?<!시 |시)\b([0-9]{2}) ?분)"};
const Find::Pattern englishMinutes{R"(\b([0-9]{2})[ -]?min(?:ute)?s?\b)"};

const Find::Pattern notThisDay{R"(\S{1,12} ?말고(?= )|\b(?:not|except) (?:on |in )?(?:the )?[a-z]{3,10}\b)"};
const Find::Pattern afterClock{R"(시(?: ?[0-9]{1,2}분| ?반)? ?(?:이후|넘어서|지나서|부터)|\b(?:after|from) [0-9])"};
const Find::Pattern beforeClock{R"(시(?: ?[0-9]{1,2}분| ?반)? ?(?:이전|전에|전까지|까지)|\bbefore [0-9]|\bby [0-9])"};
const Find::Pattern fromNow{
    R"((?<![가-힣])([0-9]{1,2}|한|두|세|네) ?시간(?: ?(반)| ?([0-9]{1,2})분)? ?(?:뒤|후|있다가)|(?<![0-9])([0-9]{1,3})분 ?(?:뒤|후|있다가)|\bin (an|one|two|three|[0-9]{1,2}) hours?\b|\bin ([0-9]{1,3}) min(?:ute)?s?\b|\b(an|one|two|three|[0-9]{1,2}) hours? from now\b)"};
const Find::Pattern lunchWord{R"(점심|런치|\blunch\b|\bnoon\b|ランチ|昼食|昼ご飯|午饭|午餐)"};
constexpr std::string_view lunchNeed = "점심|런치|lunch|noon|ランチ|昼食|昼ご飯|午饭|午餐";
const Find::Pattern morningWord{R"(아침|오전|\bmorning\b|\bbreakfast\b)"};
constexpr std::string_view morningWordNeed = "아침|오전|morning|breakfast";
const Find::Pattern eveningWord{
    R"(저녁|밤(?![가-힣])|밤에|회식|술 ?한잔|맥주|치맥|\bevening\b|\bnight\b|\btonight\b|\bdinner\b|\bdrinks\b|ディナー|夕食|夕飯|晩ご飯|飲み会|晚饭|晚餐)"};
constexpr std::string_view eveningWordNeed =
    "저녁|밤|회식|술|맥주|치맥|evening|night|tonight|dinner|drinks|ディナー|夕食|夕飯|晩ご飯|飲み会|晚饭|晚餐";
const Find::Pattern afternoonWord{R"(오후|(?<![가-힣])낮|\bafternoon\b)"};
constexpr std::string_view afternoonNeed = "오후|낮|afternoon";

// A zone word right after a clock time ("3pm pt", "9:30 utc", "noon gmt",
// "2pm pacific time"), and a zone abbreviation as written after one ("4pm
// WAT"), which may be one no table knows.
const std::string clockZoneWords = [] {
    std::string out;
    for (const DateWords::ClockZone& z : DateWords::clockZones) out += (out.empty() ? "" : "|") + std::string(z.word);
    return out;
}();
const std::string clockBefore =
    R"((?:\b[0-9]{1,2}(?::[0-9]{2})? ?(?:am|pm|a\.m\.|p\.m\.)|\b[0-9]{1,2}:[0-9]{2}|\b(?:at|by|from|until|till) [0-9]{1,2}|\bnoon|\bmidnight))";
const Find::Pattern zoneAfterClock{clockBefore + R"( ?\(?()" + clockZoneWords + R"()(?: time)?\)?(?![a-z]))"};
// What every match of `clockBefore` begins with, right after a "\b".
constexpr std::string_view clockStarts = "0|1|2|3|4|5|6|7|8|9|at|by|from|until|till|noon|midnight";
const Find::Pattern abbreviationAfterClock{
    R"((?:\b[0-9]{1,2}(?::[0-9]{2})? ?(?:[AaPp]\.?[Mm]\.?)|\b[0-9]{1,2}:[0-9]{2}|\b[Nn]oon|\b[Mm]idnight) ?\(?([A-Z]{1,4}T)\)?(?![A-Za-z]))",
    true};

// Digits of at most a few characters, as the patterns below capture them.
std::optional<int> smallNumber(const std::optional<std::string>& text) {
    if (!text || text->empty() || text->size() > 4) return std::nullopt;
    int value = 0;
    for (const char c : *text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

std::optional<int> numberWord(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    static constexpr std::array<std::pair<std::string_view, int>, 10> words = {{
        {"한", 1}, {"두", 2}, {"세", 3}, {"네", 4}, {"a", 1}, {"an", 1}, {"one", 1}, {"two", 2}, {"three", 3}, {"", 0}}};
    for (const auto& [word, value] : words) {
        if (!word.empty() && *text == word) return value;
    }
    return smallNumber(text);
}

std::optional<When::Half> halfHint(const Scan& scan) {
    const bool evening = scan.may(eveningNeed) && DateScan::has(eveningHint, scan.text);
    const bool morning = scan.may(morningNeed) && DateScan::has(morningHint, scan.text);
    if (morning && !evening) return When::Half::am;
    if (evening && !morning) return When::Half::pm;
    return std::nullopt;
}

const std::string& group(const Find::Groups& g, std::size_t i) {
    static const std::string none;
    return i < g.size() && g[i] ? *g[i] : none;
}
bool took(const Find::Groups& g, std::size_t i) { return i < g.size() && g[i].has_value(); }
std::optional<std::string> opt(const Find::Groups& g, std::size_t i) {
    return i < g.size() ? g[i] : std::nullopt;
}

// One side of a stretch: the hour text, the minute text and the word.
struct Side {
    std::optional<std::string> hour;
    std::optional<std::string> minute;
    std::optional<std::string> word;
};

int minuteOf(const std::optional<std::string>& text) {
    if (!text) return 0;
    if (text->find("반") != std::string::npos) return 30;
    int value = 0;
    bool any = false;
    for (const char c : *text) {
        if (c >= '0' && c <= '9' && value < 1000) {
            value = value * 10 + (c - '0');
            any = true;
        }
    }
    return any ? value : 0;
}

std::optional<When::Range> stretchOf(const Side& first, const Side& second, std::optional<When::Half> hint) {
    const std::optional<int> h1 = smallNumber(first.hour);
    const std::optional<int> h2 = smallNumber(second.hour);
    if (!h1 || !h2) return std::nullopt;
    const auto wordOr = [](const Side& own, const Side& other) -> std::optional<std::string_view> {
        if (own.word) return std::string_view(*own.word);
        if (other.word) return std::string_view(*other.word);
        return std::nullopt;
    };
    std::optional<int> start = When::minutes(*h1, minuteOf(first.minute), wordOr(first, second), hint);
    std::optional<int> end = When::minutes(*h2, minuteOf(second.minute), wordOr(second, first), hint);
    if (!start || !end) return std::nullopt;
    if (!first.word && *start >= 720 && *h1 <= 12 && *start >= *end) *start -= 720;
    if (!second.word && *start >= *end && *h2 <= 12) *end += 720;
    if (*start >= *end || *end > latestEnd) return std::nullopt;
    // A stretch that starts in the small hours after the day cannot be held
    // within the day; it is no stretch rather than one that ends before it starts.
    const int upper = std::min(*end, dayMinutes);
    if (*start >= upper) return std::nullopt;
    return When::Range{*start, upper};
}

}  // namespace

When::Range When::minutes(Part part) {
    switch (part) {
        case Part::morning: return {540, 720};
        case Part::lunch: return {690, 810};
        case Part::afternoon: return {720, 1080};
        case Part::evening: return {1080, 1290};
    }
    return {540, 720};
}

std::optional<int> When::minutes(int hour, int minute, std::optional<std::string_view> word,
                                 std::optional<Half> half) {
    if (hour < 0 || minute < 0 || hour > 24 || minute > 59) return std::nullopt;
    if (hour == 0 || hour >= 13) return hour * 60 + minute;
    int h = hour;
    const std::string_view w = word.value_or("");
    const auto is = [&](std::initializer_list<std::string_view> list) {
        return word && std::find(list.begin(), list.end(), w) != list.end();
    };
    if (is({"오전", "새벽", "아침", "am", "a.m.", "a.m"})) {
        if (h == 12) h = 0;
    } else if (is({"오후", "저녁", "pm", "p.m.", "p.m"})) {
        if (h < 12) h += 12;
    } else if (is({"밤"})) {
        if (h == 12) return dayMinutes + minute;
        h += h <= 4 ? 24 : 12;
    } else if (is({"낮", "점심"})) {
        if (h < 8) h += 12;
    } else if (is({"24"})) {
        // as written
    } else if (half == Half::am) {
        if (h < 4) h += 12;
    } else if (half == Half::pm) {
        if (h == 12) return dayMinutes + minute;
        h += 12;
    } else if (h < 8) {
        h += 12;
    }
    return h * 60 + minute;
}

namespace {

std::optional<int> clockOf(const Scan& scan) {
    if (!scan.cues.digit()) {
        if (scan.may("정오|noon") && DateScan::has(noonWord, scan.text)) return 720;
        if (scan.may("자정|midnight") && DateScan::has(midnightWord, scan.text)) return dayMinutes;
        return std::nullopt;
    }
    if (!DateScan::has(anyClock, scan.text)) {
        if (scan.may("정오|noon") && DateScan::has(noonWord, scan.text)) return 720;
        if (scan.may("자정|midnight") && DateScan::has(midnightWord, scan.text)) return dayMinutes;
    }
    if (const auto g = scan.may("시") ? DateScan::first(koreanClock, scan.text) : std::nullopt) {
        const std::optional<int> hour = smallNumber(opt(*g, 2));
        if (!hour) return std::nullopt;
        const int minute = took(*g, 3) ? 30 : smallNumber(opt(*g, 4)).value_or(0);
        return When::minutes(*hour, minute, opt(*g, 1), halfHint(scan));
    }
    if (const auto g = scan.may(":") ? DateScan::first(colonClock, scan.text) : std::nullopt) {
        const std::optional<int> hour = smallNumber(opt(*g, 2));
        const std::optional<int> minute = smallNumber(opt(*g, 3));
        if (!hour || !minute) return std::nullopt;
        std::optional<std::string> word = took(*g, 1) ? opt(*g, 1) : opt(*g, 4);
        const std::optional<When::Half> hint = halfHint(scan);
        if (!word && (group(*g, 2).starts_with("0") || (!hint && *hour >= 8))) word = "24";
        return When::minutes(*hour, *minute, word, hint);
    }
    if (const auto g = scan.may("am|pm|a.m|p.m") ? DateScan::first(markedClock, scan.text) : std::nullopt) {
        const std::optional<int> hour = smallNumber(opt(*g, 1));
        if (!hour) return std::nullopt;
        return When::minutes(*hour, 0, platform::lowercased(group(*g, 2)), halfHint(scan));
    }
    if (const auto g = scan.may("at |after |before |around |by ") ? DateScan::first(bareClock, scan.text) : std::nullopt) {
        const std::optional<int> hour = smallNumber(opt(*g, 1));
        if (!hour) return std::nullopt;
        return When::minutes(*hour, 0, std::nullopt, halfHint(scan));
    }
    return std::nullopt;
}

std::optional<When::Range> stretchOfText(const Scan& scan) {
    if (!scan.cues.digit()) return std::nullopt;
    const bool si = scan.may("시");
    if (const auto g = si ? DateScan::first(koreanRange, scan.text) : std::nullopt) {
        return stretchOf({opt(*g, 2), opt(*g, 3), opt(*g, 1)}, {opt(*g, 5), opt(*g, 6), opt(*g, 4)}, halfHint(scan));
    }
    if (const auto g = si ? DateScan::first(koreanShort, scan.text) : std::nullopt) {
        return stretchOf({opt(*g, 2), std::nullopt, opt(*g, 1)}, {opt(*g, 3), opt(*g, 4), std::nullopt},
                         halfHint(scan));
    }
    if (const auto g = si && scan.may("사이") ? DateScan::first(koreanBetween, scan.text) : std::nullopt) {
        return stretchOf({opt(*g, 2), opt(*g, 3), opt(*g, 1)}, {opt(*g, 4), opt(*g, 5), std::nullopt}, halfHint(scan));
    }
    // Each English stretch begins with its first word (a digit, "between",
    // "from"); a range needs its closing half-day word.
    static constexpr std::array<std::string_view, 3> starts = {"0|1|2|3|4|5|6|7|8|9", "between", "from"};
    static constexpr std::array<std::string_view, 3> needs = {"am|pm|a.m|p.m", "between", "from"};
    const std::array<const Find::Pattern*, 3> patterns = {&englishRange, &englishBetween, &englishFrom};
    for (std::size_t i = 0; i < patterns.size(); ++i) {
        const Find::Pattern& pattern = *patterns[i];
        if (!scan.may(needs[i])) continue;
        const auto g = scan.cues.foldsToAscii() ? DateScan::first(pattern, scan.text)
                                                : DateScan::firstAt(pattern, scan.text, starts[i]);
        if (g) {
            std::optional<std::string> w1 = opt(*g, 3);
            std::optional<std::string> w2 = opt(*g, 6);
            if (w1) w1 = platform::lowercased(*w1);
            if (w2) w2 = platform::lowercased(*w2);
            return stretchOf({opt(*g, 1), opt(*g, 2), w1}, {opt(*g, 4), opt(*g, 5), w2}, halfHint(scan));
        }
    }
    return std::nullopt;
}

std::optional<int> durationOf(const Scan& scan) {
    if (scan.may("half|반") && DateScan::has(halfHour, scan.text)) return 30;
    if (const auto g = scan.may("시간") ? DateScan::first(koreanHours, scan.text) : std::nullopt) {
        const std::optional<int> hours = numberWord(opt(*g, 1));
        if (hours) return *hours * 60 + (took(*g, 2) ? 30 : 0);
        return std::nullopt;
    }
    if (const auto g = scan.may("hour|hr") ? DateScan::first(englishHours, scan.text) : std::nullopt) {
        const std::optional<int> hours = numberWord(platform::lowercased(group(*g, 1)));
        if (hours) return *hours * 60;
        return std::nullopt;
    }
    if (!scan.cues.digit()) return std::nullopt;
    if (const auto g = scan.may("분") ? DateScan::first(koreanMinutes, scan.text) : std::nullopt) return smallNumber(opt(*g, 1));
    if (const auto g = scan.may("min") ? DateScan::first(englishMinutes, scan.text) : std::nullopt) {
        return smallNumber(opt(*g, 1));
    }
    return std::nullopt;
}

}  // namespace

std::optional<int> When::clockIn(std::string_view text) { return clockOf(Scan(text)); }
std::optional<When::Range> When::stretchIn(std::string_view text) { return stretchOfText(Scan(text)); }
std::optional<int> When::durationIn(std::string_view text) { return durationOf(Scan(text)); }


platform::Date When::moment(platform::Date day, int minutes, const platform::Calendar& calendar) {
    const platform::CalendarMath math(calendar);
    // Negative minutes count back from the day, so the split into whole days
    // and a time of day rounds down.
    const long long whole = minutes >= 0 ? minutes / dayMinutes : -((static_cast<long long>(-minutes) + dayMinutes - 1) / dayMinutes);
    const int within = static_cast<int>(static_cast<long long>(minutes) - whole * dayMinutes);
    platform::Date base = day;
    if (whole != 0) {
        base = math.adding(whole, platform::CalendarMath::Unit::day, day)
                   .value_or(day.adding(static_cast<double>(whole) * dayMinutes * 60.0));
    }
    if (const auto set = math.settingTime(within / 60, within % 60, base)) return *set;
    return base.adding(static_cast<double>(within) * 60.0);
}

namespace {

// Marker brackets and runs of spaces out of the reader's rest: each marker
// becomes " ¦ ", then runs of spaces become one.
std::string withoutMarkers(const std::string& rest) {
    std::string out;
    out.reserve(rest.size() + 16);
    const std::string_view open = "⟦";
    const std::string_view close = "⟧";
    for (std::size_t i = 0; i < rest.size();) {
        if (rest.compare(i, open.size(), open) == 0) {
            std::size_t j = i + open.size();
            while (j < rest.size() && rest[j] >= '0' && rest[j] <= '9') ++j;
            if (j > i + open.size() && rest.compare(j, close.size(), close) == 0) {
                out += " ¦ ";
                i = j + close.size();
                continue;
            }
        }
        out += rest[i++];
    }
    std::string tidy;
    tidy.reserve(out.size());
    for (const char c : out) {
        if (c == ' ' && !tidy.empty() && tidy.back() == ' ') continue;
        tidy += c;
    }
    return tidy;
}

// Moves the clock times of a reading from the zone a zone word names into
// the reader's own zone, on the first day read (or today), so that summer
// time counts on the day itself.
void convertZone(When& when, std::string_view identifier, platform::Date now, const platform::Calendar& calendar) {
    const platform::Calendar there{"gregorian", std::string(identifier), calendar.locale};
    const platform::CalendarMath here(calendar);
    const platform::CalendarMath away(there);
    const platform::Date day = when.days.empty() ? here.startOfDay(now) : when.days.front();
    const auto parts = here.components(day);
    const std::optional<platform::Date> dayThere = away.date(parts.year, parts.month, parts.day);
    if (!dayThere) {
        when.unsure = true;
        return;
    }
    // The shift in minutes between the two zones' clocks at the moment meant.
    const int at = when.clock ? *when.clock : when.between ? when.between->lower : 0;
    const platform::Date moment = When::moment(*dayThere, at, there);
    const auto local = here.components(moment);
    const auto localDay = here.startOfDay(moment);
    const auto days = here.daysBetween(day, localDay);
    if (!days) {
        when.unsure = true;
        return;
    }
    const int shifted = static_cast<int>(*days) * dayMinutes + local.hour * 60 + local.minute;
    const int delta = shifted - at;
    // The day moves with the clock when the time crosses midnight.
    int dayShift = 0;
    if (when.clock) {
        int c = *when.clock + delta;
        while (c < 0) {
            c += dayMinutes;
            --dayShift;
        }
        while (c >= dayMinutes && *when.clock < dayMinutes) {
            c -= dayMinutes;
            ++dayShift;
        }
        when.clock = c;
    } else if (when.between) {
        int lower = when.between->lower + delta;
        int upper = when.between->upper + delta;
        while (lower < 0) {
            lower += dayMinutes;
            upper += dayMinutes;
            --dayShift;
        }
        while (lower >= dayMinutes) {
            lower -= dayMinutes;
            upper -= dayMinutes;
            ++dayShift;
        }
        when.between = When::Range{lower, std::min(upper, dayMinutes)};
    }
    if (dayShift != 0) {
        if (when.days.empty()) when.days.push_back(day);
        for (platform::Date& d : when.days) d = here.adding(dayShift, platform::CalendarMath::Unit::day, d).value_or(d);
    }
}

}  // namespace

When When::parse(std::string_view text, platform::Date now, const platform::Calendar& calendar) {
    When when;
    std::string t1 = platform::lowercased(DateScan::lastCharacters(text, lastCharacters));
    t1 = platform::replacedAll(t1, "’", "'");
    t1 = SpokenTime::plain(t1);
    const DateScan::Cues cues1(t1);
    const std::string t2 = cues1.may("말고|not |except ") ? DateScan::replace(notThisDay, t1, " ") : t1;

    const DateReader reader(t2, now, calendar, false);
    const Dates dates = reader.dates();
    const std::vector<Dates::Found> marks = dates.marks();
    when.unsure = dates.unsure;
    for (const Dates::Found& found : marks) when.days.insert(when.days.end(), found.days.begin(), found.days.end());
    std::sort(when.days.begin(), when.days.end());
    when.days.erase(std::unique(when.days.begin(), when.days.end()), when.days.end());
    when.wholeWeek = !marks.empty() && std::all_of(marks.begin(), marks.end(), [](const Dates::Found& f) {
        return f.kind == Dates::Kind::week || f.kind == Dates::Kind::month ||
               (f.kind == Dates::Kind::range && f.days.size() >= 3);
    });

    const Scan t4(withoutMarkers(dates.rest));

    if (const auto stretch = stretchOfText(t4)) {
        when.between = stretch;
    } else if (const auto c = clockOf(t4)) {
        if (t4.cues.digit() && DateScan::has(afterClock, t4.text)) {
            // A stretch stays within the day: "after" a late time runs to the
            // day's end, and "after" a time in the small hours past the day is
            // no stretch at all, so the time itself is kept.
            if (*c < dayMinutes) {
                when.between = Range{*c, dayMinutes};
            } else {
                when.clock = c;
            }
        } else if (t4.cues.digit() && DateScan::has(beforeClock, t4.text)) {
            when.between = Range{0, std::min(std::max(*c, 1), dayMinutes)};
        } else {
            when.clock = c;
        }
    }
    when.duration = durationOf(t4);

    if (marks.empty() && t4.may("시간|분|hour|min")) {
        if (const auto g = DateScan::first(fromNow, t4.text)) {
            std::optional<int> offset;
            if (took(*g, 1)) {
                if (const auto hours = numberWord(opt(*g, 1))) {
                    offset = *hours * 60 + (took(*g, 2) ? 30 : smallNumber(opt(*g, 3)).value_or(0));
                }
            } else if (took(*g, 4) || took(*g, 6)) {
                offset = smallNumber(took(*g, 4) ? opt(*g, 4) : opt(*g, 6));
            } else if (const auto hours = numberWord(took(*g, 5) ? opt(*g, 5) : opt(*g, 7))) {
                offset = *hours * 60;
            }
            if (offset && *offset >= 1 && *offset <= longestOffset) {
                const platform::CalendarMath math(calendar);
                if (const auto at = math.adding(*offset, platform::CalendarMath::Unit::minute, now)) {
                    const platform::CalendarMath::Components c = math.components(*at);
                    when.days = {math.startOfDay(*at)};
                    when.clock = c.hour * 60 + c.minute;
                    when.part.reset();
                    when.between.reset();
                    when.duration.reset();
                    return when;
                }
            }
        }
    }

    if (when.clock || when.between) {
        // A clock said in another zone is moved into the reader's zone; an
        // abbreviation no table knows leaves it as written, in doubt.
        const auto zoned = [&t4]() -> std::optional<Find::Groups> {
            if (!t4.may(clockZoneWords)) return std::nullopt;
            if (t4.cues.foldsToAscii()) return DateScan::first(zoneAfterClock, t4.text);
            return DateScan::firstAt(zoneAfterClock, t4.text, clockStarts);
        };
        const std::string_view tail = text.substr(text.size() > 4096 ? text.size() - 4096 : 0);
        if (const auto g = zoned()) {
            const std::string word = group(*g, 1);
            for (const DateWords::ClockZone& z : DateWords::clockZones) {
                if (word != z.word) continue;
                if (z.identifier != calendar.timeZone) convertZone(when, z.identifier, now, calendar);
                break;
            }
        } else if (const auto a = tail.find('T') != std::string_view::npos ? DateScan::first(abbreviationAfterClock, tail)
                                                                             : std::nullopt) {
            const std::string word = platform::lowercased(group(*a, 1));
            const bool known = std::any_of(DateWords::clockZones.begin(), DateWords::clockZones.end(),
                                           [&](const DateWords::ClockZone& z) { return z.word == word; });
            if (!known) when.unsure = true;
        }
    }

    if (!when.clock && !when.between) {
        const Scan s2(t2);
        if (t4.may(lunchNeed) && DateScan::has(lunchWord, t4.text)) {
            when.part = Part::lunch;
        } else if (t4.may(morningWordNeed) && DateScan::has(morningWord, t4.text)) {
            when.part = Part::morning;
        } else if (s2.may(eveningWordNeed) && DateScan::has(eveningWord, s2.text)) {
            when.part = Part::evening;
        } else if (t4.may(afternoonNeed) && DateScan::has(afternoonWord, t4.text)) {
            when.part = Part::afternoon;
        }
    }
    return when;
}

std::optional<int> When::weekdayIndex(std::string_view word) { return DateReader::weekdayIndex(word); }

platform::Date When::monday(platform::Date of, const platform::Calendar& calendar) {
    return DateReader::monday(of, calendar);
}

}  // namespace velmoran
