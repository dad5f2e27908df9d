#pragma once
// A plain sum typed as a request ("12*3", "1,200 + 15%", "2^10", "(3+4)×2"),
// worked out without a language model: decimal numbers, + - * / ^,
// parentheses, signs and percentages. Every failure, anywhere in the
// expression, is no value; every value is finite and below 10^15.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace velmoran {

class Arithmetic {
public:
    // Parentheses open at once, and signs in a row, past which an
    // expression is no sum anyone types: the whole of it is no value.
    static constexpr int deepest = 11;
    static constexpr std::size_t longestSignChain = 100;

    // Spaces and commas dropped, "x" and "×" read as "*", "÷" as "/".
    explicit Arithmetic(std::string_view expression);

    // The value of the whole expression; each call starts afresh.
    std::optional<double> value() const;

private:
    std::u32string characters;
    std::size_t position = 0;
    int depth = 0;

    std::optional<double> add();
    std::optional<double> times();
    std::optional<double> power();
    std::optional<double> unit();
    std::optional<double> number();
    bool next(char32_t c) const { return position < characters.size() && characters[position] == c; }
};

}  // namespace velmoran
