// The tip, money and measure readers of conversion requests, over the
// prepared request text.
#include "Platform/Foundation/Decimal.hpp"
#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Find/Conversion.hpp"
#include "VelmoranKit/Find/ConvertAsk.hpp"
#include "VelmoranKit/Find/ConvertWords.hpp"
#include "VelmoranKit/Find/Marked.hpp"
#include "VelmoranKit/Text/AskText.hpp"
#include "VelmoranKit/Text/TextScan.hpp"

namespace velmoran {

namespace {

using Groups = Find::Groups;

// Returns capture i of a match, or a shared empty optional when there is no match or i is out of
// range; index 0 is the whole match. The result is a reference to a function-static, so callers
// may keep its address, as money and measure do with &group(g, 2).
const std::optional<std::string>& group(const std::optional<Groups>& g, std::size_t i) {
    static const std::optional<std::string> none;
    return g && i < g->size() ? (*g)[i] : none;
}

// --- tips -------------------------------------------------------------------

const Find::Pattern tipWord{R"(\btip\b|gratuity|팁|チップ)"};
const Find::Pattern anyDigit{"[0-9]"};
// Group 1 is a one- or two-digit rate with optional decimals, such as "15%" or "18.5 percent"; tip
// turns it into the percent.
const Find::Pattern tipPercent{"([0-9]{1,2}(?:\\.[0-9]+)?) ?(?:%|percent|퍼센트|프로|パーセント)"};
// Group 1 takes the count after a split verb ("split between 4"), group 2 takes the count before a
// people word ("4 people", "3명이서"). Each needs a space on one side, which tip provides by padding
// the text with spaces.
const Find::Pattern tipPeople{
    "(?:split(?: by| between| among)?|divided by|÷|/|among|between) ?([0-9]{1,2})(?: ways| people| of us)?(?= )|"
    "(?<= )([0-9]{1,2}) ?(?:ways|people|명이서|명이|명|人で|人)(?= |[가-힣ぁ-ん])"};
// Strips the connecting words around the bill so that tipBill's anchored match sees only the
// amount and its currency. The letter guards keep these words from matching inside longer words.
const Find::Pattern tipFiller{
    R"((?<![a-z])(?:tip|gratuity|on|of|for|with|plus|\+|and|split|total|each|per person|팁|チップ|의|の|에|으로|로|1인당|인당|얼마|나누면|나눠|나누기|n ?빵|더치(?:페이)?|割り勘|で割る|で|は|いくら|,)(?![a-z]))"};
// Anchored at both ends, so any word left over makes tip fail. Group 1 is a sign, group 2 the
// number (with an optional 만 or 천), group 3 a currency word.
const Find::Pattern tipBill{
    R"(^ *(\$|€|£|₩|¥)? ?([0-9][0-9,]*(?:\.[0-9]+)?(?:만|천)?) ?(usd|dollars?|bucks|원|달러|円|ドル|\$|€)? *$)"};

// A sign wins over a word. The lowered spelling is compared, so "USD" and "Dollars" both give
// "USD". An unknown spelling gives no currency and does not fail the tip.
std::optional<std::string> tipCurrency(const std::optional<std::string>& sign, const std::optional<std::string>& word) {
    const auto& given = sign ? sign : word;
    if (!given) return std::nullopt;
    const std::string t = platform::lowercased(*given);
    if (t == "$" || t == "usd" || t == "dollar" || t == "dollars" || t == "bucks" || t == "달러" || t == "ドル") {
        return "USD";
    }
    if (t == "€") return "EUR";
    if (t == "£") return "GBP";
    if (t == "₩" || t == "원") return "KRW";
    if (t == "¥" || t == "円") return "JPY";
    return std::nullopt;
}

// --- money ------------------------------------------------------------------

#define VELMORAN_ASKING                                                                                     \
    "(?: ?(?:얼마(?:야|지|임|예요|에요|인가요|일까|나와|정도)?|계산(?: ?해 ?줘)?|환산(?: ?해 ?줘)?|변환(?: ?해 ?줘)?|" \
    "바꿔 ?줘|바꾸면|환전하면|치면|하면|いくら(?:ですか|になる)?|換算(?:して)?|になる|ですか))*"
#define VELMORAN_RATE_WORDS "(?:환율|exchange rate|fx rate|rate|fx|レート|為替レート|為替|相場)"

// Cheap gate before marking: a digit, currency sign, slash, rate word, spaced " to ", or a
// currency word after Korean or Chinese numerals. Text with none of these is never marked.
const Find::Pattern moneyCue{
    "[0-9$€£¥₩₹₺₱฿₪₫₽₦₴₿/]|환율|rate|fx|レート|相場|為替| to | 대 |対|ドル|ユーロ|ポンド|ウォン|円|"
    "[일이삼사오육칠팔구십백천만억]+ ?(?:원|달러|불|엔|유로)|[一二三四五六七八九十百千万億]+(?:円|ドル|ユーロ)"};
// Runs over the marked text. Each (.) captures the one character inside a placeholder, which
// moneyOf hands to markOf. Korean and Japanese particles and asking tails are allowed around
// "<amount> to <currency>".
const Find::Pattern amountToCurrency{
    "^⟦m(.)⟧(?: (?:to|in|into|as|in to|=|2)|은|는|이|가|을|를|이면|면|を|は|って|が|の)? ?(?:(?:to|in|into) )?"
    "(?:몇 |何 )?⟦c(.)⟧(?:화)?(?:로|으로|로는|으로는|야|이야|지|임|で|に|へ|では|だと|は)?" VELMORAN_ASKING "$"};
// The target currency comes first here, so money passes group 2 as the amount and group 1 as the
// target.
const Find::Pattern howManyCurrency{"^how many ⟦c(.)⟧ (?:is|are|in|for|=) ⟦m(.)⟧$"};
// No target is named. moneyOf accepts this only when the amount's mark has exactly one currency
// code.
const Find::Pattern amountAlone{"^⟦m(.)⟧(?:은|는|이|가|は)?" VELMORAN_ASKING "$"};
// Group 1 is a lazy lead of 2–60 characters with no placeholders, kept as the Reading's lead.
const Find::Pattern leadThenAmount{"^([^⟦⟧]{2,60}?) ⟦m(.)⟧ (?:in|to|into) ⟦c(.)⟧$"};
const Find::Pattern koreanLeadThenAmount{"^([^⟦⟧]{1,40}?) ⟦m(.)⟧(?:을|를|은|는)? ⟦c(.)⟧(?:화)?(?:로|으로)$"};
// The second currency is optional, so group 2 may be empty and the rate's target is left for
// resolved.
const Find::Pattern rateAfter{"^⟦c(.)⟧(?: ?(?:to|/|-|대|in|対)? ?⟦c(.)⟧)? ?" VELMORAN_RATE_WORDS VELMORAN_ASKING "$"};
const Find::Pattern rateBefore{"^" VELMORAN_RATE_WORDS " ?⟦c(.)⟧(?: ?(?:to|/|-|대|in)? ?⟦c(.)⟧)?$"};
const Find::Pattern ratePair{"^⟦c(.)⟧ ?(?:to|/|대|対)? ?⟦c(.)⟧()$"};
#undef VELMORAN_ASKING
#undef VELMORAN_RATE_WORDS

// With a target, the source is the first code of the money mark even if it has several. Without
// one, an amount with more or fewer than one code is ambiguous and gives nothing, so money goes on
// to its next form. An unknown mark key also gives nothing. The lead is set by the caller.
std::optional<ConvertAsk::Reading> moneyOf(const Marked& marked, const std::optional<std::string>& m,
                                          const std::optional<std::string>* c) {
    const auto* money = marked.markOf<Marked::Money>(m);
    if (money == nullptr) return std::nullopt;
    std::optional<std::string> to;
    std::string from;
    if (c != nullptr) {
        const auto* currency = marked.markOf<Marked::Currency>(*c);
        if (currency == nullptr || money->codes.empty()) return std::nullopt;
        to = currency->code;
        from = money->codes.front();
    } else {
        if (money->codes.size() != 1) return std::nullopt;
        from = money->codes.front();
    }
    return ConvertAsk::Reading{Conversion{Conversion::Money{money->amount, from, to}}, money->said, ""};
}

std::optional<std::string> currencyOf(const Marked& marked, const std::optional<std::string>& c) {
    const auto* currency = marked.markOf<Marked::Currency>(c);
    if (currency == nullptr) return std::nullopt;
    return currency->code;
}

// --- measures ---------------------------------------------------------------

const Find::Pattern oneOf{R"(\b(?:in|is) (?:a|an|one) )"};
// Same shape as amountToCurrency, but for quantity and unit placeholders. The tail words also take
// temperature questions such as "몇 도야" or "何度".
const Find::Pattern quantityToUnit{
    "^⟦q(.)⟧(?: (?:to|in|into|as|in to|=)|은|는|이|가|을|를|이면|면|を|は|って|が)? ?(?:(?:to|in|into) )?(?:몇 |何 )?"
    "⟦u(.)⟧(?:로|으로|로는|으로는|야|이야|지|임|で|に|へ|では|だと)?(?: ?(?:얼마(?:야|지|임)?|정도|몇 ?도(?:야|지)?|何 ?度|"
    "계산(?: ?해 ?줘)?|환산(?: ?해 ?줘)?|변환(?: ?해 ?줘)?|바꿔 ?줘|바꾸면|되나|돼|됨|이야|야|입니까|ですか|くらい|ぐらい|"
    "になる|換算(?:して)?))*$"};
// The unit comes first, so measure passes group 2 as the quantity and group 1 as the target.
const Find::Pattern howManyUnit{"^how many ⟦u(.)⟧ (?:is|are|in|=) ⟦q(.)⟧$"};
const Find::Pattern quantityAlone{"^⟦q(.)⟧$"};
// Removing these from said leaves the unit as written: "30c" gives "c", "5 ft" gives "ft".
const Find::Pattern numberMarks{R"([-0-9.,\s])"};
const Find::Pattern prime{"′"};
const Find::Pattern degreeSaid{"°|º|degree|deg"};
// One letter, "in", 도 or 度: unit spellings too short to trust without a scale name.
const Find::Pattern bareUnit{"^(?:[a-z]|in|도|度)$"};
const Find::Pattern scaleNamed{"섭씨|화씨|摂氏|華氏|celsius|fahrenheit"};

// With a target, the first match wins: walking the unit's measures, then the quantity's, take one
// of the same kind with a different symbol, and give nothing if none exists. Without a target, the
// reading must narrow to exactly one measure that has a counterpart unit, and the target is left
// empty for resolved.
std::optional<ConvertAsk::Reading> pair(const Marked& marked, const std::optional<std::string>& q,
                                        const std::optional<std::string>* u) {
    const auto* quantity = marked.markOf<Marked::Quantity>(q);
    if (quantity == nullptr) return std::nullopt;
    if (u != nullptr) {
        const auto* unit = marked.markOf<Marked::Unit>(*u);
        if (unit == nullptr) return std::nullopt;
        for (const Measure* target : unit->measures) {
            for (const Measure* candidate : quantity->measures) {
                if (candidate->kind() == target->kind() && candidate->symbol != target->symbol) {
                    return ConvertAsk::Reading{
                        Conversion{Conversion::Measured{quantity->amount, candidate->symbol, target->symbol}},
                        quantity->said, ""};
                }
            }
        }
        return std::nullopt;
    }
    std::vector<const Measure*> kept = quantity->measures;
    // Two readings where one is "oz" are narrowed to the "oz" one.
    if (kept.size() == 2 && (kept[0]->symbol == "oz" || kept[1]->symbol == "oz")) {
        std::erase_if(kept, [](const Measure* m) { return m->symbol != "oz"; });
    }
    if (kept.size() != 1 || !kept.front()->other) return std::nullopt;
    const Measure& candidate = *kept.front();
    const std::string& said = quantity->said;
    const std::string unitWord = Find::replace(numberMarks, said, "");
    const bool temperature = candidate.kind() == MeasureKind::temperature;
    // A prime mark is always accepted, and a degree sign is accepted for a temperature. A bare
    // short unit, or a temperature without a degree sign, needs a named scale. So "30c" is
    // refused, while "30 celsius" passes because scaleNamed finds "celsius".
    bool accepted = true;
    if (Find::has(prime, said)) {
        accepted = true;
    } else if (Find::has(degreeSaid, said) && temperature) {
        accepted = true;
    } else if (Find::has(bareUnit, unitWord) || temperature) {
        accepted = Find::has(scaleNamed, said);
    }
    if (!accepted) return std::nullopt;
    return ConvertAsk::Reading{Conversion{Conversion::Measured{quantity->amount, candidate.symbol, std::nullopt}},
                               said, ""};
}

}  // namespace

// Needs a tip word and a digit. Padding with spaces lets tipPeople's space lookarounds work at
// both ends. The percent text and the split text are cut out before the bill is read, so their
// numbers are not taken as the bill. For example, "tip 15% on $80 split 4 ways" gives 15, 4 people
// and 80 USD.
std::optional<Conversion> ConvertAsk::tip(std::string_view text) {
    if (!Find::has(tipWord, text) || !Find::has(anyDigit, text)) return std::nullopt;
    std::string t = " " + std::string(text) + " ";
    const auto percentMatch = Find::first(tipPercent, t);
    if (!percentMatch || !group(percentMatch, 1)) return std::nullopt;
    const auto percent = platform::readDecimal(*group(percentMatch, 1));
    // A zero rate, or one that does not parse, fails the whole tip.
    if (!percent || !(*percent > 0)) return std::nullopt;
    t = platform::replacedAll(t, *group(percentMatch, 0), " ");

    std::optional<int> people;
    if (const auto split = Find::first(tipPeople, t)) {
        const auto& count = group(split, 1) ? group(split, 1) : group(split, 2);
        if (!count) return std::nullopt;
        const auto value = platform::readDecimal(*count);
        // A count outside 2–50 fails the whole tip rather than being dropped.
        if (!value || *value < 2 || *value > 50) return std::nullopt;
        people = static_cast<int>(*value);
        t = platform::replacedAll(t, *group(split, 0), " ");
    }
    t = Find::replace(tipFiller, t, " ");
    const auto bill = Find::first(tipBill, t);
    if (!bill || !group(bill, 2)) return std::nullopt;
    const auto amount = ConvertWords::amount(*group(bill, 2));
    if (!amount || !(*amount > 0)) return std::nullopt;
    return Conversion{Conversion::Tip{*percent, *amount, people, tipCurrency(group(bill, 1), group(bill, 3))}};
}

// Tries the forms in a fixed order, falling through whenever moneyOf refuses. The lead-in form is
// skipped when AskText::spokenToSomeone holds for its lead. Among the rate forms, the first that
// matches decides: an unknown currency mark there returns nothing without trying the later forms.
std::optional<ConvertAsk::Reading> ConvertAsk::money(std::string_view text, const platform::Locale& locale) {
    if (!Find::has(moneyCue, text)) return std::nullopt;
    Marked marked{std::string(text), {}};
    // markMoney rewrites marked.text with placeholders, so t is the marked text, not the input.
    markMoney(marked, locale);
    const std::string& t = marked.text;

    if (const auto g = Find::first(amountToCurrency, t)) {
        if (auto read = moneyOf(marked, group(g, 1), &group(g, 2))) return read;
    }
    if (const auto g = Find::first(howManyCurrency, t)) {
        if (auto read = moneyOf(marked, group(g, 2), &group(g, 1))) return read;
    }
    if (const auto g = Find::first(amountAlone, t)) {
        if (auto read = moneyOf(marked, group(g, 1), nullptr)) return read;
    }
    auto leadIn = Find::first(leadThenAmount, t);
    if (!leadIn) leadIn = Find::first(koreanLeadThenAmount, t);
    if (leadIn && group(leadIn, 1) && !AskText::spokenToSomeone(*group(leadIn, 1))) {
        if (auto read = moneyOf(marked, group(leadIn, 2), &group(leadIn, 3))) {
            read->lead = *group(leadIn, 1);
            return read;
        }
    }
    for (const Find::Pattern* form : {&rateAfter, &rateBefore, &ratePair}) {
        const auto g = Find::first(*form, t);
        if (!g) continue;
        const auto from = currencyOf(marked, group(g, 1));
        if (!from) return std::nullopt;
        std::optional<std::string> to;
        if (group(g, 2)) {
            to = currencyOf(marked, group(g, 2));
            if (!to) return std::nullopt;
        }
        return Reading{Conversion{Conversion::Rate{*from, to}}, "", ""};
    }
    return std::nullopt;
}

// "in a" and "is one" become "in 1 ", so "how many ft in a mi" gets a number and passes the digit
// gate. The forms are then tried in order, falling through when pair refuses.
std::optional<ConvertAsk::Reading> ConvertAsk::measure(std::string_view text) {
    const std::string t = Find::replace(oneOf, text, "in 1 ");
    if (!Find::has(anyDigit, t)) return std::nullopt;
    Marked marked{t, {}};
    markMeasures(marked);
    if (const auto g = Find::first(quantityToUnit, marked.text)) {
        if (auto read = pair(marked, group(g, 1), &group(g, 2))) return read;
    }
    if (const auto g = Find::first(howManyUnit, marked.text)) {
        if (auto read = pair(marked, group(g, 2), &group(g, 1))) return read;
    }
    if (const auto g = Find::first(quantityAlone, marked.text)) {
        if (auto read = pair(marked, group(g, 1), nullptr)) return read;
    }
    return std::nullopt;
}

}  // namespace velmoran
