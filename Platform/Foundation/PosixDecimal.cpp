/*
 * Builds the formatter on the en_US_POSIX locale with its grouping, decimal and minus symbols set
 * explicitly, so they do not depend on that locale's data; shortestDecimal uses std::to_chars,
 * which ignores the locale.
 */
#include "Platform/Foundation/PosixDecimal.hpp"

#include <array>
#include <charconv>

#include <unicode/dcfmtsym.h>

namespace velmoran::platform {

std::optional<icu::number::LocalizedNumberFormatter> posixDecimal() {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale posix("en_US_POSIX");
    icu::DecimalFormatSymbols symbols(posix, status);
    if (U_FAILURE(status)) return std::nullopt;
    symbols.setSymbol(icu::DecimalFormatSymbols::kGroupingSeparatorSymbol, u",");
    symbols.setSymbol(icu::DecimalFormatSymbols::kDecimalSeparatorSymbol, u".");
    symbols.setSymbol(icu::DecimalFormatSymbols::kMinusSignSymbol, u"-");
    return icu::number::NumberFormatter::withLocale(posix)
        .symbols(symbols)
        .grouping(UNUM_GROUPING_ON_ALIGNED)
        .roundingMode(UNUM_ROUND_HALFEVEN);
}

std::string shortestDecimal(double value) {
    std::array<char, 64> buffer{};
    const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    // Sixty-four characters hold any double's shortest form: 0.1 gives "0.1". "0" is returned only
    // when to_chars reports an error.
    if (ec != std::errc()) return "0";
    return std::string(buffer.data(), end);
}

}  // namespace velmoran::platform
