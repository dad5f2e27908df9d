// Questions about clock times, time zones and dates, answered from the date
// reader and the ICU time-zone database; and the worked line about a draft.
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include "Platform/Foundation/CalendarMath.hpp"
#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Text/DateReader.hpp"
#include "VelmoranKit/Text/DateScan.hpp"
#include "VelmoranKit/Text/DateWords.hpp"
#include "VelmoranKit/Text/Find.hpp"
#include "VelmoranKit/Text/Reckon.hpp"
#include "VelmoranKit/Text/Say.hpp"
#include "VelmoranKit/Text/When.hpp"

namespace velmoran::Reckon {

namespace {

using platform::Calendar;
using platform::CalendarMath;
using platform::Date;

using DateWords::Zone;
using DateWords::zones;

// The rest of the text after the date reader has taken its date must be nothing but one ⟦digits⟧
// marker. It may have an optional English preposition before it and an optional Korean particle or
// comma after it. So "on ⟦0⟧" passes, but "⟦0⟧ at noon" fails.
const Find::Pattern aloneMarker{"^ ?(?:the |on |for |in |of )?⟦[0-9]+⟧ ?(?:날|당일|에|은|는|이|가|의)?,? ?$"};
// The test runs on the trimmed, lowercased text, so "몇 시예요?" loses its "?" and then ends in 요.
const Find::Pattern politeEnding{"(요|니까|까)$"};
const Find::Pattern timeNow{"^(?:지금|현재)(?: 시간)?(?: ?몇 ?시(?:야|지|임|니)?| 시간)$|^what time is it(?: now| right now)?$|^(?:the )?current time$"};
const Find::Pattern timeInPlace{"^what time is it (?:now )?in (.+)$"};
// This is tried before koreanTimeInPlace because the looser pattern, given "런던은 지금 몇 시", would
// stretch its lazy group over "런던은 지금". This one captures just "런던".
const Find::Pattern koreanTimeInPlaceNow{"^(.+?)(?:은|는)? ?(?:지금|현재) ?몇 ?시(?:야|지|임|니)?$"};
const Find::Pattern koreanTimeInPlace{"^(?:지금 )?(.+?)(?:은|는)? ?몇 ?시(?:야|지|임|니)?$"};
// Group 1 holds the hours, optional group 2 the extra minutes, and group 3 the direction (뒤, 후 or
// 전). For example, "3시간 30분 후 몇 시" gives 3, 30 and 후.
const Find::Pattern koreanHoursFromNow{"^(?:지금부터 ?)?([0-9]{1,2})시간(?: ?([0-9]{1,2})분)? ?(뒤|후|전)(?:면|이면|에)? ?(?:는 ?)?몇 ?시(?:야|지|임|니)?$"};
const Find::Pattern timeInHours{"^what time (?:is it|will it be) in ([0-9]{1,2}) hours?$"};
const Find::Pattern hoursFromNow{"^([0-9]{1,2}) hours? from now$"};
// Group 1 is the clock, group 2 the source place and group 3 the target place. For "3pm in london
// to tokyo time", the "in " is skipped, group 2 is "london", group 3 is "tokyo", and the trailing
// " time" is dropped.
const Find::Pattern clockBetweenPlaces{R"(^([0-9]{1,2}(?::[0-9]{2})? ?(?:am|pm)) ?(?:in )?(.+?) (?:in|to|=) (.+?)(?: time)?$)"};
// Here the source place comes first (group 1), the 오전/오후 clock second (group 2) and the target
// place third (group 3). Step 6 reorders them.
const Find::Pattern koreanClockBetweenPlaces{"^(.+?)(?: 시간)?(?:으로)? ?((?:오전|오후) ?[0-9]{1,2}시(?: ?반| ?[0-9]{1,2}분)?)(?:는|은|이면|면)? ?(.+?)(?: "
    "시간)?(?:으로|은|는)? ?(?:으로 ?)?몇 ?시(?:야|지|임|니)?$"};
// The places appear in reverse order. Group 1 is the target, group 2 the clock and group 3 the
// source.
const Find::Pattern timeWhenItIs{R"(^what time is it in (.+?) (?:when|if) it'?s ([0-9]{1,2}(?::[0-9]{2})? ?(?:am|pm)) in (.+?)$)"};
// Group 1, at most 40 characters, is the day being counted toward and is read on its own by
// whole().
const Find::Pattern daysLeft{"^(.{1,40}?)(?:까지|까진|까지는)? ?(?:며칠|몇 ?일)(?:이나)? ?남(?:았(?:어|지|나|니|음|더라)?|음|지)$"};
const Find::Pattern daysUntil{"^(.{1,40}?)까지(?:는)? ?(?:며칠|몇 ?일)(?:이?야|이?지)?$"};
const Find::Pattern daysRemaining{"^(.{1,40}?)까지 남은 ?(?:날|날짜|일수)$"};
// The English forms put the target last, but it is still group 1.
const Find::Pattern englishDaysUntil{"^(?:how many days (?:are there |is it |are )?(?:left )?(?:until|till|til|to|before)|how long "
    "(?:until|till|til)|days (?:until|till|til)|d-?day) (.{1,40})$"};
const Find::Pattern todaysDate{"^(?:오늘 ?)?(?:날짜)$|^(?:the )?(?:date|day) today$|^what(?:'s| is) (?:the date|today'?s date|the date "
    "today|today)$|^what (?:date|day) is (?:it|today|it today)$|^today'?s date$"};
// Every dayOf pattern puts the named day in group 1, so step 9 can treat them all alike.
const Find::Pattern dayOf0{"^(.{1,40}?)(?:은|는|이|가)? ?(?:며칠|몇 ?일|날짜|무슨 ?요일)(?:이?었지|이?야|이?지|임|이니|이?더라|인지|였지)?(?: ?알려 ?줘)?$"};
const Find::Pattern dayOf1{"^what(?:'s|s| is| was) (?:the )?(?:date|day)(?: of the week)? (?:(?:on|for) )?(.{1,44}?)$"};
const Find::Pattern dayOf2{"^what (?:date|day)(?: of the week)? (?:does|did) (.{1,44}?) fall(?: on)?$"};
const Find::Pattern dayOf3{"^(?:what|which) (?:date|day)(?: of the week)? (?:is|was|will) (.{1,44}?)(?: be| on)?$"};
const Find::Pattern dayOf4{"^when (?:is|was) ((?:next|this|last) (?:mon|tues|wednes|thurs|fri|satur|sun)day)$"};
const Find::Pattern dayOf5{"^(.{1,40}) (?:is |was )?what (?:date|day)$"};
// Only the listed Korean holidays, optionally with a year word, are accepted before 언제.
const Find::Pattern dayOf6{"^((?:내년 |올해 |작년 |20[0-9]{2}년 )?(?:설날|구정|추석|한가위|부처님 ?오신 ?날|석가탄신일|정월 ?대보름))(?:은|는|이|가)? "
    "?언제(?:야|지|더라|였지)$"};
const Find::Pattern dayOf7{"^when(?:'s| is| was) (thanksgiving(?: [0-9]{4})?|(?:christmas|halloween|new year'?s eve|new year'?s "
    "day)(?: [0-9]{4})?)$"};
// This matches 었 or 였 anywhere in the question, for example "추석 언제였지". The day is then read as a
// past one.
const Find::Pattern koreanPast{"(?:이|)었|였"};
const Find::Pattern englishPast{R"(\bwas\b)"};
// total() tests this pattern before the word and sum patterns, so a request naming characters wins
// over the others.
const Find::Pattern askedCharacters{R"(글자 ?수|몇 ?글자|\bcharacter count\b|\bcount (?:the )?characters\b)"};
const Find::Pattern askedWords{R"(단어 ?수|몇 ?단어|\bword count\b|\bcount (?:the )?words\b)"};
const Find::Pattern askedTotal{R"(합계|총합|총액|합산|다 ?더|\b(?:total|sum|add (?:it |them )?up)\b)"};
// Each match fills only one group. Group 1 is text matching amountPattern followed by a unit word,
// group 2 is a currency symbol followed by a number, and group 3 is a number ending in a Korean
// magnitude word such as 만.
const Find::Pattern draftAmounts{"(?:[$€£¥₩] ?)?(" + std::string(amountPattern) +
                                 ") ?(?:원|달러|불|엔|위안|유로|won|usd|krw|dollars?|bucks)|[$€£¥₩] "
                                 "?([0-9][0-9,]*(?:\\.[0-9]+)?)|([0-9][0-9,.]*(?:천만|백만|만|천|억))"};
// One pattern is built per zone row, anchored to the whole text and indexed like zones. This lets
// place() test wholeZones[i] for zones[i].
const auto wholeZones = DateScan::patternsOf<zones.size()>(
    [](std::size_t i) { return "^(?:" + std::string(zones[i].words) + ")$"; });

// A place of the zone table and the user's calendar moved to its zone.
struct Place {
    // Points into the static zone table, so the pointer stays valid for the whole program.
    const Zone* zone;
    // A copy of the user's calendar with only timeZone replaced by the zone's identifier.
    Calendar calendar;
};

// For an identifier ICU does not recognise, createTimeZone returns its unknown zone instead of
// null. The ID is therefore compared against "Etc/Unknown", and the null check is kept as well.
bool knownZone(std::string_view identifier) {
    const icu::UnicodeString id = icu::UnicodeString::fromUTF8(icu::StringPiece(identifier.data(), static_cast<int32_t>(identifier.size())));
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(id));
    if (!zone) return false;
    icu::UnicodeString got;
    zone->getID(got);
    return got != icu::UnicodeString(u"Etc/Unknown");
}

// Zone rows are tried in table order on the trimmed text, and the first whole match decides. If
// that row's identifier is unknown to ICU, the result is nullopt and no later rows are tried.
std::optional<Place> place(std::string_view text, const Calendar& calendar) {
    const std::string_view t = platform::trimWhitespace(text);
    for (std::size_t i = 0; i < zones.size(); ++i) {
        const Zone& zone = zones[i];
        if (!Find::has(wholeZones[i], t)) continue;
        if (!knownZone(zone.identifier)) return std::nullopt;
        Calendar moved = calendar;
        moved.timeZone = std::string(zone.identifier);
        return Place{&zone, std::move(moved)};
    }
    return std::nullopt;
}

// Patterns are tried in the order listed, and the groups of the first one that matches are
// returned. Callers rely on this order.
std::optional<Find::Groups> firstOf(std::initializer_list<const Find::Pattern*> patterns, std::string_view text) {
    for (const Find::Pattern* p : patterns) {
        if (auto g = Find::first(*p, text)) return g;
    }
    return std::nullopt;
}

// A group that is out of range or took no part in the match reads as an empty string. took() tells
// such a group apart from an empty match.
std::string group(const Find::Groups& g, std::size_t i) { return i < g.size() && g[i] ? *g[i] : std::string(); }
bool took(const Find::Groups& g, std::size_t i) { return i < g.size() && g[i].has_value(); }

// Accepts one to four ASCII digits only, so the value stays within 0–9999 and cannot overflow.
// Signs, spaces, empty text and longer runs give nullopt, while "07" reads as 7.
std::optional<int> digits(const std::string& text) {
    if (text.empty() || text.size() > 4) return std::nullopt;
    int value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

// The one day a text names, alone apart from a preposition or particle.
std::optional<Date> whole(std::string_view text, bool past, Date now, const Calendar& calendar) {
    // The past flag is passed on to the reader, which uses it when reading the day. An unsure
    // reading is refused.
    const DateReader reader(text, now, calendar, past);
    if (reader.unsure()) return std::nullopt;
    const Dates dates = reader.dates();
    const std::vector<Dates::Found> marks = dates.marks();
    // Exactly one mark is allowed, and it must be of the day kind. Two dates or a mark of another
    // kind give no answer.
    if (marks.size() != 1 || marks.front().kind != Dates::Kind::day) return std::nullopt;
    if (!Find::has(aloneMarker, dates.rest)) {
        return std::nullopt;
    }
    // A day mark can carry no days. Only the first day it holds is returned.
    if (marks.front().days.empty()) return std::nullopt;
    return marks.front().days.front();
}

// Both dates are compared at the start of their day in math's calendar, so the answer depends on
// that calendar's time zone.
bool sameDay(Date a, Date b, const CalendarMath& math) { return math.startOfDay(a) == math.startOfDay(b); }

}  // namespace

// The numbered steps run in order, and the first one that answers wins. Steps 3 to 6 fall through
// to later steps when their pattern matches but the place, number or clock can't be read. Step 7
// instead ends with nullopt. Text rejected by detail::tooLong is never looked at.
std::optional<std::string> dates(std::string_view text, bool korean, Date now, const Calendar& calendar) {
    if (detail::tooLong(text)) return std::nullopt;
    // The text is lowercased, and spaces, "?", "!", "." and "~" are trimmed from its ends. Every
    // anchored pattern below sees this form.
    const std::string t(detail::trimmed(platform::lowercased(text), U" ?!.~"));
    const CalendarMath math(calendar);

    // 1. Polite and question endings are left to the model.
    if (Find::has(politeEnding, t)) return std::nullopt;

    // 2. The time now.
    if (Find::has(timeNow, t)) {
        return Say::time(now, korean, calendar);
    }

    // 3. The time now in a place.
    if (const auto g = firstOf({&timeInPlace, &koreanTimeInPlaceNow, &koreanTimeInPlace}, t)) {
        // Whichever pattern matched, group 1 is the place. An unknown place falls through to step
        // 4.
        if (const auto p = place(group(*g, 1), calendar)) {
            if (korean) {
                // The Korean answer gives place, day and time. The English answer below gives
                // time, day and place.
                return std::string(p->zone->korean) + " " + Say::day(now, true, p->calendar) + " " +
                       Say::time(now, true, p->calendar);
            }
            return Say::time(now, false, p->calendar) + ", " + Say::day(now, false, p->calendar) + " in " +
                   std::string(p->zone->english);
        }
    }

    // 4. Hours from now, asked in Korean.
    if (const auto g = Find::first(koreanHoursFromNow, t)) {
        const std::optional<int> hours = digits(group(*g, 1));
        // If there is no minute group, 0 is used. The minutes are not limited to 59, so "1시간 90분
        // 후" adds 150 minutes.
        const std::optional<int> extra = took(*g, 2) ? digits(group(*g, 2)) : std::optional<int>(0);
        if (hours && extra) {
            int minutes = *hours * 60 + *extra;
            // 전 turns the offset negative. For example, "2시간 전" gives −120 minutes.
            if (group(*g, 3) == "전") minutes = -minutes;
            if (const auto at = math.adding(minutes, CalendarMath::Unit::minute, now)) {
                // The day is named only when the result falls on a different calendar day than
                // now.
                std::string out = sameDay(*at, now, math) ? std::string() : Say::day(*at, true, calendar) + " ";
                return out + Say::time(*at, true, calendar);
            }
        }
    }

    // 5. Hours from now, asked in English.
    if (const auto g = firstOf({&timeInHours, &hoursFromNow}, t)) {
        // The pattern allows only 1–2 digits, so the offset is 0–99 hours.
        if (const auto hours = digits(group(*g, 1))) {
            if (const auto at = math.adding(*hours, CalendarMath::Unit::hour, now)) {
                std::string out = Say::time(*at, false, calendar);
                // English puts the day after the time, and again only when the day changes.
                if (!sameDay(*at, now, math)) out += ", " + Say::day(*at, false, calendar);
                return out;
            }
        }
    }

    // 6. A clock time in one place said in another.
    {
        // Every pattern's groups are reordered into time, source, target, so the code below
        // doesn't depend on which pattern matched.
        std::optional<std::array<std::string, 3>> read;  // time, from, to
        if (const auto g = Find::first(clockBetweenPlaces, t)) {
            read = {group(*g, 1), group(*g, 2), group(*g, 3)};
        } else if (const auto k = Find::first(koreanClockBetweenPlaces, t)) {
            read = {group(*k, 2), group(*k, 1), group(*k, 3)};
        } else if (const auto q = Find::first(timeWhenItIs, t)) {
            read = {group(*q, 2), group(*q, 3), group(*q, 1)};
        }
        if (read) {
            const auto from = place((*read)[1], calendar);
            const auto to = place((*read)[2], calendar);
            const auto minutes = When::clockIn((*read)[0]);
            if (from && to && minutes) {
                const CalendarMath fromMath(from->calendar);
                const CalendarMath toMath(to->calendar);
                // Today's start is taken in the source zone, so "3pm" means 3pm on the source
                // zone's current date.
                const Date today = fromMath.startOfDay(now);
                const Date moment = When::moment(today, *minutes, from->calendar);
                // The same instant is compared by day of month in both zones. For example, 11pm in
                // a zone at UTC+0 is 8am the next day at UTC+9, so the days differ.
                const bool differ = fromMath.components(moment).day != toMath.components(moment).day;
                if (korean) {
                    std::string out = std::string(from->zone->korean) + " " + Say::time(moment, true, from->calendar) +
                                      " = " + std::string(to->zone->korean) + " " + Say::time(moment, true, to->calendar);
                    if (differ && moment > today) out += " (날짜 바뀜)";
                    return out;
                }
                std::string out = Say::time(moment, false, from->calendar) + " in " + std::string(from->zone->english) +
                                  " = " + Say::time(moment, false, to->calendar) + " in " + std::string(to->zone->english);
                if (differ) out += " (another day)";
                return out;
            }
        }
    }

    // 7. Days until a date: this step decides alone.
    if (const auto g = firstOf({&daysLeft, &daysUntil, &daysRemaining, &englishDaysUntil}, t)) {
        // The target is always read as a future day, whatever tense the question uses.
        const auto target = whole(group(*g, 1), false, now, calendar);
        if (!target) return std::nullopt;
        // Counting starts from the start of today. A target already past, which gives a negative
        // count, or a failed count gives no answer.
        const auto count = math.daysBetween(math.startOfDay(now), *target);
        if (!count || *count < 0) return std::nullopt;
        if (korean) return Say::date(*target, true, now, calendar) + "까지 " + std::to_string(*count) + "일 남았어요";
        // Only a count of exactly 1 drops the "s", so 0 reads "0 days until …".
        return std::to_string(*count) + " day" + (*count == 1 ? "" : "s") + " until " +
               Say::date(*target, false, now, calendar);
    }

    // 8. Today's date.
    if (Find::has(todaysDate, t)) {
        return Say::date(now, korean, now, calendar);
    }

    // 9. The date or weekday of a named day.
    if (const auto g = firstOf({&dayOf0, &dayOf1, &dayOf2, &dayOf3, &dayOf4, &dayOf5, &dayOf6, &dayOf7}, t)) {
        // The tense is judged from the whole question, not just the captured day. For example,
        // "what was the date on …" is read as past because of "was".
        const bool past = korean ? Find::has(koreanPast, t) : Find::has(englishPast, t);
        const auto day = whole(group(*g, 1), past, now, calendar);
        if (!day) return std::nullopt;
        return Say::date(*day, korean, now, calendar);
    }
    return std::nullopt;
}

// The requests are tested in the order characters, words, then total, and the first match decides.
// When none match, the result is nullopt.
std::optional<std::string> total(std::string_view draft, std::string_view asked) {
    if (Find::has(askedCharacters, asked)) {
        return "Characters in the draft: " + std::to_string(platform::characterCount(draft));
    }
    if (Find::has(askedWords, asked)) {
        // A word starts at each change from whitespace to non-whitespace, so "  a  b " counts 2.
        // Empty text counts 0.
        std::size_t words = 0;
        bool inWord = false;
        for (const char32_t c : platform::toUtf32(draft)) {
            const bool space = platform::isWhitespaceOrNewline(c);
            if (!space && !inWord) ++words;
            inWord = !space;
        }
        return "Words in the draft: " + std::to_string(words);
    }
    if (!Find::has(askedTotal, asked)) return std::nullopt;
    std::vector<double> values;
    for (const Find::Groups& g : Find::all(draftAmounts, draft)) {
        // Picks whichever of the three alternative groups took part in this match.
        const std::optional<std::string>& text = took(g, 1) ? g[1] : took(g, 2) ? g[2] : took(g, 3) ? g[3] : g[0];
        if (!took(g, 1) && !took(g, 2) && !took(g, 3)) continue;
        // Amounts that number() cannot read are dropped without stopping the total.
        if (const auto v = number(*text)) values.push_back(*v);
    }
    // A single amount is not summed, so at least two readable amounts are needed.
    if (values.size() < 2) return std::nullopt;
    double sum = 0;
    for (const double v : values) sum += v;
    if (!detail::sane(sum)) return std::nullopt;
    std::string suffix;
    // The 만 figure is added only for a whole multiple of 10000 and only when the draft itself uses
    // 만. For example, 30000 and 20000 sum to 50000, and show(5, 2) gives the figure in brackets.
    if (sum >= 10000 && std::fmod(sum, 10000) == 0 && draft.find("만") != std::string_view::npos) {
        suffix = " (" + show(sum / 10000, 2) + "만)";
    }
    return "Total of the " + std::to_string(values.size()) + " amounts in the draft, worked out: " + show(sum, 2) + suffix;
}

}  // namespace velmoran::Reckon
