#include "VelmoranKit/Records/ClipRetention.hpp"

#include <memory>

#include <unicode/measfmt.h>
#include <unicode/measunit.h>
#include <unicode/measure.h>
#include <unicode/numfmt.h>
#include <unicode/unistr.h>

#include "VelmoranKit/Skills/Words.hpp"

namespace velmoran {

std::optional<ClipRetention> fromClipRetentionRaw(std::int64_t days) {
    for (ClipRetention retention : ClipRetentions::allCases) {
        if (rawValue(retention) == days) return retention;
    }
    return std::nullopt;
}

std::string label(ClipRetention retention) {
    if (retention == ClipRetention::off) return Words::shown("retention.off", "Off");
    const icu::Locale locale(Words::locale().c_str());
    const int days = rawValue(retention);
    std::string text;
    UErrorCode status = U_ZERO_ERROR;
    icu::MeasureFormat format(locale, UMEASFMT_WIDTH_WIDE, status);
    if (U_SUCCESS(status)) {
        icu::UnicodeString formatted;
        icu::FieldPosition position(icu::FieldPosition::DONT_CARE);
        icu::Measure measure(days, icu::MeasureUnit::createDay(status), status);
        if (U_SUCCESS(status)) format.formatMeasures(&measure, 1, formatted, position, status);
        if (U_SUCCESS(status) && !formatted.isEmpty()) return formatted.toUTF8String(text);
    }
    status = U_ZERO_ERROR;
    std::unique_ptr<icu::NumberFormat> number(icu::NumberFormat::createInstance(locale, status));
    if (U_FAILURE(status) || !number) return std::to_string(days);
    icu::UnicodeString formatted;
    number->format(static_cast<int32_t>(days), formatted);
    return formatted.toUTF8String(text);
}

}  // namespace velmoran
