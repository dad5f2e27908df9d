// Reading a conversion request: the gates, the preparations, the language,
// the readers in their order, the settled target, and the user's own
// letters in the said and lead texts; worked-out sums; the pieces of a text
// a conversion request can act on.
#include <algorithm>
#include <cmath>

#include "Platform/Foundation/Calendar.hpp"
#include "Platform/Foundation/Locale.hpp"
#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Find/Arithmetic.hpp"
#include "VelmoranKit/Find/ConvertAsk.hpp"
#include "VelmoranKit/Find/ConvertWords.hpp"
#include "VelmoranKit/Find/Currency.hpp"
#include "VelmoranKit/Find/Marked.hpp"
#include "VelmoranKit/Text/Find.hpp"
#include "VelmoranKit/Text/Lang.hpp"
#include "VelmoranKit/Text/Reckon.hpp"

namespace velmoran {

namespace {

// Limits for read and pieces: 2 to 80 characters, at most 14 words, at most 8 pieces.
constexpr std::size_t shortest = 2;
constexpr std::size_t longest = 80;
constexpr std::size_t mostWords = 14;
constexpr std::size_t mostPieces = 8;

// Web links and handles are not conversion requests.
const Find::Pattern link{R"(https?://|www\.|@[a-z])"};
// Placeholder brackets are the markers' own: a request that types them could
// pass for a mark.
const Find::Pattern bracket{"[⟦⟧]"};
const Find::Pattern kana{"[ぁ-んァ-ン]"};
const Find::Pattern hangul{"[가-힣]"};
const Find::Pattern kanji{"[一-龯]"};
// The first alternative strips a leading "what is the date", the second a trailing Korean date
// question. What is left of the trimmed text becomes the day's said.
const Find::Pattern dayQuestion{
    R"(^(?:what(?:'s| is) )?(?:the date )?|(?:는|가|은|이)? ?(?:며칠|몇 ?일|언제|날짜|무슨 ?요일)(?:이야|야|지|임|이지)?[?？]*$)"};
const Find::Pattern anyDigit{"[0-9]"};
// Base-first order, as in "200의 15%": group 1 is the base, group 2 the share.
const Find::Pattern percentOf{
    R"(^([0-9][0-9,]*(?:\.[0-9]+)?)(?:の|의) ?([0-9]{1,3}(?:\.[0-9]+)?) ?(?:%|パーセント|퍼센트|프로)(?:は|는|은)?(?: ?(?:何|いくら|얼마))?$)"};
const Find::Pattern englishPercentOf{R"(^([0-9]{1,3}(?:\.[0-9]+)?) ?(?:%|percent|pct) of ([0-9][0-9,]*(?:\.[0-9]+)?)$)"};
// Strips a leading 계산/計算 label and a trailing "=", particle or question word, so only the
// expression is left.
const Find::Pattern sumAsked{R"(^(?:계산|計算)[: ]*|(?: ?=| ?은| ?は)? ?(?:얼마|いくら|何)?$)"};
// The expression may hold only digits, operators, parentheses, spaces and %, and it must end in a
// digit, ")" or "%".
const Find::Pattern sumShape{R"(^[0-9(.+\-][0-9.,+\-*/x×÷^() %]*[0-9)%]$)"};
// Without a caret, a trailing "=" or a leading calculate word, a text with operators is not worked
// out.
const Find::Pattern sumCue{R"(\^|=\s*$|^(?:계산|計算))"};
const Find::Pattern sumOperator{R"([0-9)] ?[+\-*/x×÷^] ?[0-9(])"};
const Find::Pattern convertWords{
    R"(convert|conversion|currenc|exchange|metric|imperial|\bunits?\b|환율|환산|환전|단위|換算|為替|通貨|単位)"};

// resolved converts these only for locales that do not use US measurement, and converts every
// other unit only for US locales.
constexpr std::string_view usCustomary[] = {"in",   "ft", "yd",   "mi",    "oz",  "lb",  "st",
                                            "ton",  "°F", "tsp",  "tbsp",  "cups", "fl oz", "pt",
                                            "qt",   "gal", "mph", "sq ft", "sq mi", "acres", "mpg"};
// Converted whatever the locale's measurement system.
constexpr std::string_view alwaysConverted[] = {"평", "근", "컵", "큰술", "작은술", "nmi", "kn"};

template <std::size_t N>
bool among(std::string_view w, const std::string_view (&list)[N]) {
    return std::find(std::begin(list), std::end(list), w) != std::end(list);
}

// Counts runs of non-whitespace code points, so "  10 usd  to eur" counts 4.
std::size_t wordCount(std::string_view text) {
    std::size_t count = 0;
    bool inWord = false;
    for (const char32_t c : platform::toUtf32(text)) {
        const bool space = platform::isWhitespaceOrNewline(c);
        if (!space && !inWord) ++count;
        inWord = !space;
    }
    return count;
}

// The user's own letters for a text the normalisation may have changed.
std::string asTyped(const std::string& text, std::string_view request) {
    if (text.empty()) return text;
    if (const auto found = Find::first(Find::escapedPattern(text), request)) {
        if (!found->empty() && found->front()) return *found->front();
    }
    return text;
}

std::optional<double> readNumber(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    return Reckon::number(*text);
}

// "= " and the shown value when it reads back as the value, else "≈ ".
Conversion workedLine(std::string line, double value) {
    const std::string shown = Reckon::show(value, 2);
    std::string bare;
    for (const char c : shown) {
        if (c != ',') bare += c;
    }
    bool exact = true;
    if (const auto back = Reckon::number(bare)) {
        exact = std::fabs(*back - value) <= std::max(std::fabs(value) * 1e-9, 1e-9);
    }
    return Conversion{Conversion::Worked{line + (exact ? "= " : "≈ ") + shown, shown}};
}

}  // namespace

// Same-currency or same-unit conversions give nothing. A money amount in the user's own currency
// gives nothing; otherwise Currency::target supplies the missing target. A measure without a
// target is converted only under the usCustomary and alwaysConverted rules. Its target is usually
// the unit's counterpart, but 100–250 cm and 1–2.5 m go to ft, and under 2 L goes to fl oz. Other
// kinds pass through unchanged.
std::optional<Conversion> ConvertAsk::resolved(const Conversion& conversion, const platform::Locale& locale,
                                               std::string_view language) {
    if (const auto* money = conversion.as<Conversion::Money>()) {
        if (money->to) {
            if (*money->to == money->from) return std::nullopt;
            return conversion;
        }
        if (money->from == Currency::own(locale, language)) return std::nullopt;
        const auto to = Currency::target(money->from, locale, language);
        if (!to || *to == money->from) return std::nullopt;
        return Conversion{Conversion::Money{money->amount, money->from, to}};
    }
    if (const auto* rate = conversion.as<Conversion::Rate>()) {
        const auto to = rate->to ? rate->to : Currency::target(rate->from, locale, language);
        if (!to || *to == rate->from) return std::nullopt;
        return Conversion{Conversion::Rate{rate->from, to}};
    }
    if (const auto* measured = conversion.as<Conversion::Measured>()) {
        if (measured->to) {
            if (*measured->to == measured->from) return std::nullopt;
            return conversion;
        }
        const Measure* unit = Measure::ofSymbol(measured->from);
        if (unit == nullptr || !unit->other) return std::nullopt;
        const bool customary = among(unit->symbol, usCustomary);
        const bool us = locale.measurementSystem() == platform::Locale::Measurement::us;
        const bool converted = (customary && !us) || (!customary && us) || among(unit->symbol, alwaysConverted);
        if (!converted) return std::nullopt;
        std::string to = *unit->other;
        const double a = measured->amount;
        if (unit->symbol == "cm" && a >= 100 && a <= 250) {
            to = "ft";
        } else if (unit->symbol == "m" && a >= 1 && a <= 2.5) {
            to = "ft";
        } else if (unit->symbol == "L" && a < 2) {
            to = "fl oz";
        }
        return Conversion{Conversion::Measured{a, measured->from, to}};
    }
    return conversion;
}

// The Reckon forms run on the trimmed draft, and only the first that yields a line counts. If
// ConvertWords::answer cannot answer that line, the loop stops and the later forms are skipped.
// The percent-of forms and arithmetic then run on the normalised text. Arithmetic is tried only if
// the expression is at most 60 characters, has the sum shape, has an operator, and the text
// carries a cue.
std::optional<Conversion> ConvertAsk::worked(std::string_view text, std::string_view draft, std::string_view lang) {
    if (!Find::has(anyDigit, text)) return std::nullopt;
    const bool korean = lang == "ko";
    const std::string request(platform::trimWhitespaceAndNewlines(draft));
    for (auto line : {Reckon::split(request, korean), Reckon::percent(request), Reckon::sum(request)}) {
        if (!line) continue;
        if (const auto result = ConvertWords::answer(*line)) return Conversion{Conversion::Worked{*line, *result}};
        break;
    }
    if (const auto g = Find::first(percentOf, text)) {
        const auto base = ConvertWords::amount(g->at(1).value_or(""));
        const auto share = readNumber(g->at(2));
        if (base && share) {
            // Korean and Japanese keep base-first order: for "200의 15%" the line reads the base,
            // "의 ", the share and "% ", and the value is 30.
            const std::string line = Reckon::show(*base, 2) + (lang == "ja" ? "の" : "의 ") + *g->at(2) + "% ";
            return workedLine(line, *base * *share / 100);
        }
    }
    if (const auto g = Find::first(englishPercentOf, text)) {
        const auto share = readNumber(g->at(1));
        const auto base = ConvertWords::amount(g->at(2).value_or(""));
        if (base && share) {
            return workedLine(*g->at(1) + "% of " + Reckon::show(*base, 2) + " ", *share * *base / 100);
        }
    }
    const std::string expression = Find::replace(sumAsked, text, "");
    if (platform::characterCount(expression) > 60 || !Find::has(sumShape, expression) || !Find::has(sumCue, text) ||
        !Find::has(sumOperator, expression)) {
        return std::nullopt;
    }
    const auto value = Arithmetic(expression).value();
    if (!value) return std::nullopt;
    return workedLine(expression + " ", *value);
}

// Cheap gates come first, then normalising: plain, then numbered, then fixed. Kana decides ja and
// hangul decides ko; kanji alone decides ja only when the caller's language is ja. The readers run
// in order (tip, money, measure, clock, day, worked) and the first result wins. resolved then
// settles the target, and asTyped maps said and lead back onto the trimmed text.
std::optional<ConvertAsk> ConvertAsk::read(std::string_view text, platform::Date now,
                                           const platform::Calendar& calendar, const platform::Locale& locale,
                                           std::string_view language) {
    const std::string trimmed(platform::trimWhitespaceAndNewlines(text));
    // The cheap gates first: ordinary sentences end here.
    const std::size_t count = platform::characterCount(trimmed);
    if (count < shortest || count > longest || trimmed.find('\n') != std::string::npos) return std::nullopt;
    if (wordCount(trimmed) > mostWords || Find::has(link, trimmed) || Find::has(bracket, trimmed)) return std::nullopt;

    const std::string normal = ConvertWords::fixed(ConvertWords::numbered(ConvertWords::plain(trimmed)));
    std::string lang;
    if (Find::has(kana, trimmed)) {
        lang = "ja";
    } else if (Find::has(hangul, trimmed)) {
        lang = "ko";
    } else if (Lang::base(language) == "ja" && Find::has(kanji, trimmed)) {
        lang = "ja";
    } else {
        lang = Lang::base(language);
    }

    std::optional<Conversion> conversion;
    std::string said;
    std::string lead;
    if ((conversion = tip(normal))) {
    } else if (auto m = money(normal, locale)) {
        conversion = std::move(m->conversion);
        said = std::move(m->said);
        lead = std::move(m->lead);
    } else if (auto q = measure(normal)) {
        conversion = std::move(q->conversion);
        said = std::move(q->said);
    } else if ((conversion = clock(normal))) {
    } else if ((conversion = day(normal, now, calendar))) {
        // The day's said comes from the trimmed text rather than the normalised one, with the
        // question words stripped.
        said = std::string(platform::trimWhitespace(Find::replace(dayQuestion, trimmed, "")));
    } else {
        conversion = worked(normal, trimmed, lang);
    }
    if (!conversion) return std::nullopt;
    auto settled = resolved(*conversion, locale, lang);
    if (!settled) return std::nullopt;
    return ConvertAsk{std::move(*settled), asTyped(said, trimmed), asTyped(lead, trimmed), lang};
}

// The request's first currency mark and first unit mark are the targets. A request with neither,
// and no conversion word, gives nothing. Only the text's first 8 marks are looked at. A quantity
// gets " to <target's first word>" when a target shares its kind but not its symbol. Money is kept
// only with exactly one code, and currency and unit marks give no piece.
std::vector<std::string> ConvertAsk::pieces(std::string_view text, std::string_view request,
                                            const platform::Locale& locale) {
    Marked asked{ConvertWords::plain(request), {}};
    markMoney(asked, locale);
    markMeasures(asked);
    std::optional<std::string> targetCode;
    std::vector<const Measure*> targetUnits;
    for (const auto& mark : asked.marks) {
        if (const auto* c = std::get_if<Marked::Currency>(&mark); c != nullptr && !targetCode) targetCode = c->code;
        if (const auto* u = std::get_if<Marked::Unit>(&mark); u != nullptr && targetUnits.empty()) {
            targetUnits = u->measures;
        }
    }
    if (!targetCode && targetUnits.empty() && !Find::has(convertWords, request)) return {};

    Marked marked{ConvertWords::plain(text), {}};
    markMoney(marked, locale);
    markMeasures(marked);
    std::vector<std::string> out;
    const std::size_t count = std::min(marked.marks.size(), mostPieces);
    for (std::size_t i = 0; i < count; ++i) {
        const auto& mark = marked.marks[i];
        if (const auto* q = std::get_if<Marked::Quantity>(&mark)) {
            std::string piece = q->said;
            bool done = false;
            for (const Measure* target : targetUnits) {
                for (const Measure* candidate : q->measures) {
                    if (candidate->kind() != target->kind() || candidate->symbol == target->symbol) continue;
                    if (!target->words.empty()) piece += " to " + target->words.front();
                    done = true;
                    break;
                }
                if (done) break;
            }
            out.push_back(std::move(piece));
        } else if (const auto* m = std::get_if<Marked::Money>(&mark); m != nullptr && m->codes.size() == 1) {
            out.push_back(targetCode ? m->said + " to " + platform::lowercased(*targetCode) : m->said);
        }
    }
    return out;
}

std::vector<std::string> ConvertAsk::assembledPatterns() {
    const MarkPatterns& p = MarkPatterns::shared();
    return {ConvertWords::codePairPattern(), p.signFirst, p.amountFirst, p.codeFirst, p.currencyAlone, p.quantity,
            p.unitAlone, p.here, p.zones};
}

// A conversion with no target gives its source followed by a space. Any kind not tested above
// falls to "date".
std::string ConvertAsk::words() const {
    if (const auto* money = conversion.as<Conversion::Money>()) return money->from + " " + money->to.value_or("");
    if (const auto* measured = conversion.as<Conversion::Measured>())
        return measured->from + " " + measured->to.value_or("");
    if (const auto* rate = conversion.as<Conversion::Rate>()) return rate->from + " " + rate->to.value_or("");
    if (conversion.as<Conversion::Clock>() || conversion.as<Conversion::Now>()) return "time";
    if (conversion.as<Conversion::Tip>()) return "tip";
    if (conversion.as<Conversion::Worked>()) return "sum";
    return "date";
}

}  // namespace velmoran

