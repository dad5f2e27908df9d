// The passes that read amounts and spans: offsets from today or from a day
// already read, whole months, and ranges between or up to days already read.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "VelmoranKit/Text/DateReader+Passes.hpp"
#include "VelmoranKit/Text/DateWords.hpp"

namespace velmoran {

namespace {

using platform::Date;
using Found = Dates::Found;
using Unit = platform::CalendarMath::Unit;

// One Korean amount: a count and a unit, or a word that is an amount by itself.
constexpr std::string_view amount =
    "(?:(?:[0-9]{1,4}|한|두|세|석|네|넉|다섯|여섯|일곱|여덟|아홉|열) ?(?:주일|주간|주|개월|달|년|일)|하루|이틀|사흘|나흘|닷새|엿새|이레|여드레|아흐레|열흘|보름|일주일|반년)";
constexpr std::string_view offsetEnding =
    "(?![가-힣])|(?=에|엔|가|이|는|은|의|로|부터|까지|면|쯤|도|날|며칠|무슨|언제|몇)";
// One count, as digits or an English count word, in one capture group; an English amount holds up
// to two counted units, as count and unit groups 1–2, then 3–4 for the ", and" form or 5–6 for the
// plain-space form, which is why `spans` looks at `i + 2` and `i + 4`.
const std::string englishCount = "([0-9]{1,4}|" + DateWords::alternation(DateWords::englishCounts) + ")";
const std::string englishAmount = englishCount + " (day|week|month|year)s?(?:,? and " + englishCount +
                                  " (day|week|month|year)s?| " + englishCount + " (day|week|month|year)s?)?";

// A Korean word that is an amount by itself, with its unit and count in that unit.
struct FixedAmount {
    std::string_view word;
    Unit unit;
    int value;
};

// Looked up by `parts` before it tries a counted piece; "일주일" is kept as seven days and "반년" as
// six months.
constexpr std::array<FixedAmount, 13> fixedAmounts = {{
    {"하루", Unit::day, 1},
    {"이틀", Unit::day, 2},
    {"사흘", Unit::day, 3},
    {"나흘", Unit::day, 4},
    {"닷새", Unit::day, 5},
    {"엿새", Unit::day, 6},
    {"이레", Unit::day, 7},
    {"여드레", Unit::day, 8},
    {"아흐레", Unit::day, 9},
    {"열흘", Unit::day, 10},
    {"보름", Unit::day, 15},
    {"일주일", Unit::day, 7},
    {"반년", Unit::month, 6},
}};

// A Korean month word must not be the start of a part of the month ('다음 달
// 초', '3월 첫째 주') and must end where a word ends.
constexpr std::string_view monthEnding =
    "(?! ?(?:초|중순|하순|말|[0-9첫둘셋넷마]))(?=에|엔|중|부터|까지|은|는|도|이나|의|내|안|쯤|이|가|언제|일정|뭐|할|[^가-힣]|$)";

// A span holds at most 63 days.
constexpr long long longestSpan = 62;
// The number of days an open-ended range ("from ⟦0⟧ on") lists, starting at its first day.
constexpr int rangeLength = 14;

// Used by `parts` to split an amount phrase, of up to three amounts, into its pieces.
const Find::Pattern amountPiece{std::string(amount)};
// Anchored at both ends, so it matches only a whole piece: group 1 is the count, group 2 the unit.
const Find::Pattern countedAmount{"^([0-9]{1,4}|한|두|세|석|네|넉|다섯|여섯|일곱|여덟|아홉|열) ?(주일|주간|주|개월|달|년|일)$"};
// Group 1 holds the one to three amounts and group 2 the direction word; only "전" counts
// backwards.
const std::string fromTodayText = "(" + std::string(amount) + "(?: ?" + std::string(amount) + "){0,2}) ?(뒤|후|있다가|지나서|전)(?:" +
                                  std::string(offsetEnding) + ")";
const Find::Pattern fromToday{fromTodayText};
// Group 1 is the marker's digits, so the amount and direction of `fromTodayText` move to groups 2
// and 3.
const Find::Pattern fromMarker{"⟦([0-9]+)⟧ ?(?:부터|에서부터|에서|로부터|기준으로|기준|의)? ?" + fromTodayText};
// Group 1 is the whole years before ".5"; group 2 is the optional direction.
const Find::Pattern halfYears{R"(\b(?:in )?([0-9]{1,2})\.5 years?(?: (from now|from today|later|ago))?\b)"};
// Groups 1–6 are the amount, group 7 the direction word and group 8 the marker's digits.
const Find::Pattern amountAfterMarker{R"(\b)" + englishAmount + R"( (from|after|before|since) ⟦([0-9]+)⟧)"};
const Find::Pattern inAmount{R"(\bin )" + englishAmount + R"(\b(?!'))"};
// Group 7 is the direction; "ago" and "before today" count backwards.
const Find::Pattern directedAmount{R"(\b)" + englishAmount + R"( (from now|from today|later|ago|before today)\b)"};

const std::string yearWords = "재작년|작년|지난 ?해|올해|금년|이번 ?해|내년|다음 ?해|후년|내후년";
const Find::Pattern relativeMonth{"(다다음|다음 ?다음|다음|담|이번|요번|지지난|저저번|지난|저번) ?달" + std::string(monthEnding)};
// Group 1 is a four-digit year, group 2 a year word and group 3 the month number; the lookbehind
// keeps a month from starting inside a longer number.
const Find::Pattern numberedMonth{"(?:(20[0-9]{2}) ?년 ?|(" + yearWords + ") ?)?(?<![0-9])([0-9]{1,2}) ?월" +
                                  std::string(monthEnding)};
const Find::Pattern englishRelativeMonth{R"(\b(next|this|last) month\b)"};
// The lookahead leaves a month name followed by a number (a day) to other passes.
const Find::Pattern englishNamedMonth{R"(\b(?:in|for|during) ()" + DateWords::alternation(DateWords::englishMonths) +
                                      R"()\b(?! [0-9]))"};

// 'from ⟦0⟧ to ⟦1⟧' is one range: read without its "from", the range
// marker left behind would be read again as the days after the range.
const Find::Pattern fromMarkerToMarker{R"(\bfrom ⟦([0-9]+)⟧ ?(?:~|-|–|to|through|until|thru|till) ?⟦([0-9]+)⟧)"};
// Groups 1 and 2 are the two markers; a closing "까지" or "まで" is taken with the range.
const Find::Pattern markerToMarker{R"(⟦([0-9]+)⟧ ?(?:~|-|–|부터|에서|から|to|through|until|thru|till) ?⟦([0-9]+)⟧ ?(?:까지|まで)?)"};
const Find::Pattern betweenMarkers{R"(\bbetween ⟦([0-9]+)⟧ and ⟦([0-9]+)⟧)"};
// One day next to a day already read ("the day after ⟦0⟧").
const Find::Pattern dayNextToMarker{R"(\b(?:the )?day (after|before) ⟦([0-9]+)⟧)"};
// Korean forms put the marker in group 1, before the word; English forms put it in group 2, after
// the word.
const Find::Pattern fromMarkerOn{R"(⟦([0-9]+)⟧ ?(?:이후|부터는?|넘어서|지나서)|\b(?:after|from|since|starting(?: on)?) ⟦([0-9]+)⟧)"};
// Korean: marker in group 1, word in group 2; English: word in group 3, marker in group 4.
const Find::Pattern upToMarker{R"(⟦([0-9]+)⟧ ?(이전|전에|전까지|까지)|\b(before|by|until|till) ⟦([0-9]+)⟧)"};
// What every match of each of these holds, so that a text without it is not searched.
constexpr std::string_view markerToMarkerNeed =
    "⟧~|⟧ ~|⟧-|⟧ -|⟧–|⟧ –|⟧부터|⟧ 부터|⟧에서|⟧ 에서|⟧から|⟧ から|⟧t|⟧ t|⟧u|⟧ u";
constexpr std::string_view fromMarkerOnNeed = "이후|부터|넘어서|지나서|after ⟦|from ⟦|since ⟦|starting";
constexpr std::string_view upToMarkerNeed = "전|까지|before ⟦|by ⟦|until ⟦|till ⟦";

// True only for a group that exists and took part in the match.
bool present(const Find::Groups& g, std::size_t i) { return i < g.size() && g[i].has_value(); }
std::string_view text(const Find::Groups& g, std::size_t i) {
    // An absent group reads as empty, so comparisons such as `== "전"` are simply false.
    return present(g, i) ? std::string_view(*g[i]) : std::string_view();
}

}  // namespace

// --- offsets --------------------------------------------------------------------

std::optional<std::vector<DateReading::Step>> DateReading::parts(std::string_view amountText) {
    // Turns a Korean amount into steps in the order written: "1주일 3일" gives {day 7} then {day 3}.
    std::vector<Step> steps;
    for (const Find::Groups& piece : DateScan::all(amountPiece, amountText)) {
        const std::string_view word = text(piece, 0);
        bool fixed = false;
        for (const FixedAmount& a : fixedAmounts) {
            if (word == a.word) {
                steps.push_back({a.unit, a.value});
                fixed = true;
                break;
            }
        }
        // A piece that is a fixed word is done; any other must be a counted piece.
        if (fixed) continue;
        const auto counted = DateScan::first(countedAmount, word);
        // One unreadable piece drops the whole amount, so the caller makes no finding.
        if (!counted) return std::nullopt;
        const long long c = number(text(*counted, 1));
        const std::string_view unit = text(*counted, 2);
        if (unit == "년") {
            steps.push_back({Unit::year, c});
        } else if (unit == "개월" || unit == "달") {
            steps.push_back({Unit::month, c});
        } else if (unit == "일") {
            steps.push_back({Unit::day, c});
        } else {
            // The week units ("주", "주간", "주일") become days: "2주" is {day 14}.
            steps.push_back({Unit::day, 7 * c});
        }
    }
    return steps;
}

Date DateReading::base(const Found& anchor) const {
    // A finding with no days gives today as the base.
    if (anchor.days.empty()) return today_;
    const Date r = anchor.days.front();
    // A year the text stated is used as it stands.
    if (!anchor.yearless) return r;
    // A year the reader chose may be the wrong one: take whichever of the two
    // nearest years lies closer to today.
    const Date other = add(r > today_ ? -1 : 1, Unit::year, r);
    // E.g. on 10 January, a yearless 20 December read in the coming year is compared with the one
    // before it, which lies closer to today and is used.
    return std::fabs(other.since(today_)) < std::fabs(r.since(today_)) ? other : r;
}

Date DateReading::move(Date day, const std::vector<Step>& steps, int sign) const {
    // Steps are added one at a time in order, so a day step is counted from the day the month or
    // year step reached; `sign` turns every step around at once.
    for (const Step& step : steps) day = add(sign * step.value, step.unit, day);
    return day;
}

void DateReading::takeOffsets() {

    // Korean offsets need Hangul and one of their direction words.
    const bool korean = hangul_ && may("뒤|후|있다가|지나서|전");
    // The marker form runs before the plain form, since each of its matches holds a plain match
    // that would otherwise be taken alone and leave the marker behind.
    if (korean && may("⟦")) take(fromMarker, [this](const Find::Groups& g, Find::Range, const std::string&) -> std::optional<Found> {
        const Found* a = anchor(g.size() > 1 ? g[1] : std::nullopt);
        // Only an offset from a single day is read.
        if (a == nullptr || a->kind != Dates::Kind::day) return std::nullopt;
        const auto steps = parts(text(g, 2));
        if (!steps) return std::nullopt;
        return one(move(base(*a), *steps, text(g, 3) == "전" ? -1 : 1), false);
    });
    if (korean) take(fromToday, [this](const Find::Groups& g, Find::Range, const std::string&) -> std::optional<Found> {
        const auto steps = parts(text(g, 1));
        if (!steps) return std::nullopt;
        return one(move(today_, *steps, text(g, 2) == "전" ? -1 : 1), false);
    });
    // Every English amount names a day, week, month or year.
    if (!latin_ || !may("day|week|month|year")) return;
    // Runs before the other English patterns, which would read "2.5 years" only from its ".5".
    if (may(".5")) take(halfYears,
         [this](const Find::Groups& g, Find::Range, const std::string&) -> std::optional<Found> {
             // A bare "2.5 years" is no date: it needs a leading "in " or a direction.
             if (text(g, 0).substr(0, 3) != "in " && !present(g, 2)) return std::nullopt;
             const long long k = integer(text(g, 1)).value_or(0);
             const long long sign = text(g, 2) == "ago" ? -1 : 1;
             // For k = 2 this moves 12·2 + 6 = 30 months, backwards for "ago".
             return one(add(sign * (12 * k + 6), Unit::month, today_), false);
         });

    // A unit word becomes a step, weeks as seven days: "2 weeks" is {day 14}.
    const auto by = [](std::string_view count, std::string_view unit) {
        const Unit u = unit == "month" ? Unit::month : unit == "year" ? Unit::year : Unit::day;
        const long long n = number(count);
        return Step{u, unit == "week" ? 7 * n : n};
    };
    // The first count and unit sit at `i` and `i + 1`; a second comes from one of the two optional
    // forms.
    const auto spans = [&](const Find::Groups& g, std::size_t i) {
        std::vector<Step> steps{by(text(g, i), text(g, i + 1))};
        if (present(g, i + 2)) {
            steps.push_back(by(text(g, i + 2), text(g, i + 3)));
        } else if (present(g, i + 4)) {
            steps.push_back(by(text(g, i + 4), text(g, i + 5)));
        }
        return steps;
    };
    if (may("⟦") && may("day after|day before")) {
        take(dayNextToMarker, [this](const Find::Groups& g, Find::Range, const std::string&) -> std::optional<Found> {
            // Group 1 is "after" or "before", group 2 the marker.
            const Found* a = anchor(g.size() > 2 ? g[2] : std::nullopt);
            if (a == nullptr || a->kind != Dates::Kind::day || a->days.empty()) return std::nullopt;
            // Next to the day in the year the reader chose for it, leaning as
            // the reading leans ("the day before christmas" said in March is
            // this December's).
            return one(add(text(g, 1) == "before" ? -1 : 1, Unit::day, a->days.front()), a->absolute);
        });
    }
    if (may("⟦")) take(amountAfterMarker, [&](const Find::Groups& g, Find::Range, const std::string&) -> std::optional<Found> {
        const Found* a = anchor(g.size() > 8 ? g[8] : std::nullopt);
        if (a == nullptr || a->kind != Dates::Kind::day) return std::nullopt;
        // "before" counts back from the anchor; "from", "after" and "since" count forward.
        return one(move(base(*a), spans(g, 1), text(g, 7) == "before" ? -1 : 1), false);
    });
    if (may("in ")) take(inAmount, [&](const Find::Groups& g, Find::Range, const std::string&) {
        // "in" always counts forward from today.
        return one(move(today_, spans(g, 1), 1), false);
    });
    if (may("from now|from today|later|ago|before today")) take(directedAmount, [&](const Find::Groups& g, Find::Range, const std::string&) {
        const std::string_view direction = text(g, 7);
        const int sign = direction == "ago" || direction == "before today" ? -1 : 1;
        return one(move(today_, spans(g, 1), sign), false);
    });
}

std::optional<Found> DateReading::span(Date a, Date b, bool absolute) const {
    // A failed count gives no range.
    const auto n = cal().daysBetween(a, b);
    // A difference of 0 to 62 days gives 1 to 63 days, both ends included: 1 to 3 March gives
    // three days.
    if (!n || *n < 0 || *n > longestSpan) return std::nullopt;
    // The ends go into the stated days; the loop below fills every day.
    Found f{{}, Dates::Kind::range, absolute, false, {a, b}};
    for (long long i = 0; i <= *n; ++i) f.days.push_back(add(i, Unit::day, a));
    return f;
}

// --- whole months -------------------------------------------------------------------

void DateReading::takeMonths() {
    // The first day of this month, used to tell past months from the current and coming ones.
    const Date current = month(0LL);
    const auto whole = [this, current](Date start) {
        Found f{{}, Dates::Kind::month, false, false, {}};
        const auto n = cal().daysBetween(start, last(start));
        if (!n || *n < 0 || *n > 31) return f;
        // Past months, or any month when reading the past, keep every day; otherwise only days
        // from today on are kept. On 20 May, "이번 달" gives 20–31 May and "다음 달" all of June.
        const bool all = past_ || start < current;
        for (long long i = 0; i <= *n; ++i) {
            const Date d = add(i, Unit::day, start);
            if (all || d >= today_) f.days.push_back(d);
        }
        return f;
    };

    if (hangul_ && may("달")) take(relativeMonth, [&](const Find::Groups& g, Find::Range, const std::string&) {
        // `shift` gives the month count for the word, from this month's first day.
        return std::optional(whole(month(static_cast<long long>(shift(text(g, 1))))));
    });
    if (hangul_ && may("월")) take(numberedMonth, [&](const Find::Groups& g, Find::Range, const std::string&) -> std::optional<Found> {
        std::optional<long long> y;
        if (present(g, 1)) {
            y = integer(text(g, 1));
        } else if (present(g, 2)) {
            y = year(text(g, 2));
        }
        // A stated year or year word is passed on; without one, `monthStart` picks the year.
        const std::optional<Date> start = monthStart(integer(text(g, 3)).value_or(0), y);
        if (!start) return std::nullopt;
        return whole(*start);
    });
    if (!latin_) return;
    if (may("month")) take(englishRelativeMonth, [&](const Find::Groups& g, Find::Range, const std::string&) {
        const std::string_view k = text(g, 1);
        // "next" is one month ahead, "last" one back, "this" the current month.
        return std::optional(whole(month(static_cast<long long>(k == "next" ? 1 : k == "last" ? -1 : 0))));
    });
    if (may("in |for |during ")) take(englishNamedMonth,
         [&](const Find::Groups& g, Find::Range, const std::string&) -> std::optional<Found> {
             const std::optional<int> m = month(text(g, 1));
             if (!m) return std::nullopt;
             const std::optional<Date> start = monthStart(*m, std::nullopt);
             if (!start) return std::nullopt;
             return whole(*start);
         });
}

// --- ranges --------------------------------------------------------------------

void DateReading::takeRanges() {
    // Every pattern here holds a marker, so a text without one is not searched.
    if (!may("⟦")) return;
    const auto between = [&](const Find::Groups& g, Find::Range, const std::string&) -> std::optional<Found> {
        // Both markers are read only when the match has at least three groups.
        const Found* a = anchor(g.size() > 2 ? g[1] : std::nullopt);
        const Found* b = anchor(g.size() > 2 ? g[2] : std::nullopt);
        if (a == nullptr || b == nullptr || a->kind != Dates::Kind::day || b->kind != Dates::Kind::day) {
            return std::nullopt;
        }
        if (a->days.empty() || b->days.empty()) return std::nullopt;
        Date from = a->days.front();
        Date to = b->days.front();
        // Two dates without a year whose range has begun ("between march 3
        // and march 5" said on 4 March): the first is this year's.
        if (a->yearless && b->yearless && to < from && !(add(-1, Unit::year, from) > to)) from = add(-1, Unit::year, from);
        // Two weekdays counted from today ("월요일부터 금요일까지", "月曜から金曜まで"
        // said on a Wednesday): the second one falls in the week after the first.
        const auto counted = [this](const Found* f) {
            // The pointer's offset into `found_` is the finding's index, looked up in `upcoming_`.
            return std::find(upcoming_.begin(), upcoming_.end(), static_cast<std::size_t>(f - found_.data())) !=
                   upcoming_.end();
        };
        // Said on a Wednesday, "월요일" gives next Monday and "금요일" this Friday; a week added to
        // Friday makes a Monday-to-Friday range. Not done when reading the past, or where seven
        // days would still leave the end before the start.
        if (!past_ && counted(b) && to < from && !(add(7, Unit::day, to) < from)) to = add(7, Unit::day, to);
        return span(from, to, false);
    };
    if (may("from ⟦")) take(fromMarkerToMarker, between);
    if (may(markerToMarkerNeed)) take(markerToMarker, between);
    if (may("between ⟦")) take(betweenMarkers, between);

    if (may(fromMarkerOnNeed)) take(fromMarkerOn,
         [&](const Find::Groups& g, Find::Range, const std::string&) -> std::optional<Found> {
             // The Korean marker is used when present, else the English one.
             const Found* a = anchor(present(g, 1) ? g[1] : (g.size() > 2 ? g[2] : std::nullopt));
             if (a == nullptr || a->days.empty()) return std::nullopt;
             const std::string_view whole = text(g, 0);
             // Only the English "after" excludes a day anchor; every Korean form, "이후" included,
             // starts on the day itself.
             const bool after = whole.substr(0, 5) == "after";
             Date start;
             std::vector<Date> said;
             if (a->kind == Dates::Kind::day) {
                 const Date d = a->days.front();
                 start = after ? add(1, Unit::day, d) : d;
                 // A single day is stated; a span anchor states nothing.
                 said = {d};
             } else {
                 // A span read with "from", "since", "starting" or "부터"
                 // starts where the span starts; "after", "이후", "넘어서"
                 // and "지나서" start the day after it ends.
                 const bool inclusive = present(g, 2) ? !after : whole.find("부터") != std::string_view::npos;
                 start = inclusive ? a->days.front() : add(1, Unit::day, a->days.back());
             }
             Found f{{}, Dates::Kind::range, false, false, said};
             // The range lists `rangeLength` (14) days from its start, whatever the anchor's
             // length.
             for (int i = 0; i < rangeLength; ++i) f.days.push_back(add(i, Unit::day, start));
             return f;
         });

    if (may(upToMarkerNeed)) take(upToMarker,
         [&](const Find::Groups& g, Find::Range, const std::string&) -> std::optional<Found> {
             const Found* a = anchor(present(g, 1) ? g[1] : (g.size() > 4 ? g[4] : std::nullopt));
             // Up to a month or a range is not read; days and the other kinds go on.
             if (a == nullptr || a->kind == Dates::Kind::month || a->kind == Dates::Kind::range) return std::nullopt;
             if (a->days.empty()) return std::nullopt;
             const std::string_view word = present(g, 2) ? text(g, 2) : text(g, 3);
             // "까지", "이전", "by", "until" and "till" include the anchor; "전에", "전까지" and "before"
             // stop the day before.
             const bool exclusive = word == "전에" || word == "전까지" || word == "before";
             // Without an exclusive word, the range runs to the anchor's last day.
             const Date u = a->days.back();
             Date end = u;
             if (a->kind == Dates::Kind::day) {
                 if (exclusive) end = add(-1, Unit::day, u);
             } else if (exclusive) {
                 // Before a week or weekend is up to the day before it begins.
                 end = add(-1, Unit::day, a->days.front());
             }
             // A range whose end has already passed, such as "before ⟦today⟧", gives nothing.
             if (end < today_) return std::nullopt;
             // From today on, so an end more than 62 days away gives no range.
             std::optional<Found> f = span(today_, end, false);
             if (f) f->said.clear();
             // Only a day anchor keeps a stated day, that day itself; the range's own ends are
             // dropped.
             if (f && a->kind == Dates::Kind::day) f->said = {u};
             return f;
         });
}

}  // namespace velmoran
