// Dates in dictated text, rewritten in the user's chosen form.
//
// Linux has no system date detector, so the detector here is our own: it
// finds English month-and-day dates (either order, optional year), numeric
// dates and Korean "N월 N일" dates, each with its range and the moment it
// stands for (noon of that day; a date said without a year takes the current
// year). A time of day or a relative word right beside a date is taken into
// the finding, as the platform's detector does, so the filters below keep it
// as dictated.
#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include "Platform/Foundation/CalendarMath.hpp"
#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Text/Find.hpp"
#include "VelmoranKit/Voice/DictationRules.hpp"

namespace velmoran {

namespace {

const Find::Pattern dateFormPattern(
    R"(\b(?:jan|feb|mar|apr|may|jun|jul|aug|sep|sept|oct|nov|dec|월)|\b\d{1,4}[/.\-]\d{1,2}(?:[/.\-]\d{2,4})?\b)");
const Find::Pattern timePattern(
    R"(\d:\d|\b(?:am|pm|at|noon|tonight|tomorrow|today|yesterday|next|last|this)\b|시|분)");

// --- the detector's own patterns ----------------------------------------------
#define VL_MONTH R"((jan(?:uary)?|feb(?:ruary)?|mar(?:ch)?|apr(?:il)?|may|june?|july?|aug(?:ust)?|sep(?:t(?:ember)?)?|oct(?:ober)?|nov(?:ember)?|dec(?:ember)?)\b\.?)"
#define VL_RELATIVE R"((?:\b(?:next|last|this)\s+)?)"
#define VL_TIME \
    R"((?:,?\s+(?:at\s+)?(?:\d{1,2}(?::\d{2})?\s*(?:am|pm|a\.m\.?|p\.m\.?)\b|\d{1,2}:\d{2}|noon|midnight\b|tonight\b)|\s+at\s+\d{1,2}\b)?)"

// "March 5", "Sept. 5th, 2027 at 3pm"
const Find::Pattern monthFirst(
    VL_RELATIVE R"(\b)" VL_MONTH R"(\s+(\d{1,2})(?:st|nd|rd|th)?\b(?:,?\s+(\d{4})\b)?)" VL_TIME);
// "5 March 2026", "the 5th of March"
const Find::Pattern dayFirst(
    VL_RELATIVE R"(\b(\d{1,2})(?:st|nd|rd|th)?\s+(?:of\s+)?)" VL_MONTH R"((?:,?\s+(\d{4})\b)?)" VL_TIME);
// "3/5", "2026-03-05", "5.3.2026" (a two-part form with a full stop is a decimal)
const Find::Pattern numeric(
    R"((?<![\d./\-])(\d{1,4})(?:([/\-])(\d{1,2})(?:\2(\d{2,4}))?|\.(\d{1,2})\.(\d{2,4}))(?![\d/\-]|\.\d))" VL_TIME);
// "2026년 5월 3일 오후 3시"
const Find::Pattern korean(
    R"((?:(\d{4})\s*년\s*)?(\d{1,2})\s*월\s*(\d{1,2})\s*일(?:\s*(?:오전|오후|아침|저녁|밤|새벽)?\s*\d{1,2}\s*시(?:\s*\d{1,2}\s*분)?)?)");

// "the 5th of may": the month's name after "of".
const Find::Pattern ofBeforeMonth(R"(\bof\s+\w+\.?$)");

#undef VL_MONTH
#undef VL_RELATIVE
#undef VL_TIME

// Words that, right before a numeric form without a year, say it is a date
// ("due 3/5", "am 3/5"); without one, "1/2 cup" and "3/4 games" are fractions.
constexpr std::array<std::string_view, 24> dateWords = {
    "on", "due", "by", "until", "till", "til", "from", "since", "before", "after", "dated", "date",
    "through", "thru", "am", "bis", "vom", "ab", "seit", "le", "du", "el", "del", "dal"};
// Words that make what follows a version or build number, never a date.
constexpr std::array<std::string_view, 7> versionWords = {"version", "ver", "v", "release", "build", "rev",
                                                          "revision"};

// The word right before a UTF-16 position, across spaces, lower-cased; and
// whether a letter stands right against the position ("v1.2.10").
struct WordBefore {
    std::string word;
    bool attached = false;
};

WordBefore wordBefore(std::u16string_view units, std::size_t location) {
    auto isLetter = [](char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); };
    WordBefore before;
    std::size_t i = std::min(location, units.size());
    if (i > 0 && isLetter(units[i - 1])) before.attached = true;
    while (i > 0 && (units[i - 1] == u' ' || units[i - 1] == u'\t' || units[i - 1] == u'\u00A0')) --i;
    const std::size_t end = i;
    while (i > 0 && isLetter(units[i - 1]) && end - i < 16) --i;
    if (i > 0 && isLetter(units[i - 1])) return before;  // too long to be one of ours
    for (std::size_t k = i; k < end; ++k) {
        const char16_t c = units[k];
        before.word += static_cast<char>(c >= u'A' && c <= u'Z' ? c - u'A' + u'a' : c);
    }
    return before;
}

template <std::size_t N>
bool isOneOf(std::string_view word, const std::array<std::string_view, N>& words) {
    return std::find(words.begin(), words.end(), word) != words.end();
}

// "may" in lower case is far more often the verb ("we may 2"): it names the
// month only with a year or after "of" ("the 5th of may"); "May" always does.
bool namesTheMonth(std::string_view monthWord, std::string_view match, bool hasYear) {
    if (platform::lowercased(monthWord) != "may" || monthWord.front() == 'M') return true;
    return hasYear || Find::has(ofBeforeMonth, match);
}

struct Finding {
    std::size_t location = 0;  // UTF-16
    std::size_t length = 0;
    platform::Date moment;
};

int monthNumber(std::string_view name) {
    static constexpr std::array<std::string_view, 12> prefixes = {"jan", "feb", "mar", "apr", "may", "jun",
                                                                  "jul", "aug", "sep", "oct", "nov", "dec"};
    const std::string lower = platform::lowercased(name.substr(0, 3));
    for (std::size_t i = 0; i < prefixes.size(); ++i) {
        if (lower == prefixes[i]) return static_cast<int>(i) + 1;
    }
    return 0;
}

int integer(const std::optional<std::string>& group) {
    if (!group || group->empty() || group->size() > 4) return -1;
    int n = 0;
    for (const char c : *group) {
        if (c < '0' || c > '9') return -1;
        n = n * 10 + (c - '0');
    }
    return n;
}

std::optional<std::string> group(const Find::Match& m, std::size_t i) {
    return i < m.groups.size() ? m.groups[i] : std::nullopt;
}

// The order of day, month and year in the locale's numeric date: "Mdy" for
// en-US, "dMy" for most of Europe, "yMd" for Korean.
std::string numericOrder(const icu::Locale& locale) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(locale, status));
    if (U_FAILURE(status) || !generator) return "Mdy";
    const icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString(u"yMd"), status);
    if (U_FAILURE(status)) return "Mdy";
    std::string order;
    bool quoted = false;
    for (int32_t i = 0; i < pattern.length(); ++i) {
        const char16_t c = pattern.charAt(i);
        if (c == u'\'') quoted = !quoted;
        if (quoted) continue;
        const char field = c == u'y' ? 'y' : c == u'M' ? 'M' : c == u'd' ? 'd' : 0;
        if (field && order.find(field) == std::string::npos) order += field;
    }
    return order.size() == 3 ? order : "Mdy";
}

class Detector {
public:
    Detector(const platform::Calendar& calendar, platform::Date now, const icu::Locale& locale)
        : math_(calendar), currentYear_(math_.components(now).year), order_(numericOrder(locale)) {}

    std::vector<Finding> find(std::string_view text) {
        std::vector<Finding> all;
        for (const auto& m : Find::ranges(monthFirst, text)) {
            const std::string month = group(m, 1).value_or("");
            if (month.empty() || !namesTheMonth(month, group(m, 0).value_or(""), group(m, 3).has_value())) continue;
            add(all, m, integer(group(m, 3)), monthNumber(month), integer(group(m, 2)));
        }
        for (const auto& m : Find::ranges(dayFirst, text)) {
            const std::string month = group(m, 2).value_or("");
            if (month.empty() || !namesTheMonth(month, dayAndMonth(m, month), group(m, 3).has_value())) continue;
            add(all, m, integer(group(m, 3)), monthNumber(month), integer(group(m, 1)));
        }
        for (const auto& m : Find::ranges(korean, text)) {
            add(all, m, integer(group(m, 1)), integer(group(m, 2)), integer(group(m, 3)));
        }
        const std::u16string units = platform::toUtf16(text);
        for (const auto& m : Find::ranges(numeric, text)) addNumeric(all, m, wordBefore(units, m.range.location));
        // Earliest first, the longest of those that start together; the
        // first taken wins where two overlap.
        std::sort(all.begin(), all.end(), [](const Finding& a, const Finding& b) {
            return a.location != b.location ? a.location < b.location : a.length > b.length;
        });
        std::vector<Finding> kept;
        std::size_t end = 0;
        for (const auto& f : all) {
            if (!kept.empty() && f.location < end) continue;
            kept.push_back(f);
            end = f.location + f.length;
        }
        return kept;
    }

private:
    void add(std::vector<Finding>& all, const Find::Match& m, int year, int month, int day) const {
        if (month < 1 || month > 12 || day < 1 || day > 31) return;
        if (year < 0) year = currentYear_;
        const auto start = math_.date(year, month, day);
        if (!start) return;
        all.push_back({m.range.location, m.range.length, math_.settingTime(12, 0, *start).value_or(*start)});
    }

    // The match up to the end of its month's name (a time may follow).
    static std::string dayAndMonth(const Find::Match& m, std::string_view month) {
        const std::string whole = group(m, 0).value_or("");
        const auto at = platform::lowercased(whole).find(platform::lowercased(month));
        return at == std::string::npos ? whole : whole.substr(0, at + month.size());
    }

    void addNumeric(std::vector<Finding>& all, const Find::Match& m, const WordBefore& before) const {
        if (before.attached || isOneOf(before.word, versionWords)) return;
        const bool besideDateWord = isOneOf(before.word, dateWords);
        const int a = integer(group(m, 1));
        const bool dotted = group(m, 5).has_value();
        const int b = integer(dotted ? group(m, 5) : group(m, 3));
        const auto thirdGroup = dotted ? group(m, 6) : group(m, 4);
        const int c = integer(thirdGroup);
        const std::size_t firstDigits = group(m, 1).value_or("").size();
        // "3-5" without a year is a range ("3-5 people", "pages 3-5"), far
        // more often than a date.
        if (!dotted && c < 0 && group(m, 2) == std::optional<std::string>("-")) return;
        // Without a year, two numbers are a date only beside a date word; a
        // dotted form with a short year ("1.2.10") is a version as often.
        if (firstDigits < 3 && c < 0 && !besideDateWord) return;
        if (dotted && thirdGroup && thirdGroup->size() == 2 && !besideDateWord) return;
        int year = -1;
        int month = 0;
        int day = 0;
        if (firstDigits >= 3) {
            if (c < 0) return;  // a year must be followed by month and day
            year = a;
            month = b;
            day = c;
        } else {
            // The locale's order without its year, then the year last.
            std::string order = order_;
            order.erase(order.find('y'), 1);
            month = order[0] == 'M' ? a : b;
            day = order[0] == 'M' ? b : a;
            if (c >= 0) year = thirdGroup->size() == 2 ? 2000 + c : c;
        }
        add(all, m, year, month, day);
    }

    platform::CalendarMath math_;
    int currentYear_ = 0;
    std::string order_;
};

std::string formatted(platform::Date moment, const char16_t* skeleton, const icu::Locale& locale,
                      const platform::Calendar& calendar) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(locale, status));
    if (U_FAILURE(status) || !generator) return {};
    const icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString(skeleton), status);
    if (U_FAILURE(status)) return {};
    icu::SimpleDateFormat format(pattern, locale, status);
    if (U_FAILURE(status)) return {};
    const icu::UnicodeString zoneID = icu::UnicodeString::fromUTF8(calendar.timeZone);
    format.adoptTimeZone(icu::TimeZone::createTimeZone(zoneID));
    icu::UnicodeString out;
    format.format(moment.unixSeconds() * 1000.0, out);
    std::string text;
    out.toUTF8String(text);
    return text;
}

}  // namespace

std::string DictationRules::rewriteDates(std::string_view text, DateStyle style, platform::Date now,
                                  const platform::Locale& locale) {
    return rewriteDates(text, style, now, locale, platform::Calendar::current());
}

std::string DictationRules::rewriteDates(std::string_view text, DateStyle style, platform::Date now,
                                  const platform::Locale& locale, const platform::Calendar& zone) {
    if (style == DateStyle::asSaid || text.empty()) return std::string(text);
    platform::Calendar calendar = zone;
    calendar.identifier = "gregorian";
    const icu::Locale icuLocale(locale.identifier.c_str());
    Detector detector(calendar, now, icuLocale);
    const auto findings = detector.find(text);
    if (findings.empty()) return std::string(text);

    const platform::CalendarMath math(calendar);
    const int currentYear = math.components(now).year;
    std::u16string units = platform::toUtf16(text);
    for (auto it = findings.rbegin(); it != findings.rend(); ++it) {
        if (it->location > units.size() || it->length > units.size() - it->location) continue;
        const std::string found = platform::fromUtf16(std::u16string_view(units).substr(it->location, it->length));
        if (!Find::has(dateFormPattern, found)) continue;
        if (Find::has(timePattern, found)) continue;
        std::string replacement;
        const auto parts = math.components(it->moment);
        switch (style) {
            case DateStyle::asSaid: replacement = found; break;
            case DateStyle::short_:
                replacement = formatted(it->moment, parts.year == currentYear ? u"MMMd" : u"yMMMd", icuLocale, calendar);
                break;
            case DateStyle::numeric: replacement = formatted(it->moment, u"yMd", icuLocale, calendar); break;
            case DateStyle::iso: {
                // The day as dictated, in the user's time zone: the UTC day of
                // the moment would be a day off in zones far from Greenwich.
                char buffer[32];
                std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", parts.year, parts.month, parts.day);
                replacement = buffer;
                break;
            }
        }
        if (replacement.empty()) continue;
        units.replace(it->location, it->length, platform::toUtf16(replacement));
    }
    return platform::fromUtf16(units);
}

}  // namespace velmoran
