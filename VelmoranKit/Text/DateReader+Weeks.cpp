// The passes that count from today and this week: relative day words, a
// weekday some weeks away, and weekdays, weeks and weekends with this, next
// and last. Weeks run from Monday to Sunday whatever the calendar's first day.
#include <algorithm>
#include <array>
#include <string>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Text/DateReader+Passes.hpp"
#include "VelmoranKit/Text/DateReader.hpp"
#include "VelmoranKit/Text/DateWords.hpp"

namespace velmoran {

namespace {

using platform::Date;
using Found = Dates::Found;

// What may follow a Korean day word: a character that is no Hangul syllable,
// the end, or one of these particles and nouns (not consumed).
constexpr std::string_view dayWordEnding =
    "(?![가-힣])|(?=에|엔|은|는|이|가|을|를|도|부터|까지|밤|저녁|아침|오전|오후|점심|새벽|이나|나|쯤|로|의|요|하고|이랑|랑|및|중|만|이지|이야|며칠|무슨|몇|일정|뭐|회의|미팅|시간|약속)";

// One relative day word: pattern is its regex, days its offset from today, korean adds the Hangul
// ending lookahead, and need is the word list handed to may() so the engine is skipped when none
// of them occurs.
struct DayWord {
    std::string_view pattern;
    int days;
    bool korean;
    std::string_view need;  // every match holds one of these
};

// The order settles overlaps: a longer word is read before the word it holds.
constexpr std::array<DayWord, 18> dayWords = {{
    {"(?:그글피)", 4, true, "그글피"},
    {"(?<!그)글피", 3, true, "글피"},
    {"(?:내일모레|낼모레|내일 모레|모레)", 2, true, "모레"},
    {"(?:(?<![가-힣])낼|내일|명일)", 1, true, "낼|내일|명일"},
    {"(?:그끄저께|그끄제|그그저께|그그제)", -3, true, "그끄|그그"},
    {"(?<!엊)(?:그저께|그제(?!야|서))", -2, true, "그저께|그제"},
    {"(?:어저께|어제)", -1, true, "어저께|어제"},
    {"(?:오늘|금일)", 0, true, "오늘|금일"},
    {R"(\b(?:the )?day after tomorrow\b)", 2, false, "day after tomorrow"},
    {R"(\b(?:the )?day before yesterday\b)", -2, false, "day before yesterday"},
    {R"(\b(?:tomorrow|tmrw|tmr|tmw|tomorow|tommorow|2moro)\b)", 1, false, "tomorrow|tmrw|tmr|tmw|tomorow|tommorow|2moro"},
    {R"(\byesterday\b)", -1, false, "yesterday"},
    {R"(\b(?:today|tonight|tn|2nite)\b)", 0, false, "today|tonight|tn|2nite"},
    {"一昨日|おととい", -2, false, "一昨日|おととい"},
    {"明後日|あさって", 2, false, "明後日|あさって"},
    {"明日|あした", 1, false, "明日|あした"},
    {"昨日|きのう", -1, false, "昨日|きのう"},
    {"今日|きょう|今夜", 0, false, "今日|きょう|今夜"},
}};

// Captures a count as up to four digits or a Korean count word; number() turns either into an
// integer and yields 0 for anything it cannot read.
const std::string countWord = "([0-9]{1,4}|한|두|세|석|네|넉|다섯|여섯|일곱|여덟|아홉|열)";

// Capture groups in order: 1 modifier of "주 주말"; 2 optional modifier of a bare "주말"; 3–4 modifier
// and weekday of "주 … 요일"; 5–6 차주/내주/금주 with a weekday; 7 modifier of a bare "주"; 8 차주/내주/금주
// alone; 9–10 지난번/다음번/이번/오는 with a weekday; 11 a lone weekday; 12 a run of weekday letters.
// takeWeeks branches on these numbers, so reordering the alternatives changes what each branch
// reads.
const Find::Pattern koreanWeeks{
    "(다다음|다음 ?다음|담담|다음|담|이번|요번|지지난|저저번|지난|저번) ?주 ?주말|(다다음|다음 ?다음|담담|다음|담|이번|요번|지지난|저저번|지난|저번)? ?주말(?![가-힣]*농장)|(다다음|다음 ?다음|담담|다음|담|이번|요번|지지난|저저번|지난|저번) ?주(?:의|에|중)? ?([월화수목금토일])(?:요일|욜)|(차주|내주|금주)(?:의|에)? ?([월화수목금토일])(?:요일|욜)|(다다음|다음 ?다음|담담|다음|담|이번|요번|지지난|저저번|지난|저번) ?주(?=에|엔|중|부터|까지|은|는|도|이나|의|내|안|쯤|면|로|가|이|언제|일정|뭐|회의|미팅|시간|할|[^가-힣]|$)|(차주|내주|금주)(?=에|엔|중|부터|까지|은|는|도|이나|의|내|안|쯤|면|로|가|이|언제|일정|뭐|회의|미팅|시간|할|[^가-힣]|$)|(지난번?|저번|다음번?|이번|오는) ?([월화수목금토일])(?:요일|욜)|([월화수목금토일])(?:요일|욜)|(?<![가-힣])([월화수목금토일]{2,6})(?= ?(?:중에|중|요일|사이))(?:요일)?"};

// Groups 1 and 2 are the found_ indexes written inside two neighbouring markers; join() resolves
// them through anchor().
const Find::Pattern joinPattern{R"(⟦([0-9]+)⟧ ?(?:의|\(|,)? ?⟦([0-9]+)⟧ ?\)?)"};

// Built in dayWords order, so index i of both arrays describes the same word, and takeWords relies
// on that alignment.
const auto dayWordPatterns = DateScan::patternsOf<dayWords.size()>([](std::size_t i) {
    const DayWord& word = dayWords[i];
    return word.korean ? std::string(word.pattern) + "(?:" + std::string(dayWordEnding) + ")" : std::string(word.pattern);
});
// Group 1 is an optional 来週/今週 prefix and group 2 the weekday letter.
const Find::Pattern japaneseWeekday{"(来週の?|今週の?)?(" + DateWords::alternation(DateWords::japaneseWeekdays) + ")曜(?:日)?"};

const std::string englishCount = "([0-9]{1,4}|" + DateWords::alternation(DateWords::englishCounts) + ")";
const std::string weekdayName = "(" + DateWords::alternation(DateWords::weekdayStems) + ")day";
// Groups are 1 count, 2 뒤/후, 3 weekday; the "before" pattern has no direction group, so its
// weekday is group 2.
const Find::Pattern koreanWeeksAfter{countWord + " ?주(?:일)? ?(뒤|후)(?:의|에)? ?([월화수목금토일])(?:요일|욜)"};
const Find::Pattern koreanWeeksBefore{countWord + " ?주(?:일)? ?전(?:의|에)? ?([월화수목금토일])(?:요일|욜)"};
// Here the weekday stem is group 1 and the count group 2; the next pattern has them the other way
// round.
const Find::Pattern weekdayInWeeks{R"(\b)" + weekdayName + " in " + englishCount + R"( weeks?\b)"};
const Find::Pattern inWeeksOnWeekday{R"(\bin )" + englishCount + R"( weeks?,? on (?:a )?)" + weekdayName + R"(\b)"};

// Groups: 1 weekend modifier; 2–3 "next week, on Weekday"; 4–5 "Weekday of next week"; 6 a bare
// week modifier; 7 with 8 or 9 a modifier and a full or short weekday; 10 a lone full weekday; 11
// a lone abbreviation. "week after next", "week before last" and "the weekend" match with no group
// set and are declined there.
const Find::Pattern englishWeeks{
    std::string(R"(\b(?:the )?week after next\b|\b(?:the )?week before last\b|\b(next|this|last) weekend\b|\b(?:the )?weekend\b|\b(next|this|last) week,?(?: on)? )") +
    weekdayName + R"(\b|\b)" + weekdayName + R"(,?(?: of)? (next|this|last) week\b|\b(next|this|last) week\b)" +
    R"(|\b(next|this coming|this|last|coming) (?:)" + weekdayName +
    R"(|(mon|tue(?:s)?|weds?|thu(?:rs?)?|fri|sat|sun))(?![a-z]))" + R"(|\b)" + weekdayName + R"(s?\b)" +
    R"(|\b(mon|tue(?:s)?|weds?|thu(?:rs?)?|fri|sat|sun)(?![a-z']))"};
// Two weekdays and the week they fall in, said once for both ("tuesday to
// thursday next week", "next week, monday through wednesday").
const std::string weekdayJoin = " ?(?:-|–|to|through|thru|until|till) ?";
// Groups 1–3 serve "Weekday to Weekday of X week", groups 4–6 "X week, Weekday to Weekday".
const Find::Pattern weekdayRangeInWeek{
    R"(\b(?:from )?)" + weekdayName + weekdayJoin + weekdayName + R"(,?(?: of)? (next|this|last) week\b|\b(next|this|last) week,?(?: on| from)? )" +
    weekdayName + weekdayJoin + weekdayName + R"(\b)"};
const Find::Pattern weekAfterNext{R"(\b(?:the )?week after next\b)"};
const Find::Pattern theWeekend{R"(\b(?:the )?weekend\b)"};

// A group index beyond what the match reported reads as absent instead of going out of range.
bool present(const Find::Groups& g, std::size_t i) { return i < g.size() && g[i].has_value(); }
std::string_view text(const Find::Groups& g, std::size_t i) {
    return present(g, i) ? std::string_view(*g[i]) : std::string_view();
}
// substr clamps, so a prefix longer than the text simply fails the comparison.
bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }
bool endsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// Maps an English modifier to a week shift: next is +1, last −1, and anything else, "this"
// included, 0.
int sh(std::string_view word) { return word == "next" ? 1 : word == "last" ? -1 : 0; }

}  // namespace

// Each word's date is fixed from today_ before its pattern runs, so every match of that word gets
// the same day.
void DateReading::takeWords() {
    for (std::size_t i = 0; i < dayWords.size(); ++i) {
        const DayWord& word = dayWords[i];
        // Korean entries need Hangul, entries whose pattern opens with a backslash (the \b English
        // ones) need Latin text, and the rest are Japanese.
        if (word.korean ? !hangul_ : word.pattern.front() == '\\' ? !latin_ : !japanese_) continue;
        if (!may(word.need)) continue;
        // add falls back to today_ if the calendar cannot add, so a matched word still yields a
        // date.
        const Date day = add(word.days, Unit::day, today_);
        take(dayWordPatterns[i], [day](const Find::Groups&, Find::Range, const std::string&) { return one(day, false); });
    }

    if (!japanese_ || !may("曜")) return;
    take(japaneseWeekday,
         [this](const Find::Groups& g, Find::Range, const std::string&) -> std::optional<Found> {
             const auto& days = DateWords::japaneseWeekdays;
             const std::string_view letter = text(g, 2);
             const auto at = std::find_if(days.begin(), days.end(),
                                          [&](std::string_view d) { return startsWith(letter, d); });
             // An empty or unlisted letter declines the match, leaving the text for later passes.
             if (letter.empty() || at == days.end()) return std::nullopt;
             const long long i = at - days.begin();
             const long long k = present(g, 1) && startsWith(text(g, 1), "来週") ? 7 : 0;
             // The letter's list position counts days from this Monday and 来週 adds seven: position
             // 4 with 来週 gives Monday + 11.
             Date d = add(i + k, Unit::day, monday_);
             // Without a prefix the weekday is the coming one: a day already past this week moves
             // a week on, and the index the finding will take in found_ (its size now, since take
             // appends after make returns) is noted in upcoming_.
             if (!present(g, 1)) {
                 if (d < today_) d = add(7, Unit::day, d);
                 upcoming_.push_back(found_.size());
             }
             return one(d, false);
         });
}

void DateReading::takeWeekOffsets() {
    // Weekday index plus seven days per counted week, from this Monday: index 2 two weeks ahead is
    // Monday + 16; an unreadable count gives 0 weeks and so this week's day.
    const auto day = [this](std::string_view count, std::string_view weekday, int sign) -> std::optional<Found> {
        const std::optional<int> i = DateReader::weekdayIndex(weekday);
        if (!i) return std::nullopt;
        return one(add(*i + sign * 7 * number(count), Unit::day, monday_), false);
    };
    if (hangul_ && may("주")) {
        take(koreanWeeksAfter,
             [&](const Find::Groups& g, Find::Range, const std::string&) { return day(text(g, 1), text(g, 3), 1); });
        take(koreanWeeksBefore,
             [&](const Find::Groups& g, Find::Range, const std::string&) { return day(text(g, 1), text(g, 2), -1); });
    }
    if (!latin_ || !may("week")) return;
    take(weekdayInWeeks,
         [&](const Find::Groups& g, Find::Range, const std::string&) { return day(text(g, 2), text(g, 1), 1); });
    take(inWeeksOnWeekday,
         [&](const Find::Groups& g, Find::Range, const std::string&) { return day(text(g, 1), text(g, 2), 1); });
}

// Korean forms are read first, then English; offset carries the week last named so a weekday said
// alone later in the same pass lands in that week.
void DateReading::takeWeeks() {
    const Date m = monday_;
    const Date t = today_;
    const auto at = [&](long long days) { return add(days, Unit::day, m); };
    // The nearest such weekday looking forward, or backward when past_ is set: on Thursday, index
    // 1 is Monday + 1, before today, so it becomes Monday + 8, or stays Monday + 1 when reading
    // the past.
    const auto upcoming = [&](int i) {
        const Date d = at(i);
        if (!past_) return d >= t ? d : add(7, Unit::day, d);
        return d < t ? d : add(-7, Unit::day, d);
    };
    // The seven days n weeks from this one; for this and later weeks, days before today are
    // dropped, so on Thursday week(0) holds Thursday to Sunday.
    const auto week = [&](long long n) {
        Found f{{}, Dates::Kind::week, false, false, {}};
        for (int k = 0; k < 7; ++k) {
            const Date d = at(7 * n + k);
            if (n < 0 || d >= t) f.days.push_back(d);
        }
        return f;
    };
    // Days 5 and 6 of week n, with the same trimming, so on a Sunday weekend(0) holds only that
    // Sunday.
    const auto weekend = [&](long long n) {
        Found f{{}, Dates::Kind::weekend, false, false, {}};
        for (int k = 5; k < 7; ++k) {
            const Date d = at(7 * n + k);
            if (n < 0 || d >= t) f.days.push_back(d);
        }
        return f;
    };
    const auto index = [](std::string_view word) { return DateReader::weekdayIndex(word); };

    // Korean: a weekday that names no week of its own takes the week of the
    // one before it ('다음 주 월요일이나 화요일').
    std::optional<long long> offset;
    // Set inside the callback and copied to unsure_ only once take has finished.
    bool doubt = false;
    if (hangul_ && may("주|요일|욜|중|사이")) take(koreanWeeks, [&](const Find::Groups& g, Find::Range, const std::string&) -> std::optional<Found> {
        const auto onDay = [&](std::optional<int> i, long long weeks) -> std::optional<Found> {
            if (!i) return std::nullopt;
            return one(at(*i + 7 * weeks), false);
        };
        if (present(g, 1)) {
            offset = shift(text(g, 1));
            return weekend(*offset);
        }
        if (present(g, 3)) {
            offset = shift(text(g, 3));
            return onDay(index(text(g, 4)), *offset);
        }
        if (present(g, 5)) {
            // 금주 is this week; 차주 and 내주 are next week.
            offset = text(g, 5) == "금주" ? 0 : 1;
            return onDay(index(text(g, 6)), *offset);
        }
        if (present(g, 7)) {
            offset = shift(text(g, 7));
            return week(*offset);
        }
        if (present(g, 8)) {
            offset = text(g, 8) == "금주" ? 0 : 1;
            return week(*offset);
        }
        if (present(g, 9)) {
            const std::optional<int> i = index(text(g, 10));
            if (!i) return std::nullopt;
            const std::string_view word = text(g, 9);
            // The most recent such weekday: this week's if it has passed, otherwise the one a week
            // earlier.
            if (startsWith(word, "지난") || startsWith(word, "저번")) {
                const Date d = at(*i);
                return one(d < t ? d : add(-7, Unit::day, d), false);
            }
            if (startsWith(word, "다음")) {
                // 'Next Monday' said this week may mean this week's or next week's.
                doubt = true;
                // Declining leaves the words in the text rather than choosing one of the two
                // weeks.
                return std::nullopt;
            }
            if (word == "오는") return one(upcoming(*i), false);
            // Any other modifier here, such as 이번, names this week's day even when it has passed.
            return one(at(*i), false);
        }
        if (present(g, 11)) {
            const std::optional<int> i = index(text(g, 11));
            if (!i) return std::nullopt;
            // A weekday after a named week takes that week; otherwise it is the coming one and its
            // index is noted in upcoming_.
            if (!offset) upcoming_.push_back(found_.size());
            return one(offset ? at(*i + 7 * *offset) : upcoming(*i), false);
        }
        if (present(g, 12)) {
            Found f{{}, Dates::Kind::range, false, false, {}};
            // Each syllable that is a weekday letter adds one day and others are skipped; sorting
            // then puts the days in date order whatever order the letters came in.
            for (const std::string_view syllable : platform::characters(text(g, 12))) {
                const std::optional<int> j = index(syllable);
                if (!j) continue;
                f.days.push_back(offset ? at(*j + 7 * *offset) : upcoming(*j));
            }
            if (f.days.empty()) return std::nullopt;
            std::sort(f.days.begin(), f.days.end());
            return f;
        }
        // Only a bare 주말 reaches here: it uses its own modifier, else the week last named, else
        // this week.
        const long long n = present(g, 2) ? shift(text(g, 2)) : offset.value_or(0);
        return weekend(n);
    });
    if (doubt) unsure_ = true;

    // English: the week a bare weekday falls in comes from the last week read.
    offset.reset();
    // Only the latest week finding counts, whichever pass made it; its first day is mapped back to
    // its Monday, so week(0) read on Thursday still gives offset 0 and next week gives 7 / 7 = 1.
    // An empty finding leaves offset unset.
    for (auto f = found_.rbegin(); f != found_.rend(); ++f) {
        if (f->kind != Dates::Kind::week) continue;
        if (!f->days.empty()) {
            const Date itsMonday = DateReader::monday(f->days.front(), value_);
            if (const auto days = cal().daysBetween(m, itsMonday)) offset = *days / 7;
        }
        break;
    }

    doubt = false;
    // Every English alternative needs one of these words.
    const bool english = latin_ && cues_.mayWord("week|mon|tue|wed|thu|fri|sat|sun");
    const bool weeks = english && may("week");
    // A UTF-16 copy for isDay16, which measures the context around a match in UTF-16 units.
    const std::u16string text16 = english ? platform::toUtf16(rest_) : std::u16string();
    if (english && weeks) {
        take(weekdayRangeInWeek, [&](const Find::Groups& g, Find::Range, const std::string&) -> std::optional<Found> {
            const bool before = present(g, 1);
            const std::optional<int> i = index(before ? text(g, 1) : text(g, 5));
            const std::optional<int> j = index(before ? text(g, 2) : text(g, 6));
            // A reversed range such as "friday to monday next week" is declined; an accepted one
            // also sets offset for later bare weekdays.
            if (!i || !j || *i > *j) return std::nullopt;
            offset = sh(before ? text(g, 3) : text(g, 4));
            return span(at(*i + 7 * *offset), at(*j + 7 * *offset), false);
        });
    }
    if (english) take(englishWeeks, "the week|week|next|this|last|coming|mon|tue|wed|thu|fri|sat|sun", [&](const Find::Groups& g, Find::Range range, const std::string&) -> std::optional<Found> {
        if (present(g, 1)) return weekend(sh(text(g, 1)));
        if (present(g, 2)) {
            offset = sh(text(g, 2));
            const std::optional<int> i = index(text(g, 3));
            if (!i) return std::nullopt;
            return one(at(*i + 7 * *offset), false);
        }
        if (present(g, 5)) {
            const std::optional<int> i = index(text(g, 4));
            if (!i) return std::nullopt;
            return one(at(*i + 7 * sh(text(g, 5))), false);
        }
        if (present(g, 6)) {
            offset = sh(text(g, 6));
            return week(*offset);
        }
        if (present(g, 7)) {
            const std::optional<int> i = index(present(g, 8) ? text(g, 8) : text(g, 9));
            if (!i) return std::nullopt;
            const std::string_view word = text(g, 7);
            // Both "coming" and "this coming" end in coming and pick the upcoming day.
            if (endsWith(word, "coming")) return one(upcoming(*i), false);
            // 'Last Monday' after this week's Monday may mean either Monday.
            if (word == "last" && at(*i) < t) doubt = true;
            // "this" keeps this week's day and "next" always moves a week on: on Wednesday, "next
            // friday" is Monday + 11, not the Friday two days away.
            return one(at(*i + 7 * sh(word)), false);
        }
        if (present(g, 10) || present(g, 11)) {
            // A full weekday name is always taken; a bare abbreviation only when isDay16 finds a
            // day-like stem or context around it.
            if (!present(g, 10) && !isDay16(text(g, 11), range, text16)) return std::nullopt;
            const std::optional<int> i = index(present(g, 10) ? text(g, 10) : text(g, 11));
            if (!i) return std::nullopt;
            if (!offset) upcoming_.push_back(found_.size());
            return one(offset ? at(*i + 7 * *offset) : upcoming(*i), false);
        }
        return std::nullopt;
    });

    // These read the forms englishWeeks declined; "the weekend" takes the week last named, else
    // this one.
    if (weeks) take(weekAfterNext,
         [&](const Find::Groups&, Find::Range, const std::string&) { return std::optional(week(2)); });
    if (weeks) take(theWeekend, [&](const Find::Groups&, Find::Range, const std::string&) {
        return std::optional(weekend(offset.value_or(0)));
    });
    if (doubt) unsure_ = true;

    // Two markers side by side, and a marker before a bracketed weekday.
    if (may("⟧⟦|⟧ ⟦|⟧의|⟧ 의|⟧(|⟧ (|⟧,|⟧ ,")) join(joinPattern);
    // A marker followed by a bracketed weekday letter keeps its day only if the letter matches
    // that day's weekday; a mismatch marks the reading unsure.
    if (may("⟧(|⟧ (")) mergeBracketed();
}

}  // namespace velmoran
