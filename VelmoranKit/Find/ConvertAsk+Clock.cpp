// The clock and day readers of conversion requests: clock times across time
// zones and the time now in a zone; days some days, weeks, months or years
// away, and countdowns.
#include <algorithm>
#include <charconv>

#include "Platform/Foundation/Calendar.hpp"
#include "Platform/Foundation/CalendarMath.hpp"
#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Find/Conversion.hpp"
#include "VelmoranKit/Find/ConvertAsk.hpp"
#include "VelmoranKit/Find/ConvertWords.hpp"
#include "VelmoranKit/Find/Marked.hpp"
#include "VelmoranKit/Text/TextScan.hpp"
#include "VelmoranKit/Text/DateReader.hpp"
#include "VelmoranKit/Text/When.hpp"

namespace velmoran {

namespace {

using Groups = Find::Groups;

// Returns one shared empty optional for a missing match or an out-of-range index. Returning by
// reference lets callers test and read groups without copying.
const std::optional<std::string>& group(const std::optional<Groups>& g, std::size_t i) {
    static const std::optional<std::string> none;
    return g && i < g->size() ? (*g)[i] : none;
}


// --- clock --------------------------------------------------------------------

const Find::Pattern clockTime{
    R"((?:(?:오전|오후|새벽|아침|저녁|밤|午前|午後) ?)?[0-9]{1,2}(?:시|時)(?: ?(?:반|半)| ?[0-9]{1,2}(?:분|分))?|(?<![0-9:])[0-9]{1,2}(?::[0-9]{2})? ?(?:am|pm|a\.m\.|p\.m\.)(?![a-z])|(?<![0-9:.])[0-9]{1,2}:[0-9]{2}(?![0-9:])|\bnoon\b|\bmidnight\b|정오|자정|正午)"};
// Lets clock go on when no clock time was marked but the text asks about the time, as in "time in
// tokyo".
const Find::Pattern timeAsked{R"(\btime\b|시간|時間|몇 ?시|何 ?時|\bnow\b|지금|今)"};
// One or two lower-case words of 4 to 15 letters. The callback keeps only those that Zone::city
// can name.
const Find::Pattern cityName{"(?<![a-z])([a-z]{4,15}(?: [a-z]{4,15})?)(?![a-z])"};

#define VELMORAN_ZH "⟦([zh])(.)⟧"
#define VELMORAN_TW "(?: time| 시간| 時間|時間)?"
#define VELMORAN_END "(?:으로|로|은|는|で|では|は)?)?(?: ?(?:몇 ?시|何 ?時)(?:야|지|임|니|예요|에요|ですか|になる)?)?$"
// Group 1 is the time index and groups 2 and 3 the first place kind and index. Groups 4 and 5 hold
// a target after "in/to/=/is", and groups 6 and 7 a target after a bare space. Example: "⟦t①⟧ ⟦z②⟧
// in ⟦h③⟧" gives group 1 "①", group 3 "②" and group 5 "③".
const Find::Pattern timeFirst{"^⟦t(.)⟧ ?(?:in |at )?" VELMORAN_ZH VELMORAN_TW "(?: (?:in|to|=|is) " VELMORAN_ZH
                              VELMORAN_TW "| " VELMORAN_ZH VELMORAN_TW VELMORAN_END};
// Groups 1 and 2 are the first place, group 3 is the time index, and groups 4 and 5 are an
// optional target place.
const Find::Pattern zoneFirst{"^" VELMORAN_ZH VELMORAN_TW
                              "(?:의|の|기준)? ?⟦t(.)⟧(?:은|는|이면|면|は|이|가)?(?: ?(?:in|to|=|is) | )?(?:" VELMORAN_ZH
                              VELMORAN_TW VELMORAN_END};
#undef VELMORAN_ZH
#undef VELMORAN_TW
#undef VELMORAN_END
// Matches a time followed by "in" or "at" and a zone, not the user's own place. clock reads that
// zone as the target when no second place follows.
const Find::Pattern timeThenZone{"^⟦t.⟧ ?(?:in|at) ⟦z"};
// The normalised text stands 何 apart as a word ("東京は今 何 時"), so a
// space may come before it as well as after it.
const Find::Pattern timeNow{
    "^(?:time in|current time in|the time in|now in) ⟦z(.)⟧$|^⟦z(.)⟧ (?:time|now|time now)$|"
    "^⟦z(.)⟧ ?(?:시간|지금 ?시간|현재 ?시간|지금 몇 ?시|時間|は今 ?何 ?時|今 ?何 ?時|の時間)$"};

// What a place placeholder names: a zone, the user's own (an empty optional
// inside), or nothing readable (nullopt outside).
std::optional<std::optional<Zone>> place(const Marked& marked, const std::optional<std::string>& index) {
    // Returns nullopt when there is no index, no mark at that index, or a mark that is not a
    // place.
    if (!index) return std::nullopt;
    const Marked::Mark* mark = marked.mark(*index);
    if (mark == nullptr) return std::nullopt;
    if (const auto* zone = std::get_if<Marked::Place>(mark)) return std::optional<Zone>(zone->zone);
    if (std::holds_alternative<Marked::Here>(*mark)) return std::optional<Zone>();
    return std::nullopt;
}

// --- days ---------------------------------------------------------------------

const Find::Pattern dayCue{"day|week|month|year|until|till|til|일|주|달|개월|년|며칠|까지|日|週|月|年|まで"};
const Find::Pattern countedFrom{
    "^(?:what(?:'s| is) )?(?:the date )?([0-9]{1,4}) (days?|weeks?|months?|years?) (from|after|before|past) (.{2,30})$"};
const Find::Pattern countedFromToday{
    "^([0-9]{1,4}) (days?|weeks?|months?|years?) (?:from now|from today|later)$|^in ([0-9]{1,4}) "
    "(days?|weeks?|months?|years?)$"};
const Find::Pattern koreanCounted{
    "^(?:(.{1,20}?)(?:부터|에서|로부터) ?|(.{1,20}?) )?([0-9]{1,4}) ?(일|주일|주|개월|달|년) ?(뒤|후|전|이후|이전)(?:는|가|은)?"
    "(?: ?(?:며칠|몇 ?일|언제|날짜))?(?:이야|야|지|임)?$"};
const Find::Pattern countdown{
    "^(?:how many )?(?:days|day count|countdown) (?:until|till|til|to|before|left until|left till) (.{2,30})$|"
    "^how long (?:until|till|til) (.{2,30})$|^(.{2,30}?) countdown$"};
const Find::Pattern koreanCountdown{
    "^(.{1,20}?)(?:까지|까진) ?(?:며칠|몇 ?일|d-?day)(?: ?남았(?:어|지|나|니|음)?| ?남음| ?남은 ?날)?(?:이야|야)?$|"
    "^d-?day ?(.{1,20})$"};
// Words that anchor at the start of today without going through DateReader.
const Find::Pattern today{"^(?:now|today|오늘|지금)$"};
// After DateReader, the anchor text must be nothing but its one date placeholder, optionally with
// "the/on/this" or 날/당일.
const Find::Pattern onlyTheDay{"^ ?(?:the |on |this )?⟦[0-9]+⟧ ?(?:날|당일)?$"};

// Counts must lie between 1 and this bound.
constexpr int longestCount = 5000;

struct UnitWord {
    std::string_view word;
    platform::CalendarMath::Unit unit;
    // Weeks are stored as day units, seven per week, so a week count is scaled into days before
    // adding.
    int days;  // a week is seven days
};
constexpr UnitWord unitWords[] = {
    {"day", platform::CalendarMath::Unit::day, 1},     {"days", platform::CalendarMath::Unit::day, 1},
    {"일", platform::CalendarMath::Unit::day, 1},      {"week", platform::CalendarMath::Unit::day, 7},
    {"weeks", platform::CalendarMath::Unit::day, 7},   {"주", platform::CalendarMath::Unit::day, 7},
    {"주일", platform::CalendarMath::Unit::day, 7},    {"month", platform::CalendarMath::Unit::month, 1},
    {"months", platform::CalendarMath::Unit::month, 1}, {"달", platform::CalendarMath::Unit::month, 1},
    {"개월", platform::CalendarMath::Unit::month, 1},  {"year", platform::CalendarMath::Unit::year, 1},
    {"years", platform::CalendarMath::Unit::year, 1},  {"년", platform::CalendarMath::Unit::year, 1},
};

struct DayReading {
    platform::Date now;
    const platform::Calendar& calendar;
    platform::CalendarMath math;

    platform::Date startOfToday() const { return math.startOfDay(now); }

    // Accepts a phrase only when it names one single day with nothing else left over. An unsure
    // reading, several marks, or a range of days all give nullopt.
    std::optional<platform::Date> anchor(std::string_view text) const {
        const std::string t(platform::trimWhitespace(text));
        if (Find::has(today, t)) return startOfToday();
        const Dates dates = DateReader(t, now, calendar, false).dates();
        if (dates.unsure) return std::nullopt;
        const auto marks = dates.marks();
        if (marks.size() != 1 || marks.front().kind != Dates::Kind::day || marks.front().days.size() != 1) {
            return std::nullopt;
        }
        if (!Find::has(onlyTheDay, dates.rest)) return std::nullopt;
        return marks.front().days.front();
    }

    // Example: count "2", unit "weeks" and back set add -14 day units to from. A leading "-"
    // passes the digit check, but the parsed value is below 1, so it gives nullopt.
    std::optional<Conversion> moved(std::string_view count, std::string_view unit, platform::Date from,
                                    bool back) const {
        std::string_view digits = count;
        if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
        if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            return std::nullopt;
        }
        long long n = 0;
        const auto [end, ec] = std::from_chars(count.data() + (count.front() == '+' ? 1 : 0), count.data() + count.size(), n);
        if (ec != std::errc() || end != count.data() + count.size() || n < 1 || n > longestCount) return std::nullopt;
        const UnitWord* word = nullptr;
        for (const UnitWord& w : unitWords) {
            if (w.word == unit) word = &w;
        }
        if (word == nullptr) return std::nullopt;
        // Calendar arithmetic can fail, and then no day is returned.
        const auto date = math.adding((back ? -n : n) * word->days, word->unit, from);
        if (!date) return std::nullopt;
        return Conversion{Conversion::Day{*date}};
    }
};

}  // namespace

std::optional<Conversion> ConvertAsk::clock(std::string_view text) {
    Marked marked{std::string(text), {}};
    // Clock times are marked first. Without a time mark or a time word, clock stops before any
    // place marking.
    marked.mark(clockTime, 't', [](const Groups& g) -> std::optional<Marked::Mark> {
        if (g.empty() || !g.front()) return std::nullopt;
        std::string t = *g.front();
        // Japanese clock words are rewritten to their Korean forms so that When::clockIn reads one
        // set of words.
        for (const auto& [from, to] : {std::pair<std::string_view, std::string_view>{"午前", "오전"},
                                       {"午後", "오후"}, {"時", "시"}, {"分", "분"}, {"半", "반"}, {"正午", "정오"}}) {
            t = platform::replacedAll(t, from, to);
        }
        const auto minutes = When::clockIn(t);
        if (!minutes) return std::nullopt;
        // Folds any minute count into 0 to 1439: -30 becomes 1410 and 1440 becomes 0.
        return Marked::Time{((*minutes % 1440) + 1440) % 1440};
    });
    if (marked.marks.empty() && !Find::has(timeAsked, marked.text)) return std::nullopt;
    marked.mark(MarkPatterns::shared().here, 'h', [](const Groups&) -> std::optional<Marked::Mark> { return Marked::Here{}; });
    marked.mark(MarkPatterns::shared().zones, 'z', [](const Groups& g) -> std::optional<Marked::Mark> {
        if (g.size() < 2 || !g[1]) return std::nullopt;
        auto zone = Zone::named(*g[1]);
        if (!zone) return std::nullopt;
        return Marked::Place{std::move(*zone)};
    });
    // Runs after the named-zone pass, so it sees only text the earlier passes have not already
    // replaced by placeholders.
    marked.mark(cityName, 'z', [](const Groups& g) -> std::optional<Marked::Mark> {
        if (g.size() < 2 || !g[1]) return std::nullopt;
        auto zone = Zone::city(*g[1]);
        if (!zone) return std::nullopt;
        return Marked::Place{std::move(*zone)};
    });
    const std::string& t = marked.text;
    const auto minutes = [&](const std::optional<std::string>& index) -> std::optional<int> {
        const auto* time = marked.markOf<Marked::Time>(index);
        if (time == nullptr) return std::nullopt;
        return time->minutes;
    };

    // An unreadable first place aborts, while an unreadable second place only leaves the target
    // empty. When both places are the user's own, there is nothing to convert.
    if (const auto g = Find::first(timeFirst, t)) {
        if (const auto at = minutes(group(g, 1))) {
            const auto source = place(marked, group(g, 3));
            if (!source) return std::nullopt;
            std::optional<Zone> from = *source;
            std::optional<Zone> to;
            const auto& second = group(g, 5) ? group(g, 5) : group(g, 7);
            if (second) {
                if (const auto target = place(marked, second)) to = *target;
            }
            // Example: "3pm in tokyo" means 3pm in Tokyo, so Tokyo becomes the source and the
            // target is left as the user's own zone.
            if (!second && Find::has(timeThenZone, t)) {
                to = from;
                from.reset();
            }
            if (!from && !to) return std::nullopt;
            return Conversion{Conversion::Clock{*at, from, to}};
        }
    }
    // Unlike timeFirst, an unreadable target place here aborts the whole reading.
    if (const auto g = Find::first(zoneFirst, t)) {
        if (const auto at = minutes(group(g, 3))) {
            const auto source = place(marked, group(g, 2));
            if (!source) return std::nullopt;
            std::optional<Zone> to;
            if (group(g, 5)) {
                const auto target = place(marked, group(g, 5));
                if (!target) return std::nullopt;
                to = *target;
            }
            if (!*source && !to) return std::nullopt;
            return Conversion{Conversion::Clock{*at, *source, to}};
        }
    }
    // Exactly one of the three alternatives captures an index. A user's-own mark is not a Place,
    // so it gives nullopt.
    if (const auto g = Find::first(timeNow, t)) {
        const auto& index = group(g, 1) ? group(g, 1) : group(g, 2) ? group(g, 2) : group(g, 3);
        const auto* zone = marked.markOf<Marked::Place>(index);
        if (zone == nullptr) return std::nullopt;
        return Conversion{Conversion::Now{zone->zone}};
    }
    return std::nullopt;
}

std::optional<Conversion> ConvertAsk::day(std::string_view text, platform::Date now,
                                          const platform::Calendar& calendar) {
    // A quick word test skips the pattern work for texts with no day, week, month, year or "until"
    // word.
    if (!Find::has(dayCue, text)) return std::nullopt;
    const std::string t = ConvertWords::japaneseDays(text);
    const DayReading reading{now, calendar, platform::CalendarMath(calendar)};

    if (const auto g = Find::first(countedFrom, t)) {
        if (const auto from = reading.anchor(*group(g, 4))) {
            // Only "before" counts backwards; "from", "after" and "past" count forwards.
            return reading.moved(*group(g, 1), *group(g, 2), *from, *group(g, 3) == "before");
        }
    }
    if (const auto g = Find::first(countedFromToday, t)) {
        const auto& count = group(g, 1) ? group(g, 1) : group(g, 3);
        const auto& unit = group(g, 2) ? group(g, 2) : group(g, 4);
        if (count && unit) return reading.moved(*count, *unit, reading.startOfToday(), false);
    }
    if (const auto g = Find::first(koreanCounted, t)) {
        // The Korean anchor comes either with 부터/에서/로부터 or followed by a space. With no anchor,
        // the count runs from today, and an anchor that cannot be read aborts.
        const auto& anchorText = group(g, 1) ? group(g, 1) : group(g, 2);
        platform::Date base = reading.startOfToday();
        if (anchorText) {
            const auto day = reading.anchor(*anchorText);
            if (!day) return std::nullopt;
            base = *day;
        }
        // 전 and 이전 both end in 전 and count backwards; 뒤, 후 and 이후 count forwards.
        return reading.moved(*group(g, 3), *group(g, 4), base, group(g, 5)->ends_with("전"));
    }
    auto g = Find::first(countdown, t);
    if (!g) g = Find::first(koreanCountdown, t);
    if (!g) return std::nullopt;
    std::optional<std::string> target;
    // Takes whichever alternative captured the target.
    for (std::size_t i = 1; i < g->size() && !target; ++i) target = (*g)[i];
    if (!target) return std::nullopt;
    const auto day = reading.anchor(*target);
    // A countdown target may be today but not a day already past.
    if (!day || *day < reading.startOfToday()) return std::nullopt;
    return Conversion{Conversion::Until{*day}};
}

}  // namespace velmoran
