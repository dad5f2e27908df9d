// Arithmetic sums: a typed expression ("1,200 × 3", "(15+5)/4", "200 + 10%"),
// alone or inside a question, once a test has decided that a sum is really
// asked rather than a date, a range, a phone number or a size.
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include <unicode/uchar.h>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Text/Find.hpp"
#include "VelmoranKit/Text/Reckon.hpp"

namespace velmoran::Reckon {

namespace {

// This limit is checked against the character count of the bare text, not its bytes.
constexpr std::size_t longestExpression = 60;
// Brackets and signs nest no deeper than this; the length limit keeps real
// expressions far below it, and the bound keeps any caller's stack safe.
constexpr int deepest = 100;

// Any character with a Unicode numeric value counts here, not just ASCII digits. This lets
// numberRun take such characters into a run and then refuse the run.
bool numeric(char32_t c) { return c == U'.' || u_getNumericValue(static_cast<UChar32>(c)) != U_NO_NUMERIC_VALUE; }

// A recursive-descent reader over the characters of an expression.
class Parser {
public:
    // Spaces and commas are dropped, so "1,200 × 3" becomes the tokens 1200*3. Letter x and ×
    // become *, and ÷ becomes /.
    explicit Parser(std::string_view text) {
        for (const char32_t c : platform::toUtf32(text)) {
            if (c == U' ' || c == U',') continue;
            if (c == U'x' || c == U'×') {
                tokens.push_back(U'*');
            } else if (c == U'÷') {
                tokens.push_back(U'/');
            } else {
                tokens.push_back(c);
            }
        }
    }

    // Public so that sum() can check, after parsing, that position reached the end of tokens.
    std::vector<char32_t> tokens;
    std::size_t position = 0;

    // Handles + and −, left to right: "10-2-3" gives 5. times() handles * and /, and unit()
    // handles signs, brackets, numbers and the % suffix.
    std::optional<double> add() {
        // Only add() and unit() count depth. times() only ever calls unit(), so every recursive
        // path passes a guard.
        const Depth guard(*this);
        if (!guard.ok) return std::nullopt;
        std::optional<double> value = times();
        if (!value) return std::nullopt;
        while (position < tokens.size() && (tokens[position] == U'+' || tokens[position] == U'-')) {
            const char32_t op = tokens[position];
            const std::size_t at = position++;
            std::optional<double> term = times();
            if (!term) return std::nullopt;
            // For a bare percentage, the term is scaled by the running value. So "200 + 10%" adds
            // 0.1 × 200 = 20, giving 220. "200 * 10%" is simply 20, and "200 + (10%)" adds 0.1
            // because the term ends in ")".
            if (relative(at)) *term *= *value;
            *value = op == U'+' ? *value + *term : *value - *term;
        }
        return value;
    }

    std::optional<double> times() {
        std::optional<double> value = unit();
        if (!value) return std::nullopt;
        while (position < tokens.size() && (tokens[position] == U'*' || tokens[position] == U'/')) {
            const char32_t op = tokens[position++];
            const std::optional<double> factor = unit();
            if (!factor) return std::nullopt;
            if (op == U'/') {
                // Division by zero gives no result instead of an infinite value.
                if (*factor == 0) return std::nullopt;
                *value /= *factor;
            } else {
                *value *= *factor;
            }
        }
        return value;
    }

    std::optional<double> unit() {
        const Depth guard(*this);
        if (!guard.ok || position >= tokens.size()) return std::nullopt;
        const char32_t c = tokens[position];
        // Signs nest: "--3" is 3. Each extra sign costs one level of depth.
        if (c == U'-' || c == U'+') {
            ++position;
            const std::optional<double> v = unit();
            if (!v) return std::nullopt;
            return c == U'-' ? -*v : *v;
        }
        std::optional<double> value;
        if (c == U'(') {
            ++position;
            value = add();
            // A bracket with no closing ")" gives no result.
            if (!value || position >= tokens.size() || tokens[position] != U')') return std::nullopt;
            ++position;
        } else {
            value = numberRun();
            if (!value) return std::nullopt;
        }
        // A % after a number or a closing bracket divides it by 100. For example, "(50)%" gives
        // 0.5.
        if (position < tokens.size() && tokens[position] == U'%') {
            ++position;
            *value /= 100;
        }
        return value;
    }

private:
    // The number of add() and unit() calls currently on the stack.
    int depth_ = 0;

    struct Depth {
        // The count goes up on construction and down in the destructor, even when ok is false, so
        // it stays balanced on every early return.
        explicit Depth(Parser& p) : parser(p), ok(++p.depth_ <= deepest) {}
        ~Depth() { --parser.depth_; }
        Depth(const Depth&) = delete;
        Depth& operator=(const Depth&) = delete;
        Parser& parser;
        bool ok;
    };

    // Collects consecutive ASCII digits and points. A run such as "1.2.3" fails because from_chars
    // stops at the second point, before the run's end.
    std::optional<double> numberRun() {
        std::string run;
        while (position < tokens.size() && numeric(tokens[position])) {
            const char32_t c = tokens[position++];
            // Only plain digits and the point read as a number; any other
            // numeric character makes the run unreadable.
            if (c > 0x7F) return std::nullopt;
            run += static_cast<char>(c);
        }
        if (run.empty() || run == ".") return std::nullopt;
        double value = 0;
        const auto [end, ec] = std::from_chars(run.data(), run.data() + run.size(), value);
        if (ec != std::errc() || end != run.data() + run.size() || !std::isfinite(value)) return std::nullopt;
        return value;
    }

    // The term after the operator at `at` is a bare percentage ("+ 10%"): it
    // ends in "%" and holds only digits and points before it.
    bool relative(std::size_t at) const {
        // position sits just past the term, so the term's last token is at position − 1. Every
        // token from just after the operator up to, but not including, that % must be numeric.
        if (position <= at + 1 || tokens[position - 1] != U'%') return false;
        for (std::size_t i = at + 1; i + 1 < position; ++i) {
            if (!numeric(tokens[i])) return false;
        }
        return true;
    }
};

// Matched against the original text, not the bare one. It looks for a trailing "=" or "= ?", a
// Korean question word, or a leading what, how much or calc.
const Find::Pattern askedForResult{R"(=\s*\??\s*$|얼마|계산|몇이야|뭐야|^(?:what|how much|calc))"};
// A leading 0 followed by digits and a dash, as in "010-", means no sum even when a result is
// asked for.
const Find::Pattern leadingZeroDash{"^0[0-9]+-"};
const Find::Pattern plusAtEdge{R"(^\+|^[0-9]\+[0-9]$)"};
const Find::Pattern dashBetweenNumbers{"-[0-9]+-"};
const Find::Pattern spacedTimes{"[0-9] x [0-9]"};
const Find::Pattern slashPair{"^([0-9.,]+) ?/ ?([0-9.,]+)$"};
const Find::Pattern spacedSlashOrDash{R"([0-9] [/\-] [0-9])"};
const Find::Pattern tightDash{"[0-9]-[0-9]"};
const Find::Pattern dashedList{R"(^[0-9.,]+ - [0-9.,]+(?: - [0-9.,]+)*%?$)"};
const Find::Pattern numberRun{"[0-9.,]+"};
const Find::Pattern dashPercent{R"(^[0-9.,]+ - [0-9.]+%)"};
// Without an explicit request, the operators decide. *, ×, ÷ or "(" means a sum. + counts unless
// it leads the text, the whole text is digit+digit, or a number sits between two dashes. x counts
// only when spaced, as in "3 x 4". For a/b, a must exceed 31 and b must be below a, and pairs with
// a in 60–260 and b in 30–160 are refused: "120/80" is refused, while "300/4" passes. A spaced
// dash list counts only if some number has a comma or reaches 10000. "100 - 10%" counts through
// dashPercent.
bool asksForSum(std::string_view b, std::string_view whole) {
    if (Find::has(askedForResult, whole)) {
        return !Find::has(leadingZeroDash, b);
    }
    const auto holds = [&](std::string_view s) { return b.find(s) != std::string_view::npos; };
    if (holds("*") || holds("×") || holds("÷") || holds("(")) return true;
    if (holds("+")) return !Find::has(plusAtEdge, b) && !Find::has(dashBetweenNumbers, b);
    if (holds("x")) return Find::has(spacedTimes, b);
    if (holds("/")) {
        if (const auto g = Find::first(slashPair, b)) {
            const auto a = number((*g)[1].value_or(""));
            const auto c = number((*g)[2].value_or(""));
            if (!a || !c) return false;
            const bool pressure = *a >= 60 && *a <= 260 && *c >= 30 && *c <= 160;
            return *a > 31 && *c < *a && !pressure;
        }
        return Find::has(spacedSlashOrDash, b) && !Find::has(tightDash, b);
    }
    if (Find::has(dashedList, b)) {
        for (const Find::Groups& g : Find::all(numberRun, b)) {
            const std::string& run = *g[0];
            if (run.find(',') != std::string::npos) return true;
            const auto v = number(run);
            if (v && *v >= 10000) return true;
        }
    }
    return Find::has(dashPercent, b);
}

}  // namespace

// The text must start with a digit, "(", "+" or "−" and end with a digit, ")" or "%", with only
// the listed characters in between.
const Find::Pattern sumShape{R"(^[0-9(+\-][0-9.,+\-*/x×÷()% ]*[0-9)%]$)"};
// At least one binary operator must sit between operands, so "-5" alone is not a sum.
const Find::Pattern operatorBetween{R"([0-9)%] ?[+\-*/x×÷] ?[0-9(])"};
// The parser drops spaces, so "1 2 + 3" would read as 12+3. Digits separated only by spaces are
// refused here instead.
const Find::Pattern spacedDigits{"[0-9] +[0-9]"};
const Find::Pattern numberToken{"[0-9][0-9.,]*"};
std::optional<std::string> sum(std::string_view text) {
    if (detail::tooLong(text)) return std::nullopt;
    const std::string b = detail::bare(text);
    if (platform::characterCount(b) > longestExpression) return std::nullopt;
    if (!Find::has(sumShape, b)) return std::nullopt;
    if (!Find::has(operatorBetween, b)) return std::nullopt;
    if (Find::has(spacedDigits, b)) return std::nullopt;
    if (!asksForSum(b, text)) return std::nullopt;
    // Every number token must be readable by number() before any parsing is done.
    for (const Find::Groups& g : Find::all(numberToken, b)) {
        if (!number(*g[0])) return std::nullopt;
    }
    Parser parser(b);
    const std::optional<double> value = parser.add();
    // Tokens left over after parsing, as in "(2+3))", make the whole expression fail.
    if (!value || parser.position != parser.tokens.size() || !detail::sane(*value)) return std::nullopt;
    const std::string shown = show(*value, 2);
    // The answer repeats the bare expression, then the mark detail::mark gives for this value,
    // then the value shown to two places.
    return b + " " + detail::mark(*value, shown) + shown;
}

}  // namespace velmoran::Reckon
