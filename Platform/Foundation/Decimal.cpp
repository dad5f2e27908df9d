#include "Platform/Foundation/Decimal.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

namespace velmoran::platform {

namespace {

// Whether a well-formed unsigned decimal that a double cannot hold lies above
// its range rather than below: the power of ten of its first significant
// digit, counted from the digits and the exponent together, is not negative.
// The exponent's sign alone does not say it ("1000e-1", "0.001e5").
bool tooLarge(std::string_view digits) {
    // Far beyond any double's range either way, and far from overflowing.
    constexpr long long far = 1'000'000'000'000LL;
    const std::size_t e = digits.find_first_of("eE");
    const std::string_view mantissa = digits.substr(0, e);
    long long exponent = 0;
    if (e != std::string_view::npos) {
        std::size_t i = e + 1;
        const bool down = digits[i] == '-';
        if (digits[i] == '+' || digits[i] == '-') ++i;
        for (; i < digits.size(); ++i) exponent = std::min(far, exponent * 10 + (digits[i] - '0'));
        if (down) exponent = -exponent;
    }
    const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
    const std::size_t first = mantissa.find_first_of("123456789");
    // Only zeros: zero is held, so this is never asked; call it small.
    if (first == std::string_view::npos) return false;
    // The first significant digit stands `point - first - 1` places above the
    // ones (before the point) or `first - point` places below them.
    const long long place = first < point ? static_cast<long long>(std::min<std::size_t>(point - first - 1, far))
                                          : -static_cast<long long>(std::min<std::size_t>(first - point, far));
    return place + exponent >= 0;
}

}  // namespace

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
        return tooLarge(text.substr(start)) ? std::nullopt : std::optional<double>(negative ? -0.0 : 0.0);
    }
    if (ec != std::errc() || !std::isfinite(value)) return std::nullopt;
    return negative ? -value : value;
}

}  // namespace velmoran::platform
