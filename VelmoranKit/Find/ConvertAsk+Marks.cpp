// The markers of money and measures: each pass turns what it reads into a
// mark and leaves its placeholder in the text.
#include <algorithm>

#include "Platform/Foundation/Decimal.hpp"
#include "VelmoranKit/Find/ConvertAsk.hpp"
#include "VelmoranKit/Find/ConvertWords.hpp"
#include "VelmoranKit/Find/Currency.hpp"
#include "VelmoranKit/Find/Marked.hpp"

namespace velmoran {

namespace {

// code compares tokens exactly, so the prefixed signs do not depend on their order. "$" and "¥"
// are resolved by locale instead of by this table.
constexpr ConvertAsk::Sign signTable[] = {
    {"us$", "USD"}, {"ca$", "CAD"}, {"cad$", "CAD"}, {"c$", "CAD"},   {"au$", "AUD"},  {"a$", "AUD"},
    {"nz$", "NZD"}, {"hk$", "HKD"}, {"sg$", "SGD"},  {"s$", "SGD"},   {"mx$", "MXN"},  {"r$", "BRL"},
    {"nt$", "TWD"}, {"cn¥", "CNY"}, {"rmb¥", "CNY"}, {"$", "USD"},    {"€", "EUR"},    {"£", "GBP"},
    {"¥", "JPY"},   {"₩", "KRW"},   {"₹", "INR"},    {"₺", "TRY"},    {"₱", "PHP"},    {"฿", "THB"},
    {"₪", "ILS"},   {"₫", "VND"},   {"₽", "RUB"},    {"₦", "NGN"},    {"₴", "UAH"},    {"₿", "BTC"},
};
static_assert(std::size(signTable) == 30);
// Pound words can mean money or weight, so code returns both "GBP" and "lb" for them.
constexpr std::string_view poundTable[] = {"pounds", "pound", "파운드", "ポンド"};

const Find::Pattern dollarWord{"^(?:dollars?|bucks?)$"};

// Groups 1 and 2 are a Korean numeral and currency word, and groups 3 and 4 a kanji numeral and
// currency word. The lookarounds keep matches from starting or ending inside a longer word.
const Find::Pattern spelledMoney{
    "(?<![가-힣0-9])([일이삼사오육칠팔구십백천만억]{1,8}) ?(원|달러|불|엔|유로)(?![가-힣])|(?<![一-龯0-9])([一二三四五六七八九十百千万億]{1,8})(円|ドル|ユーロ|ウォン)"};
// The inch marks take "′′" as well: compatibility composition, which every
// request goes through first, writes the double prime "″" as two primes.
const Find::Pattern feetAndInches{
    R"((?<![0-9.])([0-9]{1,2}) ?(?:'|′|ft|feet|foot|피트|フィート) ?([0-9]{1,2}(?:\.[0-9]+)?) ?(?:"|″|′′|''|inch(?:es)?|in(?= |$)|인치|インチ)?(?![0-9a-z]))"};
const Find::Pattern degreeWords{"(화씨|섭씨|華氏|摂氏) ?(-?" + std::string(markedNumber) + ") ?(?:도|度)?"};
// Short unit letters are marked only after a cue word such as "to" or "몇", so a stray "m" or "c"
// elsewhere is not read as a unit.
const Find::Pattern unitAfterCue{"(?<=(?:to|in|into|as|몇) )(c|f|l|g|m|t|in|°c|°f)(?![a-z0-9])"};


// Example: "1.5" with scale "k" gives 1500. An unknown scale keeps the bare value, and a missing
// or unreadable number gives nullopt.
std::optional<double> scaled(const std::optional<std::string>& number, const std::optional<std::string>& scale) {
    if (!number) return std::nullopt;
    const auto value = ConvertWords::amount(*number);
    if (!value || !scale) return value;
    const std::string& s = *scale;
    if (s == "k" || s == "thousand" || s == "grand") return *value * 1e3;
    if (s == "m" || s == "mil" || s == "million" || s == "mn") return *value * 1e6;
    if (s == "bn" || s == "billion") return *value * 1e9;
    return value;
}

bool isPoundWord(std::string_view token) {
    return std::find(std::begin(poundTable), std::end(poundTable), token) != std::end(poundTable);
}

// The currency codes a sign or word stands for.
std::vector<std::string> code(const std::optional<std::string>& given, const platform::Locale& locale) {
    if (!given) return {};
    const std::string& token = *given;
    for (const ConvertAsk::Sign& s : signTable) {
        if (s.sign != token) continue;
        if (token == "$") return {Currency::dollar(locale)};
        if (token == "¥") return {Currency::yen(locale)};
        return {std::string(s.code)};
    }
    if (isPoundWord(token)) return {"GBP", "lb"};
    for (const Currency& c : Currency::all()) {
        if (std::find(c.words.begin(), c.words.end(), token) == c.words.end()) continue;
        // "dollar" or "bucks" follows the locale's dollar; other words of the USD currency stay
        // USD.
        if (c.code == "USD" && Find::has(dollarWord, token)) return {Currency::dollar(locale)};
        return {c.code};
    }
    return {};
}

const std::optional<std::string>& group(const Find::Groups& g, std::size_t i) {
    static const std::optional<std::string> none;
    return i < g.size() ? g[i] : none;
}

std::optional<double> plainDecimal(const std::optional<std::string>& text) {
    return text ? platform::readDecimal(*text) : std::nullopt;
}

}  // namespace

std::span<const ConvertAsk::Sign> ConvertAsk::signs() { return signTable; }

std::span<const std::string_view> ConvertAsk::poundWords() { return poundTable; }

void ConvertAsk::markMoney(Marked& marked, const platform::Locale& locale) {
    markMoney(marked, locale, MarkPatterns::shared());
}

// Order matters: later patterns run on text where earlier amounts are already placeholders.
// Currency words on their own are marked last.
void ConvertAsk::markMoney(Marked& marked, const platform::Locale& locale, const MarkPatterns& patterns) {
    const auto signOrCodeFirst = [&](const Find::Groups& g) -> std::optional<Marked::Mark> {
        const auto amount = scaled(group(g, 2), group(g, 3));
        if (!amount) return std::nullopt;
        const auto codes = code(group(g, 1), locale);
        if (codes.empty()) return std::nullopt;
        // Group 1 is the sign or code, group 2 the number and group 3 the scale. Only the first
        // code is kept, along with the matched text.
        return Marked::Money{*amount, {codes.front()}, group(g, 0).value_or("")};
    };
    marked.mark(patterns.signFirst, 'm', signOrCodeFirst);
    marked.mark(patterns.amountFirst, 'm', [&](const Find::Groups& g) -> std::optional<Marked::Mark> {
        const auto codes = code(group(g, 3), locale);
        const auto amount = scaled(group(g, 1), group(g, 2));
        if (!amount || codes.empty()) return std::nullopt;
        // Unlike the other passes, this keeps every code, so "10 pounds" carries both GBP and lb.
        return Marked::Money{*amount, codes, group(g, 0).value_or("")};
    });
    marked.mark(patterns.codeFirst, 'm', signOrCodeFirst);
    marked.mark(spelledMoney, 'm', [&](const Find::Groups& g) -> std::optional<Marked::Mark> {
        const auto& numeral = group(g, 1) ? group(g, 1) : group(g, 3);
        if (!numeral) return std::nullopt;
        const auto amount = ConvertWords::sino(*numeral);
        if (!amount) return std::nullopt;
        const auto codes = code(group(g, 2) ? group(g, 2) : group(g, 4), locale);
        if (codes.empty()) return std::nullopt;
        return Marked::Money{*amount, {codes.front()}, group(g, 0).value_or("")};
    });
    // Twice: a currency word right after another ("원달러") follows a Hangul
    // letter the first time and a placeholder the second.
    for (int run = 0; run < 2; ++run) {
        marked.mark(patterns.currencyAlone, 'c', [&](const Find::Groups& g) -> std::optional<Marked::Mark> {
            const auto codes = code(group(g, 1), locale);
            if (codes.empty()) return std::nullopt;
            // A lone pound word becomes GBP only, dropping the weight reading.
            if (isPoundWord(*group(g, 1))) return Marked::Currency{"GBP"};
            return Marked::Currency{codes.front()};
        });
    }
}

void ConvertAsk::markMeasures(Marked& marked) {
    const MarkPatterns& patterns = MarkPatterns::shared();
    marked.mark(feetAndInches, 'q', [](const Find::Groups& g) -> std::optional<Marked::Mark> {
        const auto feet = plainDecimal(group(g, 1));
        const auto inches = plainDecimal(group(g, 2));
        if (!feet || !inches || *inches >= 12) return std::nullopt;
        // Example: "5'11" gives 5 × 12 + 11 = 71 inches, labelled "5′11″". An inch part of 12 or
        // more is rejected.
        return Marked::Quantity{*feet * 12 + *inches, {Measure::ofSymbol("in")}, *group(g, 1) + "′" + *group(g, 2) + "″"};
    });
    marked.mark(degreeWords, 'q', [](const Find::Groups& g) -> std::optional<Marked::Mark> {
        const auto amount = group(g, 2) ? ConvertWords::amount(*group(g, 2)) : std::nullopt;
        if (!amount) return std::nullopt;
        return Marked::Quantity{*amount, Measure::named(group(g, 1).value_or("")), group(g, 0).value_or("")};
    });
    marked.mark(patterns.quantity, 'q', [](const Find::Groups& g) -> std::optional<Marked::Mark> {
        auto measures = Measure::named(group(g, 2).value_or(""));
        if (measures.empty()) return std::nullopt;
        const auto amount = group(g, 1) ? ConvertWords::amount(*group(g, 1)) : std::nullopt;
        if (!amount) return std::nullopt;
        return Marked::Quantity{*amount, std::move(measures), group(g, 0).value_or("")};
    });
    marked.mark(patterns.unitAlone, 'u', [](const Find::Groups& g) -> std::optional<Marked::Mark> {
        auto measures = Measure::named(group(g, 1).value_or(""));
        if (measures.empty()) return std::nullopt;
        return Marked::Unit{std::move(measures)};
    });
    marked.mark(unitAfterCue, 'u', [](const Find::Groups& g) -> std::optional<Marked::Mark> {
        const std::string word = group(g, 1).value_or("");
        // A bare "in" is looked up as "inches".
        return Marked::Unit{Measure::named(word == "in" ? "inches" : word)};
    });
}

}  // namespace velmoran
