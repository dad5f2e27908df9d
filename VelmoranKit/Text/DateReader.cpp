#include "VelmoranKit/Text/DateReader.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>

#include <unicode/dtptngen.h>
#include <unicode/locid.h>

#include "Platform/Foundation/Strings.hpp"
#include "Platform/Foundation/Utf8.hpp"
#include "VelmoranKit/Text/DateReader+Passes.hpp"
#include "VelmoranKit/Text/DateWords.hpp"

namespace velmoran {

namespace {

using platform::Date;

// Only the last part of a long text is read: dates near the end of a message
// are the ones that matter, and it bounds the work on any input.
constexpr std::size_t keptCharacters = 1200;

// A gate: a text without a digit or any date-like word skips every pass. It
// must let through every word a pass reads on its own, so besides the usual
// gate words it holds the few that none of them covers (하루, 닷새, 엿새,
// 이레, 여드레, 아흐레, 노동절, 今夜, tomorow, tommorow). It is searched as
// its parts, each only when the text holds its script: the engine is far
// faster on each alone than on the whole alternation.
constexpr std::string_view datelikeKoreanWords =
    "일|월|주|달|년|제|저께|오늘|모레|글피|낼|욜|보름|나흘|이틀|사흘|열흘|크리스|새해|설|추석|구정|한가위|할로윈|핼러윈|날|이브|발렌|밸런|데이|신정|성탄|광복|현충|개천|제헌|하루|닷새|엿새|이레|여드레|아흐레|노동절";
constexpr std::string_view datelikeJapaneseWords = "今日|明日|明後日|昨日|あした|あさって|きのう|きょう|おととい|曜|今夜";

std::string datelikeEnglishWords() {
    using namespace DateWords;
    return alternation(datelikeDayWords) + "|" + alternation(weekdayAbbreviations) + "|" +
           alternation(monthAbbreviations) + "|" + alternation(datelikeHolidayWords);
}
const std::string datelikeEnglishNeed = datelikeEnglishWords();

const Find::Pattern datelikeKorean{std::string(datelikeKoreanWords)};
const Find::Pattern datelikeEnglish{R"(\b(?:)" + datelikeEnglishWords() + ")"};
const Find::Pattern datelikeJapanese{std::string(datelikeJapaneseWords)};

// Leftovers that look like part of a date no pass could read.
const Find::Pattern leftoverWords{
    R"(음력|(?:[0-9]+|한|두|세|몇) ?(?:주|주일|개월|달) ?(?:뒤|후|전)(?![가-힣])|[월화수목금토일](?:요일|욜)|째 ?주|엊그|며칠 ?(?:뒤|후|전)|⟦[0-9]+⟧ ?(?:초|중순|하순|말)(?=에|까지|쯤|부터|[^가-힣]|$)|월 ?(?:초|중순|하순|말)(?=에|까지|쯤|부터|이|은|[^가-힣]|$)|(?<![가-힣])(?:월말|월초|연말|연초)|(?:다다음|지지난|다음|지난|저번) ?(?:해|달)(?![가-힣])|음력|\b(?:)" +
    DateWords::alternation(DateWords::weekdayStems) +
    R"()day\b|\bfortnight\b|\b(?:early|late|mid|end of|beginning of)[- ](?:the )?(?:⟦|week|month|year|next|this|)" +
    DateWords::alternation(DateWords::englishMonths) +
    R"()|⟦[0-9]+⟧ after next|\bweek before last\b|\blunar\b|\beaster\b|\b(?:a )?couple of (?:days|weeks))"};
// The leftovers the gate's words do not already let through: a text holding
// only these is still judged, so that it reads as unsure rather than as a
// text without dates.
constexpr std::string_view leftoverOnlyNeed =
    "음력|며칠|연말|연초|다음해|다음 해|지난해|지난 해|저번해|저번 해|fortnight|early|late|mid|end of|beginning of|lunar|easter";
// What every leftover holds, so that a text without any of them is not searched.
constexpr std::string_view leftoverWordsNeed =
    "음력|주|개월|달|요일|욜|째|엊그|며칠|초|중순|하순|말|월|연말|연초|해|monday|tuesday|wednesday|thursday|friday|saturday|"
    "sunday|fortnight|early|late|mid|end of|beginning of|after next|week before last|lunar|easter|couple of";
constexpr std::string_view leftoverDigitsNeed = "월|년|jan|feb|mar|apr|jun|jul|aug|sep|oct|nov|dec";
// "may" is left out of the month words here on purpose: "may 2 of us come"
// is a verb far more often than a date no pass could read.
const Find::Pattern leftoverDigits{
    R"((?<![0-9])[0-9]{1,2} ?월 ?[0-9]{1,2} ?일|(?:19|20)[0-9]{2} ?년 ?[0-9]{1,2} ?월|\b(?:jan|feb|mar|apr|jun|jul|aug|sep|oct|nov|dec)[a-z]* [0-9]{1,2}\b)"};

const Find::Pattern bracketedWeekday{R"(⟦([0-9]+)⟧ ?\(([월화수목금토일])\))"};

const Find::Pattern dayStem{"^(?:tu|th|fr)"};
const Find::Pattern notDayBefore{R"((?:^|[^a-z])(?:the|a|i|we|he|she|they|you|my|who|to) $)"};
const Find::Pattern dayBefore{
    R"((?:^|[^a-z])(?:on|by|til|till|until|this|next|last|or|and|every|from|between|before|after|since|for) $|[,/&~-] ?$|⟧ ?$|^ ?$)"};
const Find::Pattern dayAfter{
    R"(^,? ?(?:at|@|[0-9]|morning|afternoon|evening|night|noon|or|and|works?|ok|lunch|dinner)\b|^ ?[?/&~-]|^$)"};

// Whether the locale writes the day before the month in a short date, as
// its own pattern for a month and day shows ("d/M" in en_GB, "M/d" in
// en_US). Asked once per locale.
bool dayBeforeMonth(const std::string& locale) {
    static std::mutex lock;
    static std::map<std::string, bool, std::less<>> known;
    std::lock_guard guard(lock);
    if (const auto hit = known.find(locale); hit != known.end()) return hit->second;
    bool dayFirst = false;
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale where(locale.c_str());
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(where, status));
    if (U_SUCCESS(status) && generator) {
        const icu::UnicodeString best = generator->getBestPattern(icu::UnicodeString(u"Md"), status);
        if (U_SUCCESS(status)) {
            const int32_t d = best.indexOf(u'd');
            const int32_t m = best.indexOf(u'M');
            dayFirst = d >= 0 && m >= 0 && d < m;
        }
    }
    if (known.size() < 256) known.emplace(locale, dayFirst);
    return dayFirst;
}

const std::unordered_map<std::string_view, int>& count() {
    static const std::unordered_map<std::string_view, int> table = {
        {"a", 1},    {"an", 1},    {"one", 1},   {"two", 2},    {"three", 3}, {"four", 4},  {"five", 5},
        {"six", 6},  {"seven", 7}, {"eight", 8}, {"nine", 9},   {"ten", 10},  {"twelve", 12},
        {"한", 1},   {"두", 2},    {"세", 3},    {"석", 3},     {"네", 4},    {"넉", 4},    {"다섯", 5},
        {"여섯", 6}, {"일곱", 7},  {"여덟", 8},  {"아홉", 9},   {"열", 10},
    };
    return table;
}

std::string withoutSpaces(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c != ' ') out += c;
    }
    return out;
}

std::string marker(std::size_t index) { return "⟦" + std::to_string(index) + "⟧"; }

// Walks a valid UTF-8 text forward, turning the UTF-16 offsets the pattern
// engine reports into byte offsets without rescanning from the start.
class Utf16Walker {
public:
    explicit Utf16Walker(const std::string& text) : text_(text) {}

    std::size_t byteAt(std::size_t unit) {
        while (unit_ < unit && byte_ < text_.size()) {
            std::size_t next = byte_;
            const std::size_t units = platform::Utf8::next(text_, next) > 0xFFFF ? 2 : 1;
            if (unit_ + units > unit) break;  // never split a surrogate pair
            byte_ = next;
            unit_ += units;
        }
        return byte_;
    }

private:
    const std::string& text_;
    std::size_t byte_ = 0;
    std::size_t unit_ = 0;
};

constexpr const auto& koreanDays = DateWords::koreanWeekdays;
constexpr const auto& englishStems = DateWords::weekdayLetters;

}  // namespace

std::optional<int> DateReader::weekdayIndex(std::string_view word) {
    for (std::size_t i = 0; i < koreanDays.size(); ++i) {
        if (word == koreanDays[i]) return static_cast<int>(i);
    }
    // Two characters never need more than a few dozen bytes; the window keeps
    // a huge word from being segmented whole.
    const std::string_view stem = platform::prefixCharacters(platform::Utf8::prefix(word, 64), 2);
    for (std::size_t i = 0; i < englishStems.size(); ++i) {
        if (stem == englishStems[i]) return static_cast<int>(i);
    }
    return std::nullopt;
}

platform::Date DateReader::monday(platform::Date of, const platform::Calendar& calendar) {
    if (!std::isfinite(of.secondsSince2001)) return of;
    const platform::CalendarMath math(calendar);
    const platform::Date day = math.startOfDay(of);
    // Weekday 1 is Sunday: Monday (2) goes back 0 days, Sunday 6.
    const int back = (math.weekday(day) + 5) % 7;
    const auto moved = math.adding(-back, platform::CalendarMath::Unit::day, day);
    return moved ? math.startOfDay(*moved) : of;
}

DateReader::DateReader(std::string_view text, Date now, const platform::Calendar& calendar, bool past) {
    DateReading reading(text, now, calendar, past);
    rest_ = std::move(reading.rest_);
    found_ = std::move(reading.found_);
    unsure_ = reading.unsure_;
}

DateReading::DateReading(std::string_view text, Date now, const platform::Calendar& calendar, bool past)
    : now_(now), value_{"gregorian", calendar.timeZone, calendar.locale}, past_(past) {
    setUpDays();
    const std::string_view kept = DateScan::lastCharacters(text, keptCharacters);
    rest_ = platform::isValidUtf8(kept) ? platform::lowercased(kept) : platform::lowercased(platform::repairUtf8(kept));
    // Curly apostrophes read as straight ones; the marker brackets and tabs
    // as spaces; runs of spaces as one.
    std::string plain;
    plain.reserve(rest_.size());
    for (std::size_t i = 0; i < rest_.size();) {
        char c = rest_[i];
        std::size_t length = 1;
        if (static_cast<unsigned char>(c) == 0xE2) {
            const std::string_view at = std::string_view(rest_).substr(i, 3);
            if (at == "’") {
                c = '\'';
                length = 3;
            } else if (at == "⟦" || at == "⟧") {
                c = ' ';
                length = 3;
            }
        } else if (c == '\t') {
            c = ' ';
        }
        i += length;
        if (c == ' ' && !plain.empty() && plain.back() == ' ') continue;
        plain += c;
    }
    rest_ = std::move(plain);
    cues_.reset(rest_);
    hangul_ = cues_.hangul();
    latin_ = cues_.latin();
    japanese_ = cues_.japanese();
    // Every English match begins with one of its words: the engine is tried
    // only where one does.
    const auto english = [this] {
        return cues_.foldsToAscii() ? DateScan::has(datelikeEnglish, scan())
                                    : DateScan::hasAt(datelikeEnglish, scan(), datelikeEnglishNeed);
    };
    const bool datelike = cues_.digit() || (hangul_ && may(datelikeKoreanWords) && DateScan::has(datelikeKorean, scan())) ||
                          (latin_ && cues_.mayWord(datelikeEnglishNeed) && english()) ||
                          (japanese_ && may(datelikeJapaneseWords) && DateScan::has(datelikeJapanese, scan()));
    if (!datelike) {
        // Words no pass reads still make the reading doubtful.
        if (may(leftoverOnlyNeed)) judge();
        return;
    }

    takeLunar();
    takeYears();
    takeMonthDays();
    takeOrdinals();
    takeHolidays();
    takeNamedMonths();
    takeDayOfMonth();
    takeWords();
    takeWeekOffsets();
    takeWeeks();
    takeOffsets();
    takeMonths();
    takeRanges();
    judge();
}

bool DateReading::dayFirst() const {
    if (!dayFirst_) dayFirst_ = dayBeforeMonth(value_.locale);
    return *dayFirst_;
}

void DateReading::setUpDays() {
    // The days counted from change once a day: a thread keeps the last ones
    // it worked out, with the moments the day begins and ends.
    struct Day {
        platform::Calendar value;
        Date start;
        Date end;
        Date monday;
        long long year = 0;
        int month = 0;
    };
    thread_local std::optional<Day> last;
    if (last && last->value == value_ && now_ >= last->start && now_ < last->end) {
        today_ = last->start;
        monday_ = last->monday;
        currentYear_ = last->year;
        currentMonth_ = last->month;
        return;
    }
    today_ = cal().startOfDay(now_);
    const auto parts = cal().components(today_);
    currentYear_ = parts.year;
    currentMonth_ = parts.month;
    monday_ = DateReader::monday(today_, value_);
    const std::optional<Date> next = cal().adding(1, Unit::day, today_);
    if (!next || !std::isfinite(now_.secondsSince2001)) {
        last.reset();
        return;
    }
    const Date end = cal().startOfDay(*next);
    if (today_ <= now_ && now_ < end) last = Day{value_, today_, end, monday_, currentYear_, currentMonth_};
}

const DateScan::Text& DateReading::scan() const {
    if (!text_ || text_->utf8() != rest_) text_.emplace(rest_);
    return *text_;
}

// --- taking ------------------------------------------------------------------

void DateReading::take(const Find::Pattern& pattern, const Make& make) { take(pattern, {}, make); }

void DateReading::take(const Find::Pattern& pattern, std::string_view words, const Make& make) {
    // No place where a word begins, no match (the same rule as the places tried).
    if (!words.empty() && !cues_.mayWord(words)) return;
    const std::vector<Find::Match> matches = words.empty() || cues_.foldsToAscii() ? DateScan::ranges(pattern, scan())
                                                                                   : DateScan::rangesAt(pattern, scan(), words);
    if (matches.empty()) return;
    Utf16Walker walker(rest_);
    std::string out;
    std::size_t last = 0;
    bool taken = false;
    for (const Find::Match& match : matches) {
        std::optional<Found> finding = make(match.groups, match.range, rest_);
        if (!finding) continue;
        const std::size_t start = walker.byteAt(match.range.location);
        const std::size_t end = walker.byteAt(match.range.location + match.range.length);
        if (start < last) continue;  // matches never overlap; guard all the same
        if (!taken) out.reserve(rest_.size());
        out.append(rest_, last, start - last);
        out += marker(found_.size());
        found_.push_back(std::move(*finding));
        last = end;
        taken = true;
    }
    if (!taken) return;
    out.append(rest_, last, std::string::npos);
    rest_ = std::move(out);
    cues_.reset(rest_);
}

std::optional<DateReading::Found> DateReading::one(std::optional<Date> day, bool absolute) {
    if (!day) return std::nullopt;
    return Found{{*day}, Dates::Kind::day, absolute, false, {}};
}

std::optional<DateReading::Found> DateReading::coming(int month, int day) const {
    const std::optional<Date> chosen = yearless(month, day);
    if (!chosen) return std::nullopt;
    return Found{{*chosen}, Dates::Kind::day, true, true, {}};
}

// --- calendar ------------------------------------------------------------------

std::optional<Date> DateReading::yearless(int month, int day) const {
    const bool leapDay = month == 2 && day == 29;
    for (int k = 0; k <= 8; ++k) {
        const long long y = past_ ? currentYear_ - k : currentYear_ + k;
        if (const auto d = exact(y, month, day); d && (past_ ? *d <= today_ : *d >= today_)) return d;
        if (!leapDay && y != currentYear_) return std::nullopt;
    }
    return std::nullopt;
}

std::optional<Date> DateReading::exact(long long year, long long month, long long day) const {
    if (month < 1 || month > 12 || day < 1 || day > 31 || year < 1900 || year > 2200) return std::nullopt;
    return cal().date(static_cast<int>(year), static_cast<int>(month), static_cast<int>(day));
}

Date DateReading::add(long long count, Unit unit, Date day) const {
    return cal().adding(count, unit, day).value_or(day);
}

Date DateReading::month(long long count) const {
    const Date first = cal().date(static_cast<int>(currentYear_), currentMonth_, 1).value_or(today_);
    return add(count, Unit::month, first);
}

std::optional<Date> DateReading::monthStart(long long month, std::optional<long long> year) const {
    if (month < 1 || month > 12) return std::nullopt;
    if (year) return exact(*year, month, 1);
    long long y = currentYear_;
    if (!past_ && month < currentMonth_) ++y;
    if (past_ && month > currentMonth_) --y;
    return exact(y, month, 1);
}

std::optional<Date> DateReading::day(long long day, Date ofMonth) const {
    const auto parts = cal().components(ofMonth);
    return exact(parts.year, parts.month, day);
}

Date DateReading::last(Date ofMonth) const { return add(-1, Unit::day, add(1, Unit::month, ofMonth)); }

int DateReading::weekdayIndex(Date day) const { return (cal().weekday(day) + 5) % 7; }

// --- words -------------------------------------------------------------------

std::optional<long long> DateReading::integer(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty() || text.front() == '+') return std::nullopt;
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

long long DateReading::year(std::string_view word) const {
    const std::string w = withoutSpaces(word);
    if (w == "재작년") return currentYear_ - 2;
    if (w == "작년" || w == "지난해") return currentYear_ - 1;
    if (w == "내년" || w == "다음해") return currentYear_ + 1;
    if (w == "후년" || w == "내후년") return currentYear_ + 2;
    return integer(w).value_or(currentYear_);
}

long long DateReading::enYear(std::string_view phrase) const {
    if (phrase == "next year") return currentYear_ + 1;
    if (phrase == "last year") return currentYear_ - 1;
    return integer(phrase).value_or(currentYear_);
}

int DateReading::shift(std::string_view word) {
    const std::string w = withoutSpaces(word);
    if (w == "다다음" || w == "다음다음" || w == "담담") return 2;
    if (w == "다음" || w == "담" || w == "오는") return 1;
    if (w == "지난" || w == "저번") return -1;
    if (w == "지지난" || w == "저저번") return -2;
    return 0;
}

std::optional<int> DateReading::month(std::string_view name) {
    // Three characters never need more than a few dozen bytes; the window keeps
    // a huge word from being lower-cased whole.
    const std::string lowered = platform::lowercased(platform::Utf8::prefix(name, 64));
    const std::string_view lower = platform::prefixCharacters(lowered, 3);
    for (std::size_t i = 0; i < DateWords::monthAbbreviations.size(); ++i) {
        if (lower == DateWords::monthAbbreviations[i]) return static_cast<int>(i) + 1;
    }
    return std::nullopt;
}

long long DateReading::number(std::string_view word) {
    const auto& table = count();
    if (const auto hit = table.find(word); hit != table.end()) return hit->second;
    return integer(word).value_or(0);
}

bool DateReading::isDay(std::string_view word, Find::Range range, std::string_view text) {
    return isDay16(word, range, platform::toUtf16(text));
}

bool DateReading::isDay16(std::string_view word, Find::Range range, const std::u16string& text) {
    if (DateScan::has(dayStem, word)) return true;
    const std::size_t start = std::min(range.location, text.size());
    const std::size_t end = std::min(range.location + range.length, text.size());
    const std::size_t from = start >= 12 ? start - 12 : 0;
    const std::string before = platform::fromUtf16(std::u16string_view(text).substr(from, start - from));
    const std::string after = platform::fromUtf16(std::u16string_view(text).substr(end, 14));
    if (DateScan::has(notDayBefore, before)) return false;
    if (DateScan::has(dayBefore, before)) return true;
    return DateScan::has(dayAfter, after);
}

const DateReading::Found* DateReading::anchor(const std::optional<std::string>& digits) const {
    if (!digits) return nullptr;
    const auto n = integer(*digits);
    if (!n || *n < 0 || static_cast<unsigned long long>(*n) >= found_.size()) return nullptr;
    return &found_[static_cast<std::size_t>(*n)];
}

// --- joining and judging ------------------------------------------------------

void DateReading::join(const Find::Pattern& pattern) {
    take(pattern, [this](const Find::Groups& g, Find::Range, const std::string&) -> std::optional<Found> {
        const Found* a = g.size() > 2 ? anchor(g[1]) : nullptr;
        const Found* b = g.size() > 2 ? anchor(g[2]) : nullptr;
        if (a == nullptr || b == nullptr || a->kind != Dates::Kind::day || b->kind != Dates::Kind::day) return std::nullopt;
        if (a->absolute == b->absolute || a->days.empty() || b->days.empty()) return std::nullopt;
        const Found& d = a->absolute ? *a : *b;
        const Found& r = a->absolute ? *b : *a;
        if (cal().weekday(d.days.front()) != cal().weekday(r.days.front())) {
            unsure_ = true;
            return std::nullopt;
        }
        return Found{d.days, Dates::Kind::day, true, d.yearless, d.said};
    });
}

void DateReading::mergeBracketed() {
    bool doubt = false;
    take(bracketedWeekday, [&](const Find::Groups& g, Find::Range, const std::string&) -> std::optional<Found> {
        const Found* f = g.size() > 2 ? anchor(g[1]) : nullptr;
        if (f == nullptr) return std::nullopt;
        if (f->kind != Dates::Kind::day || f->days.empty()) {
            doubt = true;
            return std::nullopt;
        }
        const std::optional<int> letter = g[2] ? DateReader::weekdayIndex(*g[2]) : std::nullopt;
        if (!letter || *letter != weekdayIndex(f->days.front())) {
            doubt = true;
            return std::nullopt;
        }
        return Found{f->days, Dates::Kind::day, f->absolute, f->yearless, f->said};
    });
    if (doubt) unsure_ = true;
}

void DateReading::judge() {
    if (may(leftoverWordsNeed) && DateScan::has(leftoverWords, scan())) {
        unsure_ = true;
    } else if (cues_.digit() && may(leftoverDigitsNeed) && DateScan::has(leftoverDigits, scan())) {
        unsure_ = true;
    }
}

}  // namespace velmoran
