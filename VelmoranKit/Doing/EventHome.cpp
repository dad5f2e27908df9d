/*
 * Splits a receipt token at the U+001F separator and returns nothing when the separator is missing
 * or appears more than once.
 */
#include "VelmoranKit/Doing/EventHome.hpp"

namespace velmoran {

std::optional<Token> Token::read(std::string_view text) {
    const auto first = text.find(separator);
    if (first == std::string_view::npos) return std::nullopt;
    const auto rest = text.substr(first + separator.size());
    if (rest.find(separator) != std::string_view::npos) return std::nullopt;
    return Token{std::string(text.substr(0, first)), std::string(rest)};
}

}  // namespace velmoran
