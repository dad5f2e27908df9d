/*
 * Turns proposal values into text through ICU: days, times of day, zone abbreviations, time ranges
 * within one day, lengths and field names. Every formatting call goes through `formatted`, which
 * finds a formatter in one process-wide map keyed by style, interface locale and zone. On a miss
 * it builds one with `make` and then formats while holding the map's mutex. `make` forces the
 * Gregorian calendar and installs the zone on date formatters. Lengths are keyed with an empty
 * zone. `dropCache` empties the map, so the next call of each kind builds its formatter again.
 */
#include "VelmoranKit/Keyboard/FieldNames.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>
#include <vector>

#include <unicode/dtitvfmt.h>
#include <unicode/dtptngen.h>
#include <unicode/gregocal.h>
#include <unicode/measfmt.h>
#include <unicode/measunit.h>
#include <unicode/measure.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include "VelmoranKit/Keyboard/SpanEdits.hpp"
#include "VelmoranKit/Skills/Words.hpp"

namespace velmoran::FieldNames {

namespace {

using platform::Date;

// Joins the two ends of a range in `day(span)` and `hours`.
constexpr const char* dash = " \u2013 ";

// Picks which formatter `make` builds and is part of the cache key, so one locale and zone can
// hold a formatter of each style side by side.
enum class Style { day, time, abbreviation, interval, length };

std::string utf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

// ICU's UDate counts milliseconds since the Unix epoch; for example, 1.5 Unix seconds gives
// 1500.0.
UDate udate(Date date) { return date.unixSeconds() * 1000.0; }

// Adds the calendar keyword so that a locale whose default calendar is another one still formats
// Gregorian days. The status is not checked, so if setting the keyword fails the locale is used as
// given.
icu::Locale gregorian(const std::string& locale) {
    icu::Locale out(locale.c_str());
    UErrorCode status = U_ZERO_ERROR;
    out.setKeywordValue("calendar", "gregorian", status);
    return out;
}

// The identifier passes through `SpanEdits::zone` before ICU parses it. The caller owns the
// returned zone, and the adopt calls in `make` take it over.
icu::TimeZone* zoneNamed(const std::string& zone) {
    return icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(SpanEdits::zone(zone)));
}

// The locale's short time pattern.
icu::UnicodeString shortTime(const icu::Locale& locale) {
    // When the short time formatter cannot be made, or is not a SimpleDateFormat, the pattern
    // stays "h:mm a", so the time and interval styles always have a pattern.
    std::unique_ptr<icu::DateFormat> made(icu::DateFormat::createTimeInstance(icu::DateFormat::kShort, locale));
    auto* simple = dynamic_cast<icu::SimpleDateFormat*>(made.get());
    icu::UnicodeString pattern("h:mm a");
    if (simple) simple->toPattern(pattern);
    return pattern;
}

// Returns null when any ICU step fails; `formatted` then gives an empty string.
std::unique_ptr<icu::Format> make(Style style, const std::string& locale, const std::string& zone) {
    const icu::Locale where = gregorian(locale);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Format> out;
    switch (style) {
        case Style::day: {
            std::unique_ptr<icu::DateTimePatternGenerator> generator(
                icu::DateTimePatternGenerator::createInstance(where, status));
            if (U_FAILURE(status) || !generator) return nullptr;
            // The skeleton asks for abbreviated weekday, abbreviated month and day; the generator
            // orders them and adds separators for the locale.
            const icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString("EEEMMMd"), status);
            out = std::make_unique<icu::SimpleDateFormat>(pattern, where, status);
            break;
        }
        case Style::time: out = std::make_unique<icu::SimpleDateFormat>(shortTime(where), where, status); break;
        // Pattern "z" gives the short specific zone name. `zone` falls back to the identifier when
        // this comes out empty.
        case Style::abbreviation: out = std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString("z"), where, status); break;
        case Style::interval: {
            // The interval reuses the fields of the short time pattern, so a range shows the same
            // parts as a single time and ICU can merge the parts both ends share.
            const icu::UnicodeString skeleton = icu::DateTimePatternGenerator::staticGetSkeleton(shortTime(where), status);
            std::unique_ptr<icu::DateIntervalFormat> interval(icu::DateIntervalFormat::createInstance(skeleton, where, status));
            if (U_FAILURE(status) || !interval) return nullptr;
            // Returns here because the calendar swap below applies only to SimpleDateFormat; the
            // interval gets its zone directly.
            interval->adoptTimeZone(zoneNamed(zone));
            return interval;
        }
        case Style::length: out = std::make_unique<icu::MeasureFormat>(where, UMEASFMT_WIDTH_NARROW, status); break;
    }
    if (U_FAILURE(status) || !out) return nullptr;
    if (auto* dates = dynamic_cast<icu::SimpleDateFormat*>(out.get())) {
        // The calendar carries the zone, so dates are shown in the value's zone rather than ICU's
        // default one; adoptCalendar takes ownership of it.
        dates->adoptCalendar(new icu::GregorianCalendar(zoneNamed(zone), where, status));
        if (U_FAILURE(status)) return nullptr;
    }
    return out;
}

// The map owns every formatter. Entries leave only through `dropCache`.
struct Cache {
    std::mutex lock;
    std::map<std::tuple<Style, std::string, std::string>, std::unique_ptr<icu::Format>> formats;
};
Cache& cache() {
    static Cache shared;
    return shared;
}

// Runs `use` with the cached formatter of the style, locale and zone, made on
// first use; formatting happens under the lock, as ICU's formatters keep a
// working calendar of their own. Empty when no formatter can be made.
template <class F, class Use>
std::string formatted(Style style, const std::string& zone, Use use) {
    const std::string locale = Words::locale();
    // Lengths have no zone, so every length shares one entry per locale however the zone argument
    // reads.
    const std::string key = style == Style::length ? std::string() : SpanEdits::zone(zone);
    Cache& c = cache();
    std::lock_guard<std::mutex> held(c.lock);
    // On a miss, `operator[]` inserts a null slot. If `make` fails, the null stays, and the next
    // call with the same key tries again.
    auto& slot = c.formats[{style, locale, key}];
    if (!slot) slot = make(style, locale, key);
    auto* format = dynamic_cast<F*>(slot.get());
    // A null slot gives empty text.
    if (!format) return {};
    return use(*format);
}

std::string dateText(Style style, Date date, const std::string& zone) {
    // A non-finite date gives empty text without reaching ICU.
    if (!std::isfinite(date.secondsSince2001)) return {};
    return formatted<icu::SimpleDateFormat>(style, zone, [&](icu::SimpleDateFormat& format) {
        icu::UnicodeString out;
        format.format(udate(date), out);
        return utf8(out);
    });
}

}  // namespace

std::string day(Date date, const std::string& zone) { return dateText(Style::day, date, zone); }

std::string time(Date date, const std::string& zone) { return dateText(Style::time, date, zone); }

std::string zone(const std::string& identifier, Date at) {
    std::string out = dateText(Style::abbreviation, at, identifier);
    return out.empty() ? identifier : out;
}

std::string day(const Proposal::Span& span) {
    // An all-day span's end is stepped back by `adding(-1)` before its day is taken. That way, an
    // end at the following midnight falls on the span's own last day.
    const Date last = span.allDay ? span.end.adding(-1) : span.end;
    const std::string first = day(span.start, span.zone);
    if (!span.allDay) return first;
    const std::string lastDay = day(last, span.zone);
    // When both ends show the same day text, for example a one-day all-day span, only that day is
    // shown.
    return first == lastDay ? first : first + dash + lastDay;
}

std::string hours(const Proposal::Span& span) {
    // A span with no length, a reversed one, or one with a NaN bound shows only the start time.
    if (!(span.end > span.start)) return time(span.start, span.zone);
    const auto cal = SpanEdits::calendar(span.zone);
    const auto a = cal.components(span.start);
    const auto b = cal.components(span.end);
    // The compact interval form is used only when both ends fall on the same calendar day in the
    // span's zone.
    if (a.era == b.era && a.year == b.year && a.month == b.month && a.day == b.day) {
        std::string range = formatted<icu::DateIntervalFormat>(Style::interval, span.zone, [&](icu::DateIntervalFormat& format) {
            UErrorCode status = U_ZERO_ERROR;
            icu::DateInterval interval(udate(span.start), udate(span.end));
            icu::UnicodeString out;
            icu::FieldPosition position;
            format.format(&interval, out, position, status);
            return U_SUCCESS(status) ? utf8(out) : std::string();
        });
        // An empty range means the formatter was unavailable or failed, so it falls through to the
        // long form.
        if (!range.empty()) return range;
    }
    // Spans that cross midnight repeat the end's day between the two times.
    return time(span.start, span.zone) + dash + day(span.end, span.zone) + " " + time(span.end, span.zone);
}

std::string due(const Proposal::Due& due) {
    std::string out = day(due.date, due.zone);
    if (due.hasTime) out += " " + time(due.date, due.zone);
    return out;
}

std::string name(const Proposal::Field& field) {
    if (field.label) return *field.label;
    // Both "when" and "due" read as "When". Known names pass through `Words::shown`, and unknown
    // ids are shown as they are.
    static const std::map<std::string, const char*, std::less<>> names{
        {"title", "Title"}, {"when", "When"},   {"due", "When"}, {"place", "Place"},
        {"container", "Where it goes"}, {"notes", "Notes"}, {"link", "Link"},
    };
    const auto found = names.find(field.id);
    return found == names.end() ? field.id : Words::shown(found->second);
}

std::string length(double seconds) {
    // Non-finite seconds are formatted as zero minutes.
    if (!std::isfinite(seconds)) seconds = 0;
    // Whole minutes; a fraction of one is left out.
    const double minutes = std::trunc(std::clamp(seconds, -1e12, 1e12) / 60);
    // Truncation goes toward zero. For example, 5430 s gives 90 minutes, so 1 hour and 30 minutes;
    // -90 s gives -1 minute and no hours.
    const double hours = std::trunc(minutes / 60);
    const double rest = minutes - hours * 60;
    return formatted<icu::MeasureFormat>(Style::length, "", [&](icu::MeasureFormat& format) {
        UErrorCode status = U_ZERO_ERROR;
        std::vector<icu::Measure> parts;
        if (hours != 0) parts.emplace_back(icu::Formattable(hours), icu::MeasureUnit::createHour(status), status);
        // Minutes are kept when there are no hours, so 0 s still shows zero minutes. Whole hours
        // drop the minute part, so 7200 s shows only 2 hours.
        if (rest != 0 || hours == 0) {
            parts.emplace_back(icu::Formattable(rest), icu::MeasureUnit::createMinute(status), status);
        }
        icu::UnicodeString out;
        icu::FieldPosition position;
        format.formatMeasures(parts.data(), static_cast<int32_t>(parts.size()), out, position, status);
        return U_SUCCESS(status) ? utf8(out) : std::string();
    });
}

// Holds the same lock as `formatted`, so no formatter is destroyed while another thread is using
// it.
void dropCache() {
    Cache& c = cache();
    std::lock_guard<std::mutex> held(c.lock);
    c.formats.clear();
}

}  // namespace velmoran::FieldNames
