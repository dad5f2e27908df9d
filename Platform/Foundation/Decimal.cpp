#include "Platform/Foundation/Decimal.hpp"

#include <charconv>
#include <cmath>
#include <system_error>

namespace velmoran::platform {

std::optional<double> readDecimal(std::string_view text) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    const std::size_t start = i;
    std::size_t digits = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
    }
    if (digits == 0) return std::nullopt;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        std::size_t exponent = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++exponent;
        if (exponent == 0) return std::nullopt;
    }
    if (i != text.size()) return std::nullopt;
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data() + start, text.data() + text.size(), value);
    if (end != text.data() + text.size()) return std::nullopt;
    if (ec == std::errc::result_out_of_range) {
        // Too small to hold reads as zero; too large to hold does not read.
        bool anyNonZero = false;
        for (std::size_t k = start; k < text.size() && text[k] != 'e' && text[k] != 'E'; ++k) {
            anyNonZero = anyNonZero || (text[k] >= '1' && text[k] <= '9');
        }
        const std::size_t e = text.find_first_of("eE", start);
        const bool tinyExponent = e != std::string_view::npos && e + 1 < text.size() && text[e + 1] == '-';
        if (!anyNonZero || tinyExponent) return negative ? -0.0 : 0.0;
        return std::nullopt;
    }
    if (ec != std::errc() || !std::isfinite(value)) return std::nullopt;
    return negative ? -value : value;
}

}  // namespace velmoran::platform
