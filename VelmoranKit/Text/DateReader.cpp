#include "VelmoranKit/Text/DateReader.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>
#include <unordered_map>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Text/When.hpp"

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
// its four parts, each only when the text holds its script: the engine is
// far faster on each alone than on the whole alternation.
constexpr std::string_view datelikeDigits = "[0-9]";
constexpr std::string_view datelikeKorean =
    "일|월|주|달|년|제|저께|오늘|모레|글피|낼|욜|보름|나흘|이틀|사흘|열흘|크리스|새해|설|추석|구정|한가위|할로윈|핼러윈|날|이브|발렌|밸런|데이|신정|성탄|광복|현충|개천|제헌|하루|닷새|엿새|이레|여드레|아흐레|노동절";
constexpr std::string_view datelikeEnglish =
    R"(\b(?:day|week|month|year|today|tonight|tn|tmrw|tmr|tmw|tomorrow|yesterday|weekend|mon|tue|wed|thu|fri|sat|sun|jan|feb|mar|apr|may|jun|jul|aug|sep|oct|nov|dec|christmas|xmas|eve|new year|halloween|valentine|thanksgiving|tomorow|tommorow))";
constexpr std::string_view datelikeEnglishWords =
    "day|week|month|year|today|tonight|tn|tmrw|tmr|tmw|tomorrow|yesterday|weekend|mon|tue|wed|thu|fri|sat|sun|jan|feb|mar|apr|may|jun|jul|aug|sep|oct|nov|dec|christmas|xmas|eve|new year|halloween|valentine|thanksgiving|tomorow|tommorow";
constexpr std::string_view datelikeJapanese = "今日|明日|明後日|昨日|あした|あさって|きのう|きょう|おととい|曜|今夜";

// Leftovers that look like part of a date no pass could read.
constexpr std::string_view leftoverWords =
    R"(음력|(?:[0-9]+|한|두|세|몇) ?(?:주|주일|개월|달) ?(?:뒤|후|전)(?![가-힣])|[월화수목금토일](?:요일|욜)|째 ?주|엊그|며칠 ?(?:뒤|후|전)|⟦[0-9]+⟧ ?(?:초|중순|하순|말)(?=에|까지|쯤|부터|[^가-힣]|$)|월 ?(?:초|중순|하순|말)(?=에|까지|쯤|부터|이|은|[^가-힣]|$)|(?<![가-힣])(?:월말|월초|연말|연초)|(?:다다음|지지난|다음|지난|저번) ?(?:해|달)(?![가-힣])|음력|\b(?:mon|tues|wednes|thurs|fri|satur|sun)day\b|\bfortnight\b|\b(?:early|late|mid|end of|beginning of)[- ](?:the )?(?:⟦|week|month|year|next|this|january|february|march|april|may|june|july|august|september|october|november|december)|⟦[0-9]+⟧ after next|\bweek before last\b|\blunar\b|\beaster\b|\b(?:a )?couple of (?:days|weeks))";
constexpr std::string_view leftoverDigits =
    R"((?<![0-9])[0-9]{1,2} ?월 ?[0-9]{1,2} ?일|(?:19|20)[0-9]{2} ?년 ?[0-9]{1,2} ?월|\b(?:jan|feb|mar|apr|jun|jul|aug|sep|oct|nov|dec)[a-z]* [0-9]{1,2}\b)";

constexpr std::string_view bracketedWeekday = R"(⟦([0-9]+)⟧ ?\(([월화수목금토일])\))";

constexpr std::string_view notDayBefore = R"((?:^|[^a-z])(?:the|a|i|we|he|she|they|you|my|who|to) $)";
constexpr std::string_view dayBefore =
    R"((?:^|[^a-z])(?:on|by|til|till|until|this|next|last|or|and|every|from|between|before|after|since|for) $|[,/&~-] ?$|⟧ ?$|^ ?$)";
constexpr std::string_view dayAfter =
    R"(^,? ?(?:at|@|[0-9]|morning|afternoon|evening|night|noon|or|and|works?|ok|lunch|dinner)\b|^ ?[?/&~-]|^$)";

constexpr std::array<std::string_view, 12> monthAbbreviations = {"jan", "feb", "mar", "apr", "may", "jun",
                                                                 "jul", "aug", "sep", "oct", "nov", "dec"};

const std::unordered_map<std::string_view, int>& countWords() {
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
            const auto lead = static_cast<unsigned char>(text_[byte_]);
            const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
            if (length == 4 && unit_ + 2 > unit) break;  // never split a surrogate pair
            byte_ = std::min(text_.size(), byte_ + length);
            unit_ += length == 4 ? 2 : 1;
        }
        return byte_;
    }

private:
    const std::string& text_;
    std::size_t byte_ = 0;
    std::size_t unit_ = 0;
};

}  // namespace

DateReader::DateReader(std::string_view text, Date now, const platform::Calendar& calendar, bool past)
    : now_(now),
      value_{"gregorian", calendar.timeZone, calendar.locale},
      cal_(value_),
      past_(past) {
    today_ = cal_.startOfDay(now_);
    const auto parts = cal_.components(today_);
    currentYear_ = parts.year;
    currentMonth_ = parts.month;
    monday_ = When::monday(today_, value_);

    rest_ = platform::lowercased(platform::repairUtf8(platform::suffixCharacters(text, keptCharacters)));
    for (std::size_t at = rest_.find("’"); at != std::string::npos; at = rest_.find("’", at + 1)) {
        rest_.replace(at, std::string_view("’").size(), "'");
    }
    rest_ = Find::replace("[⟦⟧]", rest_, " ");
    rest_ = Find::replace("[ \t]+", rest_, " ");
    hangul_ = Find::has("[가-힣]", rest_);
    latin_ = Find::has("[a-z]", rest_);
    japanese_ = Find::has("[\\u3040-\\u30ff\\u4e00-\\u9fff]", rest_);
    foldsToAscii_ = Find::has("[\\u00df\\u0149\\u017f\\u01f0\\u1e96-\\u1e9a\\ufb00-\\ufb06]", rest_, true);
    const bool datelike = Find::has(datelikeDigits, rest_) || (hangul_ && Find::has(datelikeKorean, rest_)) ||
                          (latin_ && may(datelikeEnglishWords) && Find::has(datelikeEnglish, rest_)) ||
                          (japanese_ && Find::has(datelikeJapanese, rest_));
    if (!datelike) return;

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

// --- taking ------------------------------------------------------------------

void DateReader::take(std::string_view pattern, const Make& make) {
    const std::vector<Find::Match> matches = Find::ranges(pattern, rest_);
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
}

bool DateReader::may(std::string_view need) const {
    if (foldsToAscii_) return true;
    while (!need.empty()) {
        const std::size_t bar = need.find('|');
        if (rest_.find(need.substr(0, bar)) != std::string::npos) return true;
        if (bar == std::string_view::npos) break;
        need.remove_prefix(bar + 1);
    }
    return false;
}

std::optional<DateReader::Found> DateReader::one(std::optional<Date> day, bool absolute) {
    if (!day) return std::nullopt;
    return Found{{*day}, Dates::Kind::day, absolute, false, {}};
}

std::optional<DateReader::Found> DateReader::coming(int month, int day) const {
    const std::optional<Date> chosen = yearless(month, day);
    if (!chosen) return std::nullopt;
    return Found{{*chosen}, Dates::Kind::day, true, true, {}};
}

// --- calendar ------------------------------------------------------------------

std::optional<Date> DateReader::yearless(int month, int day) const {
    const bool leapDay = month == 2 && day == 29;
    for (int k = 0; k <= 8; ++k) {
        const long long y = past_ ? currentYear_ - k : currentYear_ + k;
        if (const auto d = exact(y, month, day); d && (past_ ? *d <= today_ : *d >= today_)) return d;
        if (!leapDay && y != currentYear_) return std::nullopt;
    }
    return std::nullopt;
}

std::optional<Date> DateReader::exact(long long year, long long month, long long day) const {
    if (month < 1 || month > 12 || day < 1 || day > 31 || year < 1900 || year > 2200) return std::nullopt;
    return cal_.date(static_cast<int>(year), static_cast<int>(month), static_cast<int>(day));
}

Date DateReader::add(long long count, Unit unit, Date day) const {
    return cal_.adding(count, unit, day).value_or(day);
}

Date DateReader::month(long long count) const {
    const Date first = cal_.date(static_cast<int>(currentYear_), currentMonth_, 1).value_or(today_);
    return add(count, Unit::month, first);
}

std::optional<Date> DateReader::monthStart(long long month, std::optional<long long> year) const {
    if (month < 1 || month > 12) return std::nullopt;
    if (year) return exact(*year, month, 1);
    long long y = currentYear_;
    if (!past_ && month < currentMonth_) ++y;
    if (past_ && month > currentMonth_) --y;
    return exact(y, month, 1);
}

std::optional<Date> DateReader::day(long long day, Date ofMonth) const {
    const auto parts = cal_.components(ofMonth);
    return exact(parts.year, parts.month, day);
}

Date DateReader::last(Date ofMonth) const { return add(-1, Unit::day, add(1, Unit::month, ofMonth)); }

int DateReader::weekdayIndex(Date day) const { return (cal_.weekday(day) + 5) % 7; }

// --- words -------------------------------------------------------------------

std::optional<long long> DateReader::integer(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty() || text.front() == '+') return std::nullopt;
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

long long DateReader::year(std::string_view word) const {
    const std::string w = withoutSpaces(word);
    if (w == "재작년") return currentYear_ - 2;
    if (w == "작년" || w == "지난해") return currentYear_ - 1;
    if (w == "내년" || w == "다음해") return currentYear_ + 1;
    if (w == "후년" || w == "내후년") return currentYear_ + 2;
    return integer(w).value_or(currentYear_);
}

long long DateReader::enYear(std::string_view phrase) const {
    if (phrase == "next year") return currentYear_ + 1;
    if (phrase == "last year") return currentYear_ - 1;
    return integer(phrase).value_or(currentYear_);
}

int DateReader::shift(std::string_view word) {
    const std::string w = withoutSpaces(word);
    if (w == "다다음" || w == "다음다음" || w == "담담") return 2;
    if (w == "다음" || w == "담" || w == "오는") return 1;
    if (w == "지난" || w == "저번") return -1;
    if (w == "지지난" || w == "저저번") return -2;
    return 0;
}

std::optional<int> DateReader::month(std::string_view name) {
    // Three characters never need more than a few dozen bytes; the window keeps
    // a huge word from being lower-cased whole.
    std::size_t window = std::min<std::size_t>(name.size(), 64);
    while (window > 0 && window < name.size() && (static_cast<unsigned char>(name[window]) & 0xC0) == 0x80) --window;
    const std::string lowered = platform::lowercased(name.substr(0, window));
    const std::string_view lower = platform::prefixCharacters(lowered, 3);
    for (std::size_t i = 0; i < monthAbbreviations.size(); ++i) {
        if (lower == monthAbbreviations[i]) return static_cast<int>(i) + 1;
    }
    return std::nullopt;
}

long long DateReader::number(std::string_view word) {
    const auto& table = countWords();
    if (const auto hit = table.find(word); hit != table.end()) return hit->second;
    return integer(word).value_or(0);
}

bool DateReader::isDay(std::string_view word, Find::Range range, std::string_view text) {
    return isDay16(word, range, platform::toUtf16(text));
}

bool DateReader::isDay16(std::string_view word, Find::Range range, const std::u16string& text) {
    if (Find::has("^(?:tu|th|fr)", word)) return true;
    const std::size_t start = std::min(range.location, text.size());
    const std::size_t end = std::min(range.location + range.length, text.size());
    const std::size_t from = start >= 12 ? start - 12 : 0;
    const std::string before = platform::fromUtf16(std::u16string_view(text).substr(from, start - from));
    const std::string after = platform::fromUtf16(std::u16string_view(text).substr(end, 14));
    if (Find::has(notDayBefore, before)) return false;
    if (Find::has(dayBefore, before)) return true;
    return Find::has(dayAfter, after);
}

const DateReader::Found* DateReader::anchor(const std::optional<std::string>& digits) const {
    if (!digits) return nullptr;
    const auto n = integer(*digits);
    if (!n || *n < 0 || static_cast<unsigned long long>(*n) >= found_.size()) return nullptr;
    return &found_[static_cast<std::size_t>(*n)];
}

// --- joining and judging ------------------------------------------------------

void DateReader::join(std::string_view pattern) {
    take(pattern, [this](const Find::Groups& g, Find::Range, const std::string&) -> std::optional<Found> {
        const Found* a = g.size() > 2 ? anchor(g[1]) : nullptr;
        const Found* b = g.size() > 2 ? anchor(g[2]) : nullptr;
        if (a == nullptr || b == nullptr || a->kind != Dates::Kind::day || b->kind != Dates::Kind::day) return std::nullopt;
        if (a->absolute == b->absolute || a->days.empty() || b->days.empty()) return std::nullopt;
        const Found& d = a->absolute ? *a : *b;
        const Found& r = a->absolute ? *b : *a;
        if (cal_.weekday(d.days.front()) != cal_.weekday(r.days.front())) {
            unsure_ = true;
            return std::nullopt;
        }
        return Found{d.days, Dates::Kind::day, true, d.yearless, d.said};
    });
}

void DateReader::mergeBracketed() {
    bool doubt = false;
    take(bracketedWeekday, [&](const Find::Groups& g, Find::Range, const std::string&) -> std::optional<Found> {
        const Found* f = g.size() > 2 ? anchor(g[1]) : nullptr;
        if (f == nullptr) return std::nullopt;
        if (f->kind != Dates::Kind::day || f->days.empty()) {
            doubt = true;
            return std::nullopt;
        }
        const std::optional<int> letter = g[2] ? When::weekdayIndex(*g[2]) : std::nullopt;
        if (!letter || *letter != weekdayIndex(f->days.front())) {
            doubt = true;
            return std::nullopt;
        }
        return Found{f->days, Dates::Kind::day, f->absolute, f->yearless, f->said};
    });
    if (doubt) unsure_ = true;
}

void DateReader::judge() {
    if (Find::has(leftoverWords, rest_) || Find::has(leftoverDigits, rest_)) unsure_ = true;
}

}  // namespace velmoran
