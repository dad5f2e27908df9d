/*
 * Evaluates the expression by recursive descent over the UTF-32 characters the constructor keeps.
 * add handles + and -, times handles * and /, power folds ^ chains, unit reads signs, parentheses
 * and %, and number reads digits. Every level returns nothing on failure, and that passes up
 * unchanged to value. value parses a copy, so it stays const and can be called again.
 */
#include "VelmoranKit/Find/Arithmetic.hpp"

#include <charconv>
#include <cmath>
#include <vector>

#include "Platform/Foundation/Strings.hpp"

namespace velmoran {

namespace {

constexpr double largest = 1e15;
constexpr double steepest = 64;

}  // namespace

Arithmetic::Arithmetic(std::string_view expression) {
    for (char32_t c : platform::toUtf32(expression)) {
        // Dropping commas makes "1,200" read as 1200, but also makes "1,2" read as 12.
        if (c == U' ' || c == U',') continue;
        if (c == U'x' || c == U'\u00D7') c = U'*';
        if (c == U'\u00F7') c = U'/';
        characters += c;
    }
}

std::optional<double> Arithmetic::value() const {
    Arithmetic copy = *this;
    copy.position = 0;
    copy.depth = 0;
    const auto result = copy.add();
    if (!result || copy.position != copy.characters.size()) return std::nullopt;
    if (!std::isfinite(*result) || std::fabs(*result) >= largest) return std::nullopt;
    return result;
}

std::optional<double> Arithmetic::add() {
    auto running = times();
    if (!running) return std::nullopt;
    while (next(U'+') || next(U'-')) {
        // next has already matched + or -, so this index is in range.
        const bool minus = characters[position] == U'-';
        ++position;
        auto operand = times();
        // The % check looks at the last character the operand consumed, so "200+10%" gives 0.1,
        // scaled to 20, for a total of 220. In "200*10%" there is no scaling, and the result is
        // 20.
        if (!operand) return std::nullopt;
        // "200+10%" adds ten percent of 200.
        if (characters[position - 1] == U'%') *operand = *running * *operand;
        *running = minus ? *running - *operand : *running + *operand;
    }
    return running;
}

std::optional<double> Arithmetic::times() {
    auto running = power();
    if (!running) return std::nullopt;
    while (next(U'*') || next(U'/')) {
        const bool divide = characters[position] == U'/';
        ++position;
        const auto operand = power();
        if (!operand) return std::nullopt;
        if (divide) {
            // Dividing by zero gives no value rather than an infinity.
            if (*operand == 0) return std::nullopt;
            *running /= *operand;
        } else {
            *running *= *operand;
        }
    }
    return running;
}

std::optional<double> Arithmetic::power() {
    // "^" groups to the right: the chain is read first and folded from its
    // end, so a long chain costs no stack.
    std::vector<double> chain;
    auto base = unit();
    if (!base) return std::nullopt;
    chain.push_back(*base);
    while (next(U'^')) {
        ++position;
        const auto exponent = unit();
        if (!exponent) return std::nullopt;
        chain.push_back(*exponent);
    }
    double result = chain.back();
    // Folding from the end, [2,3,2] gives 3^2=9 and then 2^9=512. Any exponent above 64 in size,
    // starting with the last one, makes the whole expression no value, so "2^100" gives nothing.
    for (std::size_t i = chain.size() - 1; i-- > 0;) {
        if (std::fabs(result) > steepest) return std::nullopt;
        result = std::pow(chain[i], result);
    }
    return result;
}

std::optional<double> Arithmetic::unit() {
    // Each "(" raises depth before its contents are read, so eleven nested parentheses are the
    // most that read.
    if (position >= characters.size() || depth > deepest) return std::nullopt;
    // Signs bind tighter than "^" ("-2^2" is 4). A chain of them is read in
    // a loop and bounded, so that no run of signs reaches deep.
    bool negative = false;
    std::size_t signs = 0;
    while (next(U'-') || next(U'+')) {
        if (++signs > longestSignChain) return std::nullopt;
        // Signs combine by parity: "--3" is 3 and "-+-3" is -3.
        negative = negative != (characters[position] == U'-');
        ++position;
    }
    if (position >= characters.size()) return std::nullopt;
    std::optional<double> result;
    if (next(U'(')) {
        ++position;
        ++depth;
        result = add();
        // A missing ")" makes the expression no value; depth is left raised, but the copy is
        // discarded.
        if (!result || !next(U')')) return std::nullopt;
        ++position;
        --depth;
    } else {
        result = number();
        if (!result) return std::nullopt;
    }
    // A % after a number or a parenthesis divides by 100, so "50%" is 0.5.
    if (next(U'%')) {
        ++position;
        *result /= 100;
    }
    return negative ? -*result : *result;
}

std::optional<double> Arithmetic::number() {
    // ASCII digits and points only: any other digit stops the number and is
    // left over, which makes the whole expression no value.
    std::string text;
    while (position < characters.size() &&
           ((characters[position] >= U'0' && characters[position] <= U'9') || characters[position] == U'.')) {
        text += static_cast<char>(characters[position]);
        ++position;
    }
    if (text.empty()) return std::nullopt;
    double value = 0;
    // A second point, as in "1.2.3", or a lone "." fails here.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace velmoran
