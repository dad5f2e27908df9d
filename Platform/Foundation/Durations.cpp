/*
 * Formats a count of minutes as a short ICU measure list of hours and minutes in the given locale,
 * falling back to "<n> min" whenever ICU reports a failure.
 */
#include "Platform/Foundation/Durations.hpp"

#include <memory>
#include <vector>

#include <unicode/locid.h>
#include <unicode/measfmt.h>
#include <unicode/measunit.h>
#include <unicode/measure.h>
#include <unicode/unistr.h>

namespace velmoran::platform {

std::string shortDuration(int minutes, const std::string& locale) {
    if (minutes < 0) minutes = 0;
    UErrorCode status = U_ZERO_ERROR;
    icu::MeasureFormat format(icu::Locale(locale.c_str()), UMEASFMT_WIDTH_SHORT, status);
    if (U_FAILURE(status)) return std::to_string(minutes) + " min";
    std::vector<icu::Measure> measures;
    const int hours = minutes / 60;
    const int rest = minutes % 60;
    // Each Measure adopts the unit allocated for it, because ICU's constructor takes ownership of
    // that pointer.
    auto add = [&](int amount, icu::MeasureUnit* unit) {
        UErrorCode made = U_ZERO_ERROR;
        measures.emplace_back(icu::Formattable(static_cast<int32_t>(amount)), unit, made);
    };
    if (hours > 0) add(hours, new icu::MeasureUnit(icu::MeasureUnit::getHour()));
    // Minutes are added when some remain or when there are no hours, so 90 gives the hour and 30
    // min, 60 gives only the hour, and 0 gives 0 min.
    if (rest > 0 || hours == 0) add(rest, new icu::MeasureUnit(icu::MeasureUnit::getMinute()));
    icu::UnicodeString out;
    icu::FieldPosition position(icu::FieldPosition::DONT_CARE);
    format.formatMeasures(measures.data(), static_cast<int32_t>(measures.size()), out, position, status);
    if (U_FAILURE(status)) return std::to_string(minutes) + " min";
    std::string text;
    out.toUTF8String(text);
    return text;
}

}  // namespace velmoran::platform
