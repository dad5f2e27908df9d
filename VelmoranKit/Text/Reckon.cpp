/*
 * Works out short requests written on one line. answer trims the request and refuses one that is
 * empty, spans lines or runs too long. It then tries bill splits, percentages, unit conversions,
 * sums and dates in that order and returns the first answer. Each try strips question words with
 * detail::bare, matches its patterns, reads amounts with number and writes the result with show,
 * which detail::mark prefixes with "= " or "≈ ". number falls back to reading Korean unit words
 * such as 만 and 억 when a plain decimal does not read. show formats through ICU formatters built
 * once per precision.
 */
#include "VelmoranKit/Text/Reckon.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include <unicode/numberformatter.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "Platform/Foundation/Decimal.hpp"
#include "Platform/Foundation/PosixDecimal.hpp"
#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Text/Find.hpp"
#include "VelmoranKit/Text/Lang.hpp"

namespace velmoran::Reckon {

namespace {

// answer accepts at most longestRequest characters, not bytes. saneLimit bounds every amount and
// result, and mostPlaces is the highest precision show formats.
constexpr std::size_t longestRequest = 80;
constexpr double saneLimit = 1e15;
constexpr int mostPlaces = 15;
// Bytes: some 250 characters of Hangul, three times what a request may hold.
constexpr std::size_t longestTry = 1024;

using Formatter = icu::number::LocalizedNumberFormatter;

// Formatters are immutable, so one per precision is built once and shared by
// every thread.
struct Formatters {
    // Holds one formatter for each count of fraction digits from 0 to mostPlaces, indexed by that
    // count. small keeps three significant digits for values below 0.1.
    std::array<std::unique_ptr<Formatter>, mostPlaces + 1> places;
    std::unique_ptr<Formatter> small;
};

const Formatters& formatters() {
    static const Formatters* const made = [] {
        auto* f = new Formatters;
        const auto base = platform::posixDecimal();
        // Without a base formatter every slot stays null, and show then writes each value with
        // platform::shortestDecimal.
        if (!base) return f;
        for (int p = 0; p <= mostPlaces; ++p) {
            f->places[static_cast<std::size_t>(p)] =
                std::make_unique<Formatter>(base->precision(icu::number::Precision::maxFraction(p)));
        }
        f->small = std::make_unique<Formatter>(base->precision(icu::number::Precision::maxSignificantDigits(3)));
        return f;
    }();
    return *made;
}

struct UnitWord {
    std::string_view word;
    double value;
};
// Unit words in the order they are tried. 천만 sits before 천 so that a text starting with 천만 is not
// read as 천.
constexpr std::array<UnitWord, 5> unitWords = {{
    {"억", 1e8}, {"천만", 1e7}, {"백만", 1e6}, {"만", 1e4}, {"천", 1e3}}};

// The Korean reading of a number: digit runs each followed by a unit word,
// largest first, with an optional trailing run.
std::optional<double> korean(std::string_view text) {
    // An empty text reads as zero.
    if (text.empty()) return 0.0;
    double total = 0;
    double previous = std::numeric_limits<double>::infinity();
    std::size_t i = 0;
    // Each turn reads one digit run and, if a unit word follows it, multiplies it in. Units must
    // strictly fall, so "2만5천" reads 20,000 + 5,000 = 25,000 while "5천2만" is refused.
    while (true) {
        const std::size_t start = i;
        bool asciiOnly = true;
        while (i < text.size()) {
            std::size_t next = i;
            UChar32 c = 0;
            U8_NEXT(text.data(), next, text.size(), c);
            // Any character with a Unicode numeric value joins the run. If the run holds one that
            // is not an ASCII digit or point, the whole text is refused.
            const bool numeric = c == '.' || (c >= 0 && u_getNumericValue(c) != U_NO_NUMERIC_VALUE);
            if (!numeric) break;
            asciiOnly = asciiOnly && (c == '.' || (c >= '0' && c <= '9'));
            i = next;
        }
        if (!asciiOnly) return std::nullopt;
        const std::optional<double> c = platform::readDecimal(text.substr(start, i - start));
        if (!c) return std::nullopt;
        const std::string_view left = text.substr(i);
        const UnitWord* unit = nullptr;
        for (const UnitWord& u : unitWords) {
            if (left.starts_with(u.word)) {
                unit = &u;
                break;
            }
        }
        if (unit != nullptr) {
            double u = unit->value;
            // A 천 straight after 억 stands for 천만, so "1억5천" reads 100,000,000 + 5 × 10,000,000 =
            // 150,000,000.
            if (u == 1e3 && previous == 1e8) {
                u = 1e7;
            } else if (!(u < previous)) {
                return std::nullopt;
            }
            total += *c * u;
            i += unit->word.size();
            if (i == text.size()) return total;
            previous = u;
            continue;
        }
        // Digits with no unit after them may only end the text.
        if (!left.empty()) return std::nullopt;
        // A trailing run adds as written when no unit came before it or the last unit was 천
        // ("2천500" is 2,500).
        if (std::isinf(previous) || previous == 1e3) return total + *c;
        // After 만, one whole digit counts in thousands ("2만5" is 25,000) and 100 or more counts as
        // written ("2만500" is 20,500). Anything between, or a fraction under 10, does not read.
        if (previous == 1e4) {
            const bool whole = std::floor(*c) == *c;
            if (whole && *c < 10) return total + *c * 1e3;
            if (*c >= 100) return total + *c;
        }
        // Digits trailing 억, 천만 or 백만 are refused.
        return std::nullopt;
    }
}

// These are trimmed from both ends of a request before its question words are stripped. The set
// also holds = and both tildes.
constexpr std::u32string_view questionMarks = U" ?!.=\uFF5E~";

std::string_view group(const Find::Groups& g, std::size_t i) {
    return i < g.size() && g[i] ? std::string_view(*g[i]) : std::string_view();
}
// True when group i took part in the match, even if it matched nothing.
bool took(const Find::Groups& g, std::size_t i) { return i < g.size() && g[i].has_value(); }

// A count of people, or nothing when it does not read.
std::optional<double> count(std::string_view text) {
    // Spelled counts two to eight are read regardless of case; any other text is read as a
    // decimal.
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 7> words = {{
        {"two", "2"}, {"three", "3"}, {"four", "4"}, {"five", "5"}, {"six", "6"}, {"seven", "7"}, {"eight", "8"}}};
    const std::string lower = platform::lowercased(text);
    for (const auto& [word, digit] : words) {
        if (lower == word) return platform::readDecimal(digit);
    }
    return platform::readDecimal(lower);
}

std::string worked(double value, int places) {
    const std::string shown = show(value, places);
    return detail::mark(value, shown) + shown;
}

// Groups: 1 the amount, 2 the currency, 3 the head count, 4 이서, 5 a dividing verb such as 나누면.
const Find::Pattern koreanShareForm{"^(" + std::string(amountPattern) +
        ") ?(원|달러)?(?:을|를)? (?:을 |를 )?([0-9]{1,3}) ?(?:명(이서)?(?:으로|이|에서)?|빵)( "
        "?(?:나누면|나눠 ?줘|나누기|나눠|더치(?:페이)?(?:하면)?|n ?빵(?:하면)?|나눠서))?$"};
std::optional<std::string> koreanShare(std::string_view b, std::string_view whole) {
    const auto g = Find::first(koreanShareForm, b);
    if (!g) return std::nullopt;
    // An amount and a head count alone get no answer. Something must ask for a split: 이서, a
    // dividing verb, a closing 빵, or a question phrase that bare stripped from the request.
    const bool asked = took(*g, 4) || took(*g, 5) || b.ends_with("빵") ||
                       b != detail::trimmed(whole, U" ?!.");
    if (!asked) return std::nullopt;
    const auto amount = number(group(*g, 1));
    const auto people = count(group(*g, 3));
    if (!amount || !people || !(*people > 1) || !detail::sane(*amount)) return std::nullopt;
    const std::string currency(group(*g, 2));
    // Won shares are rounded to whole won and other currencies to two places. "30000원 3명이서" gives
    // "30,000원 ÷ 3명 = 10,000원".
    const double share = *amount / *people;
    return show(*amount, 2) + currency + " ÷ " + std::string(group(*g, 3)) + "명 " +
           worked(share, currency == "원" ? 0 : 2) + currency;
}

const Find::Pattern koreanEachForm{"^(?:[가-힣]{1,10} )?(" + std::string(amountPattern) +
                                       ") ?(원|달러)?씩 ?([0-9]{1,3}) ?(명|개|번|달|개월|일|장|잔|인분)(?:이면|면|은|이)?(?: "
                                       "?(?:총|다 해서|전부|모두|총 ?금액))?$"};
std::optional<std::string> koreanEach(std::string_view b) {
    const auto g = Find::first(koreanEachForm, b);
    if (!g) return std::nullopt;
    const auto amount = number(group(*g, 1));
    const auto times = count(group(*g, 3));
    if (!amount || !times) return std::nullopt;
    // Unlike a split, the count may be one and no cue word is needed. "5000원씩 4명" gives "5,000원 ×
    // 4명 = 20,000원".
    const double product = *amount * *times;
    if (!detail::sane(*amount) || !detail::sane(product)) return std::nullopt;
    const std::string currency(group(*g, 2));
    return show(*amount, 2) + currency + " × " + std::string(group(*g, 3)) + std::string(group(*g, 4)) + " " +
           worked(product, 2) + currency;
}

// Both English forms capture the amount and then the count. splitWays is tried only when splitBy
// fails.
const Find::Pattern splitBy{R"(^split \$?([0-9.,]+) (?:by |between |among )([0-9]{1,3}|two|three|four|five|six|seven|eight)(?: people| ways)?$)"};
const Find::Pattern splitWays{R"(^(?:split )?\$?([0-9.,]+) (?:split )?([0-9]{1,3}|two|three|four|five|six|seven|eight) ways$)"};
std::optional<std::string> englishSplit(std::string_view b) {
    auto g = Find::first(splitBy,
        b);
    if (!g) {
        g = Find::first(splitWays,
                        b);
    }
    if (!g) return std::nullopt;
    const auto amount = number(group(*g, 1));
    const auto people = count(group(*g, 2));
    if (!amount || !people || !(*people > 1) || !detail::sane(*amount)) return std::nullopt;
    // For "split $90 three ways" the count reads 3 and the answer is "90 ÷ 3 = 30".
    return show(*amount, 2) + " ÷ " + show(*people, 2) + " " + worked(*amount / *people, 2);
}

}  // namespace

namespace detail {

bool sane(double value) { return std::isfinite(value) && std::fabs(value) < saneLimit; }

bool tooLong(std::string_view text) { return text.size() > longestTry; }

std::string_view trimmed(std::string_view text, std::u32string_view set) {
    const auto inSet = [&](std::size_t at, std::size_t& next) {
        UChar32 c = 0;
        next = at;
        U8_NEXT(text.data(), next, text.size(), c);
        return c >= 0 && set.find(static_cast<char32_t>(c)) != std::u32string_view::npos;
    };
    std::size_t start = 0;
    std::size_t next = 0;
    while (start < text.size() && inSet(start, next)) start = next;
    std::size_t end = text.size();
    // Stepping back one scalar never crosses start. The scalar is then decoded forward again and
    // must end exactly at end; a malformed tail that does not decode back to the same boundary
    // stops the trim.
    while (end > start) {
        std::size_t back = end;
        U8_BACK_1(reinterpret_cast<const uint8_t*>(text.data()), start, back);
        if (!inSet(back, next) || next != end) break;
        end = back;
    }
    return text.substr(start, end - start);
}

const Find::Pattern leadingQuestion{"^(?:what(?:'s| is)|how much is|calculate|calc|계산 ?(?:좀 )?(?:해 ?줘)?[:：]?) "};
const Find::Pattern trailingQuestion{" ?(?:=|은|는|이|가)? ?(?:얼마(?:야|지|예요|인가요|일까)?|계산 ?(?:좀 )?해 ?줘|몇이야|뭐야)$"};
std::string bare(std::string_view text) {
    // Punctuation goes first, so the end-anchored trailing phrase pattern sees "얼마야" rather than
    // "얼마야?".
    std::string b(trimmed(text, questionMarks));
    b = Find::replace(leadingQuestion, b, "");
    b = Find::replace(trailingQuestion, b, "");
    return std::string(platform::trimWhitespace(b));
}

std::string mark(double value, std::string_view shown) {
    std::string digits;
    digits.reserve(shown.size());
    for (const char c : shown) {
        if (c != ',') digits += c;
    }
    // Commas are dropped before the shown text is read back. If it still does not read, the value
    // counts as shown exactly.
    const double p = platform::readDecimal(digits).value_or(value);
    // The tolerance is a billionth of the value, with a floor of one billionth. 10 ÷ 3 shown as
    // "3.33" is off by about 0.0033 and so gets "≈ ".
    const double tolerance = std::max(std::fabs(value) * 1e-9, 1e-9);
    return std::fabs(p - value) <= tolerance ? "= " : "≈ ";
}

}  // namespace detail

// Refused shapes: a comma not followed by exactly three digits, a leading comma, four digits
// before a comma, one to three digits then a point and exactly three digits ("1.234"), and two
// points in one number.
const Find::Pattern malformedNumber{R"(,(?![0-9]{3}(?![0-9]))|^,|[0-9]{4},|(?<![0-9.])[1-9][0-9]{0,2}\.[0-9]{3}(?![0-9])|\.[0-9]*\.)"};
std::optional<double> number(std::string_view text) {
    const std::string_view t = platform::trimWhitespace(text);
    if (Find::has(malformedNumber, t)) {
        return std::nullopt;
    }
    std::string packed;
    packed.reserve(t.size());
    // Commas and spaces are dropped only after the shape check, so "3억 5천만" reaches korean as
    // "3억5천만".
    for (const char c : t) {
        if (c != ',' && c != ' ') packed += c;
    }
    // A plain decimal wins; the Korean reading is tried only when it fails.
    if (const auto value = platform::readDecimal(packed)) return value;
    const std::optional<double> value = korean(packed);
    if (!value || !std::isfinite(*value)) return std::nullopt;
    return value;
}

std::string show(double value, int places) {
    const Formatters& f = formatters();
    const int p = std::clamp(places, 0, mostPlaces);
    // Any nonzero value under 0.1 in magnitude takes three significant digits whatever places
    // asks. With places 2, 0.012345 shows as 0.0123 rather than 0.01.
    const Formatter* formatter =
        value != 0 && std::fabs(value) < 0.1 ? f.small.get() : f.places[static_cast<std::size_t>(p)].get();
    if (formatter == nullptr) return platform::shortestDecimal(value);
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString text = formatter->formatDouble(value, status).toString(status);
    if (U_FAILURE(status) || text.isEmpty()) return platform::shortestDecimal(value);
    std::string out;
    text.toUTF8String(out);
    // A negative value that rounds to nothing is shown as the nothing it rounds to.
    if (out == "-0") return "0";
    return out;
}

// Korean forms are tried before the English one, each on the stripped request. koreanShare also
// gets the raw text so it can tell whether a question phrase was stripped.
std::optional<std::string> split(std::string_view text, bool /*korean*/) {
    if (detail::tooLong(text)) return std::nullopt;
    const std::string b = detail::bare(text);
    if (auto a = koreanShare(b, text)) return a;
    if (auto a = koreanEach(b)) return a;
    return englishSplit(b);
}

const Find::Pattern koreanPercentOf{"^(" + std::string(amountPattern) + R"() ?(원|달러|won|dollars?|\$)?의 ?([0-9.]+) ?(?:%|퍼센트|프로)$)"};
const Find::Pattern koreanPercentOff{"^(" + std::string(amountPattern) +
        ")(?: ?(원|달러|won|dollars?)(?:에서|의)? ?| ?(?:에서|의) ?| )([0-9.]+) ?(?:%|퍼센트|프로) ?(?:할인|빼면|깎으면)(?:하면|된 가격|가)?$"};
const Find::Pattern percentOf{R"(^([0-9.]+) ?(?:%|percent) of \$?([0-9.,]+)$)"};
const Find::Pattern percentTip{R"(^([0-9.]+) ?(?:%|percent) tip (?:on|of|for) \$?([0-9.,]+)$)"};
const Find::Pattern percentOff{R"(^([0-9.]+) ?(?:%|percent) off (?:of )?\$?([0-9.,]+)$)"};
std::optional<std::string> percent(std::string_view text) {
    if (detail::tooLong(text)) return std::nullopt;
    const std::string b = detail::bare(text);
    // both returns (percent, amount) read from the given group indexes. The Korean forms capture
    // the amount first, hence indexes 3 and 1.
    const auto both = [](const Find::Groups& g, std::size_t pi, std::size_t ni) -> std::optional<std::pair<double, double>> {
        const auto p = number(group(g, pi));
        const auto n = number(group(g, ni));
        if (!p || !n || !detail::sane(*p) || !detail::sane(*n)) return std::nullopt;
        return std::pair{*p, *n};
    };
    const auto answerIf = [](double result, std::string&& lead) -> std::optional<std::string> {
        if (!detail::sane(result)) return std::nullopt;
        return std::move(lead) + worked(result, 2);
    };
    // A form whose numbers do not read, or whose result is not sane, falls through to the next
    // form instead of ending the try.
    if (const auto g = Find::first(percentOf, b)) {
        if (const auto v = both(*g, 1, 2)) {
            if (auto a = answerIf(v->first * v->second / 100, std::string(group(*g, 1)) + "% of " + show(v->second, 2) + " ")) return a;
        }
    }
    if (const auto g = Find::first(koreanPercentOf, b)) {
        if (const auto v = both(*g, 3, 1)) {
            const std::string currency(group(*g, 2));
            if (auto a = answerIf(v->second * v->first / 100,
                                  show(v->second, 2) + currency + "의 " + std::string(group(*g, 3)) + "% ")) {
                // Korean forms write the currency after the worked value as well as after the
                // amount.
                return *a + currency;
            }
        }
    }
    if (const auto g = Find::first(percentTip, b)) {
        if (const auto v = both(*g, 1, 2)) {
            if (auto a = answerIf(v->first * v->second / 100, std::string(group(*g, 1)) + "% of " + show(v->second, 2) + " ")) return a;
        }
    }
    if (const auto g = Find::first(percentOff, b)) {
        if (const auto v = both(*g, 1, 2)) {
            // A discount keeps (1 − p/100) of the amount. "20% off 50" gives (−0.2 + 1) × 50 = 40,
            // shown as "50 − 20% = 40".
            if (auto a = answerIf((v->first / -100 + 1) * v->second,
                                  show(v->second, 2) + " − " + std::string(group(*g, 1)) + "% ")) {
                return a;
            }
        }
    }
    if (const auto g = Find::first(koreanPercentOff, b)) {
        if (const auto v = both(*g, 3, 1)) {
            const std::string currency(group(*g, 2));
            if (auto a = answerIf((v->first / -100 + 1) * v->second,
                                  show(v->second, 2) + currency + " − " + std::string(group(*g, 3)) + "% ")) {
                return *a + currency;
            }
        }
    }
    return std::nullopt;
}

std::optional<std::string> answer(std::string_view request, platform::Date now, const platform::Calendar& calendar) {
    const std::string_view t = platform::trimWhitespaceAndNewlines(request);
    // The request is trimmed of whitespace and newlines first, so only an inner line break refuses
    // it.
    if (t.empty() || t.find('\n') != std::string_view::npos) return std::nullopt;
    // Eighty bytes are never more than eighty characters; only a longer text
    // needs its characters counted.
    if (t.size() > longestRequest && platform::prefixCharacters(t, longestRequest).size() < t.size()) {
        return std::nullopt;
    }
    // The detected language reaches only dates.
    const bool korean = Lang::detect(t, {"en", "ko"}) == "ko";
    // Tries run in a fixed order and the first answer wins. A request that both split and percent
    // could read is answered as a split.
    if (auto a = split(t, false)) return a;
    if (auto a = percent(t)) return a;
    if (auto a = units(t)) return a;
    if (auto a = sum(t)) return a;
    return dates(t, korean, now, calendar);
}

}  // namespace velmoran::Reckon
