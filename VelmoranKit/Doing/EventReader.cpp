/*
 * Turns a spoken event request into an EventRead, read in one pass. The text is normalised, a
 * repetition word is flagged, and a named time zone is chosen; dates and a When are then read in
 * that zone. Each time expression is replaced by "¦". people() and place() are cut out of what
 * remains, the leftover becomes the title, and time() sets start, end and the all-day, guessed and
 * unsure flags. spelt() restores the said spelling of Latin words, and bare() gives only the
 * stripped text.
 */
#include "VelmoranKit/Doing/EventReader.hpp"

#include <algorithm>

#include "Platform/Foundation/CalendarMath.hpp"
#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Doing/ReaderText.hpp"
#include "VelmoranKit/Text/DateReader.hpp"
#include "VelmoranKit/Text/Find.hpp"
#include "VelmoranKit/Skills/Words.hpp"
#include "VelmoranKit/Text/SpokenTime.hpp"

namespace velmoran::EventReader {
namespace {

using std::string;
using platform::Date;

const Find::Pattern spaces{R"(\s+)"};
const Find::Pattern doubleSpaces{" {2,}"};
// Any match only sets EventRead::repeats. Times in the text are read as usual.
const Find::Pattern repetition{
    R"(매주|매일|매달|매월|격주|마다(?= |$)|\b(?:every|each) (?:day|week|month|other|mon|tue|wed|thu|fri|sat|sun)|\b(?:weekly|daily|monthly|biweekly)\b|毎週|毎日|毎月|每周|每天|每月)"};

// Rows are tried in order and the first match wins, so a text naming two zones takes the earlier
// row.
struct ZoneRow {
    const Find::Pattern pattern;
    const char* identifier;
};
const ZoneRow zones[] = {
    {Find::Pattern{R"((?:미국 ?)?(?:서부|태평양|LA|엘에이|샌프란(?:시스코)?|시애틀) ?시간|\b(?:pst|pdt|pacific time)\b|[0-9ap]m? ?pt\b)"},
     "America/Los_Angeles"},
    {Find::Pattern{R"((?:미국 ?)?(?:동부|뉴욕|보스턴) ?시간|\b(?:est|edt|eastern time|new york time)\b|[0-9ap]m? ?et\b)"},
     "America/New_York"},
    {Find::Pattern{R"((?:미국 ?)?(?:중부|시카고) ?시간|\b(?:cst|cdt|central time)\b)"}, "America/Chicago"},
    {Find::Pattern{R"(런던 ?시간|영국 ?시간|\b(?:bst|london time|uk time)\b)"}, "Europe/London"},
    {Find::Pattern{R"(베를린 ?시간|독일 ?시간|파리 ?시간|프랑스 ?시간|\b(?:cet|cest|berlin time|paris time)\b)"}, "Europe/Berlin"},
    {Find::Pattern{R"(일본 ?시간|도쿄 ?시간|\b(?:jst|tokyo time|japan time)\b|日本時間)"}, "Asia/Tokyo"},
    {Find::Pattern{R"(한국 ?시간|서울 ?시간|\b(?:kst|korea time|korean time|seoul time)\b|韓国時間)"}, "Asia/Seoul"},
    {Find::Pattern{R"(\b(?:utc|gmt)\b(?![+-]))"}, "UTC"},
    {Find::Pattern{R"(싱가포르 ?시간|\b(?:sgt|singapore time)\b)"}, "Asia/Singapore"},
};

// --- taking the times out -------------------------------------------------
constexpr std::string_view P = "(?:오전|오후|새벽|아침|저녁|밤|낮|점심)";
// Joins pattern pieces, letting the time patterns share P and halfDay.
string cat(std::initializer_list<std::string_view> parts) {
    string out;
    for (auto p : parts) out += p;
    return out;
}
// Replaces a "⟦n⟧" date marker in the rest text, with its trailing Korean particle, by "¦".
const Find::Pattern dateMarker{R"(⟦[0-9]+⟧(?:날)?(?: ?(?:에는|에|까지|부터|의|은|는))?)"};
// Zone words vanish without a "¦", since they are no time of their own.
const Find::Pattern zoneWords{
    R"((?:미국 ?)?(?:서부|동부|중부|태평양|LA|엘에이|샌프란(?:시스코)?|시애틀|뉴욕|보스턴|시카고|런던|영국|베를린|독일|파리|프랑스|일본|도쿄|한국|서울|싱가포르) ?시간(?:으로)?|\b(?:pst|pdt|pt|est|edt|et|cst|cdt|bst|cet|cest|jst|kst|utc|gmt|sgt|(?:pacific|eastern|central|new york|london|uk|berlin|paris|tokyo|japan|korean?|seoul|singapore) time)\b|日本時間|韓国時間)"};
const Find::Pattern relativeTimes{
    R"((?:[0-9]{1,3}|한|두|세|네) ?(?:분|시간)(?: ?반)? ?(?:뒤|후|있다가)에?(?= |$)|\bin (?:an?|one|two|three|half an|[0-9]{1,3}) (?:hours?|hrs?|min(?:ute)?s?)\b)"};
// Keeps the time word in group 1 and drops the particle that follows it.
const Find::Pattern japaneseParticle{R"(((?:시|반|분|일|요일|모레|내일|오늘) ?)(?:に|の|は|から)(?=[^ ]))"};
// An optional part of day, an hour, an optional half or minutes, and an optional range to a second
// hour, followed by a particle. (?!간) keeps "시간" (a duration) for `durations`. (?<![0-9:]) keeps a
// match from starting inside a number.
const Find::Pattern koreanClock{cat(
    {"(?:", P, "(?:에)? ?)?(?<![0-9:])[0-9]{1,2} ?시(?!간)(?: ?반| ?[0-9]{1,2} ?분)?(?: ?(?:부터|에서|~|-|–) ?(?:", P,
     " ?)?[0-9]{1,2} ?시(?!간)(?: ?반| ?[0-9]{1,2} ?분)?)?(?: ?(?:까지|이후|이전|쯤에?|경에?|정각에?|에|부터|의))?(?![가-힣])"})};
const Find::Pattern koreanHours{
    cat({"(?:", P, " ?)?(?<![0-9:./])[0-9]{1,2} ?(?:~|-|–) ?[0-9]{1,2} ?시(?!간)(?: ?반)?(?:까지|에)?"})};
// "a.m." and "p.m." count as "am" and "pm" (the said text has lost a
// closing full stop); a time after "by", "before" or "after" goes with its
// "am" or "pm" whether a space stands between them or not.
constexpr std::string_view halfDay = R"((?:am|pm|a\.m\.?|p\.m\.?))";
// Matches "h:mm" with optional am/pm, an optional range and particles. The lookarounds stop it
// inside longer numbers such as "12:30:45".
const Find::Pattern colonTimes{cat({"(?:", P, R"( ?)?(?:\b(?:at|from|around) )?(?<![0-9:])[0-9]{1,2}:[0-9]{2}(?![0-9:]) ?)",
                                   halfDay, R"(?(?: ?(?:~|-|–|to|until|부터|에서) ?[0-9]{1,2}(?::[0-9]{2})? ?)", halfDay,
                                   R"(?)?(?:에|까지|쯤)?)"})};
// Matches "3pm", "3-5 pm", "from 3 to 5" and "noon". A bare "at/by/after 3" counts only when no
// digit, colon, slash, percent sign or letter follows, so "at 3rd" is left alone.
const Find::Pattern englishHours{cat(
    {R"(\b(?:at |from |around |between )?[0-9]{1,2} ?)", halfDay,
     R"(?(?: ?(?:~|-|–|to|until|and) ?[0-9]{1,2}(?::[0-9]{2})? ?)", halfDay,
     R"()(?![a-z])|\b(?:at |from |around )?[0-9]{1,2} ?)", halfDay,
     R"((?![a-z])|\b(?:from|between) [0-9]{1,2} (?:to|and|until) [0-9]{1,2}\b|\b(?:at|around|after|before|by) [0-9]{1,2}(?: ?)",
     halfDay, R"()?(?![0-9:/%a-z])|\b(?:at )?(?:noon|midnight)\b|정오에?|자정에?)"})};
// Durations are removed without "¦", because they give a length, not a start.
const Find::Pattern durations{
    R"((?:(?:[0-9]{1,2}|한|두|세|네) ?시간(?: ?반)?|[0-9]{2,3} ?분)(?: ?(?:동안|짜리|정도|쯤))?(?= |$)|\bfor (?:an?|one|two|three|[0-9]{1,3})[ -]?(?:hours?|hrs?|minutes?|mins?)\b|\b(?:[0-9]{1,3}|half an?)[ -]?(?:hour|hr|min(?:ute)?)s?\b)"};
const Find::Pattern partsOfDay{
    R"((?:이른 |늦은 )?(?:오전|오후|새벽|밤)(?:에)?(?= |$)|\b(?:in the |this )?(?:early |late )?(?:morning|afternoon|evening|night)\b|매주|매일|매달|매월|격주)"};
const Find::Pattern latinLetter{"[a-z]"};

// --- title -------------------------------------------------------------------
const Find::Pattern agreedEndings{
    R"((?:먹기로|보기로|만나기로|하기로|가기로)(?: ?(?:했어|했음|함|했다|해서|한 ?거))?(?= |$)|(?:먹을|볼|만날|갈) ?거(?:야|임)?(?= |$)|(?:만나기|만남|보기|만나자|보자|봐|만나)$|(?:예정|잡힘|잡혔어|있음|있어)$)"};
// Leading filler words are removed, the `+` taking several in a row. For example, "we have a
// meeting" becomes "meeting".
const Find::Pattern leadIn{
    R"(^(?:(?:오늘|내일|그날|그때|나|난|나는|우리|저|제가|i have|i've got|there'?s|we have|we're having|having|have|got|an?|the|my|a new|new|event|일정|약속)(?:[:：]| |$))+)"};
// Removes a preposition or particle left at either end once times are gone. For example, "dinner
// on Friday" becomes "dinner on ¦", and then "dinner".
const Find::Pattern dangling{R"((?:^| )(?:at|on|in|from|to|for|by|with|and|@)$|^(?:at|on|in|from|by|and|@|에|의|은|는) )"};
// The object particle is dropped only after at least two Hangul syllables.
const Find::Pattern objectParticle{R"((?<=[가-힣]{2})(?:을|를)$)"};
// A leading meal word is dropped when the title ends in one of these activities, leaving just the
// activity.
const Find::Pattern mealBeforeActivity{R"(^(?:저녁|점심|아침) (?=.*(?:식사|회식|약속|미팅|회의|모임|파티|영화|공연|상담|운동|수업)$))"};
constexpr std::u32string_view titleTrim = U" ,.-–·:";

// --- durations by title ------------------------------------------------------
const Find::Pattern longEvents{
    R"(영화|공연|콘서트|뮤지컬|경기|등산|골프|결혼식|\b(?:movie|concert|game|show|play|wedding|golf|hike)\b|映画|ライブ|电影)"};
const Find::Pattern eveningEvents{R"(저녁|회식|술|맥주|파티|\b(?:dinner|drinks|party|supper)\b|ディナー|飲み|夕食|晚饭|聚餐)"};
const Find::Pattern shortEvents{R"(스탠드업|\b(?:standup|stand-up|check-?in)\b)"};

// Collapses all whitespace to single spaces and trims spaces and some punctuation. Every later
// pattern, and spelt(), works on this form.
string said(std::string_view text) {
    auto out = Find::replace(spaces, text, " ");
    return ReaderText::trimmed(out, U" .,!~");
}

// Curly apostrophes are straightened and SpokenTime::plain applied before DateReader reads the
// text.
Dates readDates(const string& saidText, Date now, const platform::Calendar& calendar) {
    auto plain = SpokenTime::plain(platform::replacedAll(saidText, "’", "'"));
    return DateReader(plain, now, calendar, false).dates();
}

string joined(const std::vector<string>& parts, std::string_view separator) {
    string out;
    for (std::size_t i = 0; i < parts.size(); ++i) out += (i ? string(separator) : string()) + parts[i];
    return out;
}

}  // namespace

// Each time expression becomes " ¦ ", which the people and place patterns treat as a boundary.
// Zone words, durations and parts of day simply vanish.
string withoutTimes(std::string_view rest, std::string_view original) {
    auto text = Find::replace(dateMarker, rest, " ¦ ");
    text = Find::replace(zoneWords, text, " ");
    text = Find::replace(relativeTimes, text, " ¦ ");
    text = Find::replace(japaneseParticle, text, "$1 ");
    // Hour ranges first: the clock pattern would take the "5시" of "3~5시"
    // and leave "3~" in the title.
    text = Find::replace(koreanHours, text, " ¦ ");
    text = Find::replace(koreanClock, text, " ¦ ");
    text = Find::replace(colonTimes, text, " ¦ ");
    text = Find::replace(englishHours, text, " ¦ ");
    text = Find::replace(durations, text, " ");
    text = Find::replace(partsOfDay, text, " ");
    text = Find::replace(doubleSpaces, text, " ");
    return spelt(ReaderText::trimmedSpace(text), original);
}

namespace {
// Splits on single spaces and drops empty pieces, so runs of spaces give no empty words.
std::vector<std::string_view> words(std::string_view text) {
    std::vector<std::string_view> out;
    std::size_t at = 0;
    while (at <= text.size()) {
        auto next = text.find(' ', at);
        if (next == std::string_view::npos) next = text.size();
        if (next > at) out.push_back(text.substr(at, next - at));
        at = next + 1;
    }
    return out;
}
constexpr std::u32string_view punctuation = U",.!?;:'\"()[]{}…·‘’“”-–—";
}  // namespace

// Each word of `text` is matched to a later word of the said text: exactly after lowercasing and
// straightening apostrophes, else ignoring punctuation. The said spelling is used when found.
// `cursor` only moves forward, so repeated words pair up in order, and an unmatched word keeps its
// form.
string spelt(std::string_view text, std::string_view saidText) {
    // Text with no a–z letter has no Latin case to restore and comes back unchanged.
    if (!Find::has(latinLetter, text)) return string(text);
    auto saidWords = words(saidText);
    std::vector<string> lowered, loweredBare;
    for (auto w : saidWords) {
        lowered.push_back(platform::replacedAll(platform::lowercased(w), "’", "'"));
        loweredBare.push_back(ReaderText::trimmed(platform::lowercased(w), punctuation));
    }
    std::size_t cursor = 0;
    std::vector<string> out;
    for (auto w : words(text)) {
        string mapped(w);
        bool done = false;
        for (auto i = cursor; i < saidWords.size(); ++i)
            if (lowered[i] == w) {
                mapped = string(saidWords[i]);
                cursor = i + 1;
                done = true;
                break;
            }
        if (!done) {
            auto bare = ReaderText::trimmed(w, punctuation);
            if (!bare.empty())
                for (auto i = cursor; i < saidWords.size(); ++i)
                    if (loweredBare[i] == bare) {
                        // On a punctuation-blind match, the said word loses only a trailing comma,
                        // full stop or "!".
                        mapped = ReaderText::trimmed(saidWords[i], U",.!");
                        cursor = i + 1;
                        break;
                    }
        }
        out.push_back(std::move(mapped));
    }
    return joined(out, " ");
}

string title(std::string_view text, const std::vector<string>& people, const std::optional<string>& place,
             std::string_view language, std::optional<When::Part> part) {
    bool korean = language == "ko";
    bool cjk = language == "ja" || language == "zh";
    auto t = platform::replacedAll(text, "¦", " ");
    t = Find::replace(agreedEndings, t, " ");
    t = Find::replace(doubleSpaces, t, " ");
    t = ReaderText::trimmed(t, titleTrim);
    t = Find::replace(leadIn, t, "");
    t = Find::replace(dangling, t, "");
    t = ReaderText::trimmed(t, titleTrim);
    t = Find::replace(objectParticle, t, "");
    t = Find::replace(mealBeforeActivity, t, "");
    // An empty title falls back on the part of day. Lunch gives a lunch word in the language;
    // evening gives "저녁" only for Korean with people.
    if (t.empty()) {
        if (part == When::Part::lunch)
            t = korean ? "점심" : language == "ja" ? "ランチ" : language == "zh" ? "午饭" : "Lunch";
        else if (part == When::Part::evening && korean && !people.empty())
            t = "저녁";
    }
    // The title is cut to 80 characters. People are added by language: Korean "title · a, b",
    // Japanese or Chinese in full-width brackets, otherwise "Title with …" via Words::list.
    if (!t.empty()) {
        t = ReaderText::first(ReaderText::cleaned(t), 80);
        if (!people.empty()) {
            if (korean) return t + " · " + joined(people, ", ");
            if (cjk) return t + "（" + joined(people, "、") + "）";
            std::vector<string> names;
            for (const auto& p : people) names.push_back(ReaderText::capitalised(p));
            return ReaderText::capitalised(t) + " with " + Words::list(names);
        }
        return korean || cjk ? t : ReaderText::capitalised(t);
    }
    // With no title, the people alone make one. A place is the last resort, and an empty string
    // means nothing was found.
    if (!people.empty()) {
        if (korean) return "약속 · " + joined(people, ", ");
        if (language == "ja") return joined(people, "、");
        return "Meet " + joined(people, ", ");
    }
    if (place) return ReaderText::first(ReaderText::cleaned(*place), 60);
    return {};
}

void time(EventRead& read, const When& when, const Dates& dates, Date now, const platform::Calendar& calendar) {
    platform::CalendarMath math(calendar);
    auto today = math.startOfDay(now);
    // Adds one calendar day and falls back on 86400 seconds when the calendar math gives nothing.
    auto nextDay = [&](Date day) { return math.adding(1, platform::CalendarMath::Unit::day, day).value_or(day.adding(86400)); };
    std::vector<Date> days;
    auto marks = dates.marks();
    // The first date mark decides the days. A range with said days uses those days. A mark that is
    // neither a day nor has said days makes the read unsure, and it stops there. Without marks,
    // When's days are used.
    if (!marks.empty()) {
        const auto& mark = marks.front();
        if (mark.kind == Dates::Kind::range && !mark.said.empty())
            days = mark.said;
        else if (mark.kind != Dates::Kind::day && mark.said.empty())
            read.unsure = true;
        else
            days = mark.days;
    } else {
        days = when.days;
    }
    if (read.unsure) return;
    // A two-day range without a clock is all-day, from the first day to the day after the second
    // (end exclusive). A range with a time is unsure.
    if (!marks.empty() && marks.front().kind == Dates::Kind::range && marks.front().said.size() == 2) {
        if (!when.clock && !when.between) {
            read.allDay = true;
            read.start = marks.front().said[0];
            read.end = nextDay(marks.front().said[1]);
        } else {
            read.unsure = true;
        }
        return;
    }
    std::optional<int> startMinute;
    std::optional<int> duration;
    // No exact time was given. A part of day supplies the start: 540 is 9:00, 720 is 12:00, 840 is
    // 14:00 and 1140 is 19:00. Without one, startMinute stays empty and the event becomes all-day.
    auto neither = [&] {
        read.guessed = true;
        if (when.part) {
            switch (*when.part) {
            case When::Part::morning: startMinute = 540; break;
            case When::Part::lunch: startMinute = 720; break;
            case When::Part::afternoon: startMinute = 840; break;
            case When::Part::evening: startMinute = 1140; break;
            }
            duration = when.duration;
        }
    };
    if (when.between) {
        auto [lower, upper] = *when.between;
        // A lower bound of 0 counts as no time said.
        if (lower == 0) {
            neither();
        } else if (!when.duration && upper < 1440 && lower >= 1) {
            startMinute = lower;
            duration = upper - lower;
        } else {
            startMinute = lower;
            duration = when.duration;
        }
    } else if (when.clock) {
        startMinute = when.clock;
        duration = when.duration;
    } else {
        neither();
    }
    Date day = today;
    // With no date the day is today, unless the start time is not after `now`. Then it is
    // tomorrow, so "3pm" said at 16:00 means 15:00 tomorrow.
    if (!days.empty()) {
        day = days.front();
    } else {
        read.guessed = true;
        if (startMinute && !(When::moment(today, *startMinute, calendar) > now)) day = nextDay(today);
    }
    if (!startMinute) {
        read.allDay = true;
        read.start = day;
        read.end = nextDay(day);
        return;
    }
    read.start = When::moment(day, *startMinute, calendar);
    // The said duration wins, else the length comes from the title. For example, "Dinner" at 19:00
    // ends at 20:30.
    int minutes = duration ? *duration
                  : Find::has(longEvents, read.title)    ? 120
                  : Find::has(eveningEvents, read.title) ? 90
                  : Find::has(shortEvents, read.title)   ? 30
                                                         : 60;
    read.end = read.start->adding(minutes * 60.0);
}

EventRead read(std::string_view text, Date now, const platform::Calendar& calendar, std::string_view language) {
    EventRead out;
    auto saidText = said(text);
    out.repeats = Find::has(repetition, saidText);
    // Dates and When are read in a copy of the calendar set to the named zone, and the zone is
    // recorded.
    auto reading = calendar;
    for (const auto& row : zones)
        if (Find::has(row.pattern, saidText)) {
            out.zone = row.identifier;
            reading.timeZone = row.identifier;
            break;
        }
    auto dates = readDates(saidText, now, reading);
    auto when = When::parse(saidText, now, reading);
    auto marks = dates.marks();
    bool disagree = false;
    // With two or more date marks, the read is unsure if any mark is not a day or names other days
    // than the first.
    if (marks.size() >= 2)
        for (const auto& m : marks)
            if (m.kind != Dates::Kind::day || m.days != marks.front().days) disagree = true;
    out.unsure = when.unsure || disagree;
    // People are cut before the place is read, so the "with" names are out of the text before
    // place() runs. The title is built from what is left after both.
    auto stripped = withoutTimes(dates.rest, saidText);
    auto found = people(stripped, language);
    out.people = found.people;
    auto where = place(found.rest, language);
    out.place = where.place;
    out.title = title(where.rest, out.people, out.place, language, when.part);
    time(out, when, dates, now, reading);
    return out;
}

// Runs the same normalising, date reading and stripping as read(), but without a zone or the rest
// of the reading.
string bare(std::string_view text, Date now, const platform::Calendar& calendar) {
    auto saidText = said(text);
    auto dates = readDates(saidText, now, calendar);
    return withoutTimes(dates.rest, saidText);
}

}  // namespace velmoran::EventReader
