/*
 * Finds amounts of money and other large quantities in free text written in Korean, Chinese,
 * Japanese, English and several Latin-script languages, and uses them to rewrite or compare texts.
 * `allOf` lowercases and masks a text, then runs an ordered list of regex passes. Each pass's
 * reader turns a match into one or more candidate values, and each match that gives values is
 * masked so later passes cannot read it again. `all` caches that result per thread. `ready`
 * rewrites scaled amounts in a target language's style through `say`, while `missing` and
 * `invented` compare the amounts of one text with those of others; `korean`, `han`, `english` and
 * `value` do the arithmetic of units and scales.
 */
#include "VelmoranKit/Text/Amounts.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <unordered_set>
#include <utility>

#include <unicode/locid.h>
#include <unicode/numberformatter.h>
#include <unicode/uchar.h>

#include "Platform/Foundation/RecentResults.hpp"
#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Text/Amounts+EachPass.hpp"
#include "VelmoranKit/Text/Numbers.hpp"

namespace velmoran::Amounts {

namespace {

namespace p = velmoran::platform;

using Table = std::map<char32_t, double>;

// Counted on the repaired text before lowercasing; amounts beyond this many characters are never
// seen, so a long text reports only those near its start.
constexpr std::size_t readLimit = 2000;  // characters of a text that are read
// Only the first 80 matches of a pass are read; the rest are dropped, not deferred.
constexpr std::size_t passLimit = 80;    // matches a pass takes
// As a single UTF-16 unit, the mark replaces masked units one for one, so offsets in the masked
// text equal offsets in the unmasked copy and a range from one can index the other.
constexpr char16_t mask = u'\u00A6';     // one UTF-16 unit, never part of an amount

// A number with optional separators: groups of three after a mark, groups of
// three after plain spaces, or a plain run with decimals.
constexpr std::string_view P =
    R"re((?:(?<![0-9])[0-9]{1,3}(?:[,.’'\u00a0\u202f][0-9]{3})+(?:[.,][0-9]{1,2})?|(?<![0-9])[0-9]{1,3}(?: [0-9]{3})+(?![0-9])|(?<![0-9])[0-9]{1,15}+(?:[.,][0-9]{1,15}+)?))re";
// The number form of the Korean digit-and-unit pass: comma groups of three or up to 15 digits,
// with up to six decimals after a point.
constexpr std::string_view N = R"re((?:[0-9]{1,3}(?:,[0-9]{3})+|[0-9]{1,15}+)(?:\.[0-9]{1,6})?)re";
// The first Korean unit after a number, with an optional space; 조 counts only when money or a
// further 억 group follows it.
constexpr std::string_view K1 =
    R"re((?:천억|백억|십억|억|조(?= ?(?:원|달러|[0-9][0-9,]{0,4}천? ?억))|천만|백만|십만|만|천|백)(?: ?)re";
// Up to five further unit words, then an optional single digit that no digit or Hangul follows
// (the 5 of 3만5).
constexpr std::string_view K2 =
    R"re((?:천억|백억|십억|억|천만|백만|십만|만|천|백)){0,5}(?:[0-9](?![0-9가-힣]))?(?:(?<=억)|(?<=조)|)re";
// A lookahead only, so the match never includes what follows: a currency word, a counter, a
// particle, a size qualifier, punctuation or the end. Codes such as usd and krw are lowercase
// because the text is lowercased before matching.
constexpr std::string_view L =
    R"re((?= ?(?:원|달러|불(?![가-힣])|엔(?![가-힣])|유로|위안|파운드|usd|krw|won)|(?: ?(?:명|개|건|대|주|표|회|뷰|톤|평|권|장|마리|킬로|가구|세대|곳|번)(?![가-힣]{2}))|(?:이|은|는|을|를|에|으로|로|까지|부터|씩|쯤|대|짜리|도|나|의|요)(?=[^가-힣]|[가-힣]{0,3}(?:[^가-힣]|$))| ?(?:정도|이상|이하|넘|가량|안팎|미만|초과)|[,.!?~)/\n-]|$))re";

// A quick test before any masking or pass: a text with none of these yields no amounts at once.
const Find::Pattern gatePattern{
    R"re([0-9]|[만억천백십万億亿千百]|million|thousand|hundred|billion|millón|mille|tausend|triệu)re"};
// URLs, e-mail addresses, clock times, dash-joined digit groups such as phone numbers, and
// year-first dates; masked before the passes so their digits are never read as amounts.
const Find::Pattern maskPattern{
    R"re(https?://\S+|[a-z0-9._%+-]{1,40}@[a-z0-9.-]{1,40}|\b[0-9]{1,2}:[0-9]{2}\b|(?<![0-9])[0-9]{2,4}-[0-9]{2,4}-[0-9]{2,6}(?![0-9])|(?<![0-9])[0-9]{4}[-./][0-9]{1,2}[-./][0-9]{1,2}\b)re"};
// Spelled-out Hangul numerals such as 삼천오백만 followed by a currency word or 명, which in turn a
// particle, a non-Hangul character or the end follows; vehicle and crowd words after the unit rule
// the match out, and 조 or 억 alone before 원 or 명 is not taken.
constexpr std::string_view koreanNumeralPattern =
    R"re((?<![가-힣0-9])(?!(?:조|억) ?[원명])[일이삼사오육칠팔구십백천만억조]{1,12} ?(?=(?:원|달러|엔|유로|위안|파운드|명)(?=[^가-힣]|$|이|은|는|을|에|으로|씩|짜리|까지|부터|도|만|정도|넘|쯤|어치|인)(?! ?(?:버스|관중|사례|지하철|전철|기차))))re";
// ASCII digits with optional ',' and '.' before a Han unit, possibly repeated, as in 3億5000万; the
// lookbehind keeps a match from starting inside a longer number.
constexpr std::string_view hanDigitsPattern =
    R"re((?<![0-9,.])[0-9][0-9,.]{0,15}+(?:兆|億|亿|千万|百万|万|萬|千|百)(?:[0-9][0-9,.]{0,15}+(?:億|亿|千万|百万|万|萬|千|百)?)*)re";
// Two to twelve Han numerals directly before a currency or counter word.
constexpr std::string_view hanNumeralPattern =
    R"re([一二三四五六七八九十百千万萬億亿兆]{2,12}(?=円|元|块|ウォン|韩元|韓元|ドル|美元|人|名|个|個))re";
// Two to nine number words joined by spaces or hyphens, each optionally after "and"; whether a
// scale word is among them is checked by the pass's reader.
constexpr std::string_view englishPattern =
    R"re(\b(?:(?:one|two|three|four|five|six|seven|eight|nine|ten|eleven|twelve|thirteen|fourteen|fifteen|sixteen|seventeen|eighteen|nineteen|twenty|thirty|forty|fifty|sixty|seventy|eighty|ninety|hundred|thousand|million|billion)(?:[ -](?:and )?(?:one|two|three|four|five|six|seven|eight|nine|ten|eleven|twelve|thirteen|fourteen|fifteen|sixteen|seventeen|eighteen|nineteen|twenty|thirty|forty|fifty|sixty|seventy|eighty|ninety|hundred|thousand|million|billion)){1,8})\b)re";
// Shared by the English pass's reader and by `Met`, so skipping that pass tests the same words its
// reader demands.
const Find::Pattern englishScaled{R"re(hundred|thousand|million|billion)re"};
// A digit, a thousands mark and three digits: shows that a value of 1000 to 9999 was written with
// grouping, as "2,500".
const Find::Pattern thousandsWritten{R"re([0-9][,.’'\u00a0\u202f][0-9]{3})re"};

// Scale words of several languages with their factors, built once and searched in this order.
const std::vector<std::pair<std::string_view, double>>& latinScale() {
    static const std::vector<std::pair<std::string_view, double>> table = [] {
        std::vector<std::pair<std::string_view, double>> t;
        for (auto w : {"thousand", "thousands", "mille", "tausend", "mila", "nghìn", "ngàn", "ribu", "duizend", "tusen"})
            t.emplace_back(w, 1e3);
        for (auto w : {"million", "millions", "mn", "mm", "m", "millón", "millon", "millones", "millionen", "mio",
                       "milhão", "milhões", "milhao", "milhoes", "milione", "milioni", "triệu", "juta", "milyon",
                       "miljoen", "miljon", "miljoner", "millioner"})
            t.emplace_back(w, 1e6);
        for (auto w : {"billion", "billions", "bn", "b", "milliard", "milliards", "milliarde", "milliarden", "mrd",
                       "bilhão", "bilhões", "miliardo", "miliardi", "tỷ", "tỉ", "miliar", "milyar", "miljard",
                       "miljarder", "milliarder"})
            t.emplace_back(w, 1e9);
        t.emplace_back("trillion", 1e12);
        return t;
    }();
    return table;
}

// Composes the word with NFC first, so a decomposed spelling still equals its table entry; the
// first equal entry gives the factor.
std::optional<double> scaleOf(std::string_view word) {
    const std::string composed = p::nfc(word);
    for (const auto& [w, factor] : latinScale()) {
        if (w == composed) return factor;
    }
    return std::nullopt;
}

// Longest first, so that the alternation prefers "millions" to "million".
const std::string& scaleWords() {
    // One-character words (m, b) are left out, so the scale-word pass never reads "5 m"; those
    // letters are read only by the k/m/b pass, with a sign before or a money or audience word
    // after.
    static const std::string joined = [] {
        std::vector<std::string_view> words;
        for (const auto& [w, factor] : latinScale()) {
            if (p::characterCount(w) >= 2) words.push_back(w);
        }
        // Stable, so words of equal length keep their table order.
        std::stable_sort(words.begin(), words.end(), [](std::string_view a, std::string_view b) {
            return p::characterCount(a) > p::characterCount(b);
        });
        std::string out;
        for (auto w : words) {
            if (!out.empty()) out += '|';
            out += w;
        }
        return out;
    }();
    return joined;
}

// Digit, small-unit and big-unit tables for Hangul and Han numerals; each Korean table has a Han
// counterpart with the same values.
const Table& digitsKo() {
    static const Table t{{U'일', 1}, {U'이', 2}, {U'삼', 3}, {U'사', 4}, {U'오', 5},
                         {U'육', 6}, {U'칠', 7}, {U'팔', 8}, {U'구', 9}};
    return t;
}
const Table& digitsHan() {
    static const Table t{{U'一', 1}, {U'二', 2}, {U'三', 3}, {U'四', 4}, {U'五', 5},
                         {U'六', 6}, {U'七', 7}, {U'八', 8}, {U'九', 9}};
    return t;
}
const Table& smallKo() {
    static const Table t{{U'십', 10}, {U'백', 100}, {U'천', 1000}};
    return t;
}
const Table& bigKo() {
    static const Table t{{U'만', 1e4}, {U'억', 1e8}, {U'조', 1e12}};
    return t;
}
const Table& smallHan() {
    static const Table t{{U'十', 10}, {U'百', 100}, {U'千', 1000}};
    return t;
}
const Table& bigHan() {
    static const Table t{{U'万', 1e4}, {U'萬', 1e4}, {U'億', 1e8}, {U'亿', 1e8}, {U'兆', 1e12}};
    return t;
}

// The word naming a sign's currency in Korean, Japanese and Chinese; `ready` writes it after the
// spoken amount in place of the sign.
const std::map<std::string_view, std::map<std::string_view, std::string_view>>& money() {
    static const std::map<std::string_view, std::map<std::string_view, std::string_view>> t{
        {"$", {{"ko", "달러"}, {"ja", "ドル"}, {"zh", "美元"}}},
        {"€", {{"ko", "유로"}, {"ja", "ユーロ"}, {"zh", "欧元"}}},
        {"£", {{"ko", "파운드"}, {"ja", "ポンド"}, {"zh", "英镑"}}},
        {"₩", {{"ko", "원"}, {"ja", "ウォン"}, {"zh", "韩元"}}},
    };
    return t;
}

// The one UTF-16 unit is turned into UTF-8 to look it up; each of the four signs is a single unit,
// and any other sign or language gives nothing.
std::optional<std::string_view> moneyWord(char16_t sign, std::string_view language) {
    const std::string key = p::fromUtf16(std::u16string_view(&sign, 1));
    const auto found = money().find(key);
    if (found == money().end()) return std::nullopt;
    const auto word = found->second.find(language);
    if (word == found->second.end()) return std::nullopt;
    return word->second;
}

// Equal within 1e-9 of the larger magnitude, so values reached by different arithmetic (1.5 × 1e6
// against 1500000) still match; two zeros are equal.
bool sameValue(double a, double b) { return std::abs(a - b) <= std::max(std::abs(a), std::abs(b)) * 1e-9; }

// True when any candidate value equals any value of any amount, so an amount with several readings
// matches through any one of them.
bool anyMatch(const std::vector<double>& values, const std::vector<Amount>& amounts) {
    for (double v : values) {
        for (const auto& a : amounts) {
            for (double w : a.values) {
                if (sameValue(v, w)) return true;
            }
        }
    }
    return false;
}

// A decimal of ASCII digits with an optional fraction after ".".
std::optional<double> decimal(std::string_view text) {
    // The whole text must parse in fixed format; a trailing character or an exponent such as "1e5"
    // gives nothing.
    if (text.empty()) return std::nullopt;
    double v = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v, std::chars_format::fixed);
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return v;
}

// Replaces each `from` character with `to`; an empty `to` deletes it.
std::string replaced(std::string text, char from, std::string_view to) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == from) out += to;
        else out += c;
    }
    return out;
}

// Spaces and apostrophe-like marks between digit groups are removed before the forms below are
// tested.
const Find::Pattern numberSpacing{R"re([’'\u00a0\u202f ])re"};
const Find::Pattern commaGrouped{R"re(^[0-9]{1,3}(?:,[0-9]{3})+(?:\.[0-9]+)?$)re"};
const Find::Pattern pointGrouped{R"re(^[0-9]{1,3}(?:\.[0-9]{3})+(?:,[0-9]+)?$)re"};
const Find::Pattern pointDecimal{R"re(^[0-9]+(?:\.[0-9]+)?$)re"};
const Find::Pattern commaDecimal{R"re(^[0-9]+,[0-9]{1,2}$)re"};

// Every reading of a plain number.
std::vector<double> readings(std::string_view text) {
    std::vector<double> out;
    const std::string bare = Find::replace(numberSpacing, text, "");
    auto add = [&](const std::string& form) {
        if (auto v = decimal(form)) out.push_back(*v);
    };
    // Each form that fits adds its own reading, so an ambiguous text gives several: "1.234" gives
    // 1234 and 1.234, "1,234" only 1234 (a comma decimal allows one or two fraction digits), and
    // "1,5" gives 1.5.
    if (Find::has(commaGrouped, bare)) add(replaced(bare, ',', ""));
    if (Find::has(pointGrouped, bare)) add(replaced(replaced(bare, '.', ""), ',', "."));
    if (Find::has(pointDecimal, bare)) add(bare);
    if (Find::has(commaDecimal, bare)) add(replaced(bare, ',', "."));
    return out;
}

// Returns the table when `c` is in it and writes its value to `value`; null otherwise, leaving
// `value` untouched.
const Table* lookup(const Table& t, char32_t c, double& value) {
    const auto found = t.find(c);
    if (found == t.end()) return nullptr;
    value = found->second;
    return &t;
}

// An amount written only with numeral and unit characters.
std::optional<double> value(std::string_view word, const Table& digits, const Table& small, const Table& big) {
    const std::u32string s = p::toUtf32(word);
    double unused = 0;
    // A word with no small or big unit is refused, so a lone numeral is not read as an amount.
    if (std::none_of(s.begin(), s.end(), [&](char32_t c) {
            return lookup(small, c, unused) != nullptr || lookup(big, c, unused) != nullptr;
        }))
        return std::nullopt;
    // `section` collects the part below the next big unit, `pending` holds a digit still waiting
    // for its unit, and `lastBig` enforces that big units fall strictly from left to right.
    double sum = 0;
    double section = 0;
    double lastBig = std::numeric_limits<double>::infinity();
    std::optional<double> pending;
    for (char32_t c : s) {
        double unit = 0;
        if (lookup(digits, c, unit)) {
            // Two digits in a row, as in 삼오, have no reading.
            if (pending) return std::nullopt;
            pending = unit;
        } else if (lookup(small, c, unit)) {
            // A small unit with no digit before it counts once: 십 is 10, 오십 is 50.
            section += pending.value_or(1) * unit;
            pending.reset();
        } else if (lookup(big, c, unit)) {
            // A big unit not smaller than the previous one, as 만 after 만, makes the word
            // unreadable.
            if (!(unit < lastBig)) return std::nullopt;
            double factor = 1;
            // Example 삼천오백만: 삼 and 천 give section 3000, 오 and 백 raise it to 3500, and 만 multiplies
            // that into 35,000,000; a big unit alone, as 만, counts once.
            if (pending) factor = *pending + section == 0 ? 1 : *pending + section;
            else if (section != 0) factor = section;
            sum += unit * factor;
            lastBig = unit;
            section = 0;
            pending.reset();
        } else {
            return std::nullopt;
        }
    }
    // A trailing digit adds its own value: 이십삼 gives 20 + 3 = 23.
    return sum + section + pending.value_or(0);
}

// Offset and length are in UTF-16 units, the unit every range here indexes.
std::string utf8(const std::u16string& s, std::size_t location, std::size_t length) {
    return p::fromUtf16(std::u16string_view(s).substr(location, length));
}

// ICU's number formatter for a locale: grouping on, at most two fraction digits.
std::string grouped(double number, std::string_view locale) {
    // The locale is taken as an ICU identifier. When ICU fails or gives nothing, the value falls
    // back to `to_chars` text without grouping, and to an empty string only if that fails too.
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale loc(std::string(locale).c_str());
    const auto formatted = icu::number::NumberFormatter::withLocale(loc)
                               .precision(icu::number::Precision::maxFraction(2))
                               .grouping(UNUM_GROUPING_AUTO)
                               .formatDouble(number, status);
    if (U_SUCCESS(status)) {
        const icu::UnicodeString text = formatted.toString(status);
        if (U_SUCCESS(status) && !text.isEmpty()) {
            std::string out;
            text.toUTF8String(out);
            return out;
        }
    }
    char buffer[64];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, number);
    return error == std::errc{} ? std::string(buffer, end) : std::string();
}

// At most two decimals after scaling.
bool twoPlaces(double x) {
    // Compared with a tolerance because x * 100 is rarely an exact integer in binary: 1.15 passes,
    // 1.155 does not.
    const double r = std::round(x * 100);
    return std::abs(x * 100 - r) < 1e-6;
}

// Used for the scaled English forms, so 1500 billions read "1500 billion", not "1,500 billion".
std::string withoutCommas(std::string text) { return replaced(std::move(text), ',', ""); }

// What a pass cannot match without, each proved from its pattern: a digit
// (every number form of the passes has one), a Hangul or Han character (the
// Korean and Chinese units and numerals), or an English scale word (the
// number-phrase reader keeps only phrases with one). Masking only puts a mark
// in place of characters, so what the text lacks the masked text lacks too.
enum class Needs { digit, hanOrHangul, englishScale };

// One reader: `pattern` finds candidates in the masked text, and `read` turns a match's groups
// into values, where none rejects the match. `scaled` marks amounts written with a scale word,
// unit or suffix, as against plain digit runs.
struct Pass {
    Find::Pattern pattern;
    bool scaled;
    std::vector<double> (*read)(const Find::Groups&);
    // Korean amounts may end bare in 억 or 조, so a run such as "3억 5천만 필요",
    // whose whole is not followed by a word the reader accepts, would match as
    // its first part alone and read as 3억: a wrong value that `ready` would then
    // write over half of the amount. Such a cut-off match reads nothing.
    bool whole = false;
    // Checked only by `all`, which skips the pass when the text lacks what it names.
    Needs needs = Needs::digit;
};

// A further digit-and-unit group of a Korean amount right after a match.
const Find::Pattern furtherGroup{"^ ?" + std::string(N) + "(?:천억|백억|십억|억|천만|백만|십만|만|천|백)"};

// Looks at up to 40 UTF-16 units after the match. If they begin with an optional space, a number
// and a Korean unit, the match stopped short of the whole amount; a match that ends the text never
// is.
bool cutOff(const std::u16string& text, const Find::Range& range) {
    constexpr std::size_t enough = 40;  // a space, a grouped number with decimals and a unit
    const std::size_t end = range.location + range.length;
    if (end >= text.size()) return false;
    return Find::has(furtherGroup, p::fromUtf16(std::u16string_view(text).substr(end, enough)));
}

std::vector<double> one(std::optional<double> v) { return v ? std::vector<double>{*v} : std::vector<double>{}; }

// Every reading is scaled: "1.234 million" gives both 1,234,000,000 and 1,234,000.
std::vector<double> times(std::string_view number, double factor) {
    auto values = readings(number);
    for (double& v : values) v *= factor;
    return values;
}

// A number alone, and a number followed by its scale word.
const Find::Pattern plainNumber{std::string(P)};
// Anchored, so applied to a whole match it splits it into the number (group 1) and the following
// word (group 2).
const Find::Pattern numberAndWord{"^(" + std::string(P) + R"re() ?(\S+)$)re"};

// The readers in the order they run; each masks what it took from the ones after it.
const Pass passes[] = {
    {Find::Pattern{std::string(R"re((?<![0-9.,]))re") + std::string(N) + std::string(K1) + std::string(N) +
                   std::string(K2) + std::string(L) + ")"},
     true, [](const Find::Groups& g) { return one(korean(*g[0])); }, true, Needs::hanOrHangul},
    {Find::Pattern{std::string(koreanNumeralPattern)}, true,
     [](const Find::Groups& g) {
         // The match may end with the optional space before the unit word, so it is trimmed before
         // `value` reads it.
         return one(value(p::trimWhitespaceAndNewlines(*g[0]), digitsKo(), smallKo(), bigKo()));
     },
     false, Needs::hanOrHangul},
    {Find::Pattern{std::string(hanDigitsPattern)}, true, [](const Find::Groups& g) { return one(han(*g[0])); }, false,
     Needs::hanOrHangul},
    {Find::Pattern{std::string(hanNumeralPattern)}, true,
     [](const Find::Groups& g) { return one(value(*g[0], digitsHan(), smallHan(), bigHan())); }, false,
     Needs::hanOrHangul},
    {Find::Pattern{std::string(P) + " ?(?:" + scaleWords() + ")(?![a-zà-ỹ])"}, true,
     [](const Find::Groups& g) {
         // The match is split again into number and word, and the word's factor scales each
         // reading: "2.5 million" gives 2,500,000.
         const auto parts = Find::first(numberAndWord, *g[0]);
         if (!parts || parts->size() < 3 || !(*parts)[1] || !(*parts)[2]) return std::vector<double>{};
         const auto factor = scaleOf(*(*parts)[2]);
         if (!factor) return std::vector<double>{};
         return times(*(*parts)[1], *factor);
     }},
    {Find::Pattern{std::string("[$€£₩] ?(") + std::string(P) + ") ?([kmb])(?![a-zà-ỹ])|(" + std::string(P) +
                   ") ?([kmb]) (?=won|dollars|bucks|usd|krw|euros?|users|followers|views)"},
     true,
     [](const Find::Groups& g) {
         // Groups 1 and 2 come from the sign-first form, 3 and 4 from the form followed by a money
         // or audience word; whichever matched supplies number and letter, so "$2.5k" gives 2500.
         if (g.size() < 5) return std::vector<double>{};
         const auto& number = g[1] ? g[1] : g[3];
         const auto& letter = g[2] ? g[2] : g[4];
         if (!number || !letter) return std::vector<double>{};
         const double factor = *letter == "k" ? 1e3 : *letter == "m" ? 1e6 : 1e9;
         return times(*number, factor);
     }},
    {Find::Pattern{std::string(P) + " mil(?![a-zà-ỹ])"}, true,
     [](const Find::Groups& g) {
         // "mil" is read both as a thousand and as a million, so each reading yields two values:
         // "5 mil" gives 5,000 and 5,000,000.
         std::vector<double> out;
         const auto number = Find::first(plainNumber, *g[0]);
         if (!number || number->empty() || !(*number)[0]) return out;
         for (double r : readings(*(*number)[0])) {
             out.push_back(r * 1e3);
             out.push_back(r * 1e6);
         }
         return out;
     }},
    {Find::Pattern{std::string(englishPattern)}, true,
     [](const Find::Groups& g) {
         // The English pattern also matches phrases such as "twenty five" that have no scale word;
         // those are refused here.
         if (!Find::has(englishScaled, *g[0])) return std::vector<double>{};
         return one(english(*g[0]));
     },
     false, Needs::englishScale},
    {Find::Pattern{std::string(R"re((?<![0-9a-z.,:/-]))re") + std::string(P) + R"re((?![0-9]|[.,:/-][0-9]))re"},
     false, [](const Find::Groups& g) { return readings(*g[0]); }},
};

// A digit run that stands as a number of its own, not a time, date, count or rank.
const Find::Pattern standingNumber{
    R"re((?<![0-9.,:])[0-9]+(?![0-9.,:]?[0-9])(?! ?(?:시|분|일|월|년|명|개|층|호|번|살|세|주|차|am|pm|st|nd|rd|th|o'clock|%|people|min|hour|day)))re"};

}  // namespace

namespace {

// Which of the passes' needs a text meets, read once per text.
struct Met {
    bool digit = false;
    bool hanOrHangul = false;
    bool englishScale = false;

    // A byte from '0' to '9' is always an ASCII digit in UTF-8, since lead and continuation bytes
    // are 0x80 or above.
    explicit Met(const std::string& text) {
        for (const char c : text) {
            const auto byte = static_cast<unsigned char>(c);
            if (byte >= '0' && byte <= '9') digit = true;
            // Lead bytes of U+4000..U+DFFF: CJK ideographs (4E00-9FFF) and Hangul syllables (AC00-D7A3).
            if (byte >= 0xE4 && byte <= 0xED) hanOrHangul = true;
        }
        englishScale = Find::has(englishScaled, text);
    }
    bool meets(Needs needs) const {
        switch (needs) {
            case Needs::digit: return digit;
            case Needs::hanOrHangul: return hanOrHangul;
            case Needs::englishScale: return englishScale;
        }
        // Not reached for the three values of `Needs`; the fallback runs the pass.
        return true;
    }
};

// `gated` true skips passes whose needs the text lacks and rebuilds the UTF-8 text only after a
// cover; false runs every pass on a freshly rebuilt text.
std::vector<Amount> allOf(std::string_view in, bool gated) {
    // Every later step works on the repaired, cut and lowercased text, so ranges and amount texts
    // refer to it, not to the input.
    const std::string repaired = p::repairUtf8(in);
    const std::string text = p::lowercased(p::prefixCharacters(repaired, readLimit));
    if (!Find::has(gatePattern, text)) return {};
    const Met met(text);
    // `original` keeps the unmasked text that each amount's own text is cut from; `masked` loses
    // each masked-out or matched span.
    const std::u16string original = p::toUtf16(text);
    std::u16string masked = original;
    // Starting true makes the first pass that runs build `current`.
    bool coveredSince = true;  // `current` below is stale
    auto cover = [&](const Find::Range& r) {
        // A range starting beyond the text is ignored, and one running past its end is clipped.
        if (r.location > masked.size()) return;
        coveredSince = true;
        const std::size_t end = std::min(masked.size(), r.location + r.length);
        std::fill(masked.begin() + static_cast<std::ptrdiff_t>(r.location),
                  masked.begin() + static_cast<std::ptrdiff_t>(end), mask);
    };
    for (const auto& m : Find::ranges(maskPattern, text)) cover(m.range);

    std::vector<Amount> out;
    std::string current;
    for (const auto& pass : passes) {
        if (gated && !met.meets(pass.needs)) continue;
        // Building the UTF-8 text again is skipped when nothing was covered since the last build.
        if (coveredSince || !gated) {
            current = p::fromUtf16(masked);
            coveredSince = false;
        }
        // All of a pass's matches are found at once, so covering one match does not hide later
        // matches of the same pass; it affects only later passes.
        auto matches = Find::ranges(pass.pattern, current);
        if (matches.size() > passLimit) matches.resize(passLimit);
        for (const auto& m : matches) {
            // A match without its whole-match group, or one reaching past the text, is skipped.
            if (m.groups.empty() || !m.groups[0] || m.range.location + m.range.length > original.size()) continue;
            if (pass.whole && cutOff(masked, m.range)) continue;
            auto values = pass.read(m.groups);
            if (values.empty()) continue;
            // Only matches that gave values are covered, so a refused match stays readable by
            // later passes.
            out.push_back({std::move(values), m.range, pass.scaled, utf8(original, m.range.location, m.range.length)});
            cover(m.range);
        }
    }
    // Sorting by start puts amounts in text order whatever pass found them.
    std::stable_sort(out.begin(), out.end(),
                     [](const Amount& a, const Amount& b) { return a.range.location < b.range.location; });
    return out;
}

}  // namespace

std::vector<Amount> all(std::string_view in) {
    // Every check of every candidate asks again for the draft's amounts.
    thread_local platform::RecentResults<std::vector<Amount>> recent;
    return recent.get(in, [&] { return allOf(in, true); });
}

std::vector<Amount> allEachPass(std::string_view in) { return allOf(in, false); }

// Reads any Unicode decimal digits mixed with Korean units, ignoring commas and spaces; any other
// character, or a big unit not smaller than the previous one, gives nothing.
std::optional<double> korean(std::string_view text) {
    double total = 0;
    double section = 0;
    double lastBig = std::numeric_limits<double>::infinity();
    std::string buffer;
    std::optional<char32_t> lastUnit;
    for (char32_t c : p::toUtf32(text)) {
        if (c == U',' || c == U' ') continue;
        const int32_t digit = u_charDigitValue(static_cast<UChar32>(c));
        // Full-width or other decimal digits are stored as their ASCII form; '.' stays in the
        // buffer as a decimal point.
        if (c == U'.' || (digit >= 0 && digit <= 9 && u_charType(static_cast<UChar32>(c)) == U_DECIMAL_DIGIT_NUMBER)) {
            buffer += c == U'.' ? '.' : static_cast<char>('0' + digit);
            lastUnit.reset();
            continue;
        }
        double multiplier = 1;
        double digits = 0;
        const bool stood = !buffer.empty();
        // Digits before a unit are its multiplier; with none it is 1, so 천만 gives 1000 × 10,000.
        if (stood) {
            const auto v = decimal(buffer);
            if (!v) return std::nullopt;
            multiplier = digits = *v;
            buffer.clear();
        }
        double unit = 0;
        if (lookup(smallKo(), c, unit)) {
            section += multiplier * unit;
            lastUnit = c;
        } else if (lookup(bigKo(), c, unit)) {
            if (!(unit < lastBig)) return std::nullopt;
            double factor = 1;
            // Example 3억 5천만: 3 before 억 gives 300,000,000, then 5천 makes section 5000, which 만
            // turns into 50,000,000, for 350,000,000.
            if (stood) factor = digits + section == 0 ? 1 : digits + section;
            else if (section != 0) factor = section;
            total += unit * factor;
            lastBig = unit;
            section = 0;
            lastUnit = c;
        } else {
            return std::nullopt;
        }
    }
    if (buffer.empty()) {
        // A 천 right after 억 with nothing following reads as 천만: 3억5천 gives 350,000,000.
        if (lastBig == 1e8 && lastUnit == U'천') return total + section * 10000;
        return total + section;
    }
    const auto trailing = decimal(buffer);
    if (!trailing) return std::nullopt;
    // Trailing digits after a small unit add on: 1천5 gives 1005.
    if (section != 0) return total + section + *trailing;
    // After 만, a lone whole trailing digit stands for thousands: 3만5 gives 35,000. Other trailing
    // digits, as in 3억5, or digits with no unit at all, have no reading.
    if (lastBig == 1e4 && *trailing < 10 && *trailing == std::floor(*trailing)) return total + *trailing * 1000;
    return std::nullopt;
}

// Han units are rewritten as their Korean counterparts and `korean` does the arithmetic: 3億5000万
// becomes 3억5000만 and reads 350,000,000.
std::optional<double> han(std::string_view text) {
    std::string s(text);
    static const std::pair<std::string_view, std::string_view> swaps[] = {
        {"兆", "조"}, {"億", "억"}, {"亿", "억"}, {"千万", "천만"}, {"百万", "백만"},
        {"万", "만"}, {"萬", "만"}, {"千", "천"},  {"百", "백"},
    };
    for (const auto& [from, to] : swaps) {
        std::string next;
        next.reserve(s.size());
        std::size_t at = 0;
        // Each occurrence is replaced in one forward scan that never rescans inserted text.
        for (std::size_t hit; (hit = s.find(from, at)) != std::string::npos; at = hit + from.size()) {
            next.append(s, at, hit - at);
            next += to;
        }
        next.append(s, at, std::string::npos);
        s = std::move(next);
    }
    return korean(s);
}

// Words are split at spaces and hyphens; "and" and empty words are skipped, and any unknown word,
// "trillion" among them, gives nothing.
std::optional<double> english(std::string_view text) {
    static const std::map<std::string_view, double> words{
        {"a", 1},         {"one", 1},       {"two", 2},        {"three", 3},     {"four", 4},
        {"five", 5},      {"six", 6},       {"seven", 7},      {"eight", 8},     {"nine", 9},
        {"ten", 10},      {"eleven", 11},   {"twelve", 12},    {"thirteen", 13}, {"fourteen", 14},
        {"fifteen", 15},  {"sixteen", 16},  {"seventeen", 17}, {"eighteen", 18}, {"nineteen", 19},
        {"twenty", 20},   {"thirty", 30},   {"forty", 40},     {"fifty", 50},    {"sixty", 60},
        {"seventy", 70},  {"eighty", 80},   {"ninety", 90},
    };
    static const std::map<std::string_view, double> scales{{"thousand", 1e3}, {"million", 1e6}, {"billion", 1e9}};
    double sum = 0;
    double group = 0;
    std::size_t at = 0;
    while (at <= text.size()) {
        std::size_t end = text.find_first_of(" -", at);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view word = text.substr(at, end - at);
        at = end + 1;
        if (word.empty() || word == "and") continue;
        if (const auto w = words.find(word); w != words.end()) {
            group += w->second;
        } else if (word == "hundred") {
            // "hundred" multiplies the group so far, or 1 when there is none. "two hundred fifty
            // thousand" runs 2, 200, 250, then thousand moves 250,000 into the sum.
            group = (group > 1 ? group : 1) * 100;
        } else if (const auto s = scales.find(word); s != scales.end()) {
            sum += (group > 1 ? group : 1) * s->second;
            group = 0;
        } else {
            return std::nullopt;
        }
    }
    return sum + group;
}

std::string say(double value, std::string_view in) {
    if (in == "en") {
        const double billions = value / 1e9;
        // Example: 1,500,000,000 gives "1.5 billion", while 1,234,567,890 needs more than two
        // decimals as billions and is not below a billion, so it is written "1,234,567,890".
        if (value >= 1e9 && twoPlaces(billions)) return withoutCommas(grouped(billions, "en_US_POSIX")) + " billion";
        const double millions = value / 1e6;
        if (value >= 1e6 && value < 1e9 && twoPlaces(millions))
            return withoutCommas(grouped(millions, "en_US_POSIX")) + " million";
        return grouped(value, "en_US");
    }
    if (in == "ko" || in == "ja" || in == "zh") {
        const std::string_view large = in == "ko" ? "억" : in == "ja" ? "億" : "亿";
        const std::string_view small = in == "ko" ? "만" : "万";
        // Example: 350,000,000 splits into 3 and 5,000 ten-thousands, written "3억 5,000만" in
        // Korean and "3億5,000万" in Japanese. 12,345,000 leaves a remainder of 5,000 below 10,000,
        // so it is written plainly as "12,345,000".
        if (value >= 10000 && value == std::floor(value) && std::fmod(value, 1000) == 0) {
            const double high = std::floor(value / 1e8);
            const double rest = value - high * 1e8;
            if (std::fmod(rest, 10000) != 0) return grouped(value, "en_US");
            std::string out;
            if (high > 0) out += grouped(high, "en_US") + std::string(large);
            if (in == "ko" && high > 0 && rest > 0) out += ' ';
            if (rest > 0) out += grouped(rest / 10000, "en_US") + std::string(small);
            return out;
        }
        return grouped(value, "en_US");
    }
    // Any other language gets ICU's grouped form, with the code used as the locale.
    return grouped(value, in);
}

// Rewrites each scaled amount of at least 100 in the style of `to`; plain digit runs and amounts
// with several readings stay as written.
std::string ready(std::string_view text, std::string_view to) {
    std::vector<Amount> kept;
    for (auto& a : all(text)) {
        if (a.scaled && a.values.size() == 1 && a.values[0] >= 100) kept.push_back(std::move(a));
    }
    if (kept.empty()) return std::string(text);
    const std::string repaired = p::repairUtf8(text);
    // Ranges come from the lowercased text, so when lowercasing changes the UTF-16 length they
    // would not fit this copy, and the text is returned unchanged.
    if (p::utf16Length(repaired) != p::utf16Length(p::lowercased(repaired))) return std::string(text);
    std::u16string copy = p::toUtf16(repaired);
    const bool korean = to == "ko";
    // Replacing from the last amount backwards keeps earlier ranges valid.
    for (auto a = kept.rbegin(); a != kept.rend(); ++a) {
        std::size_t location = a->range.location;
        std::size_t length = a->range.length;
        if (length == 0 || location + length > copy.size()) continue;
        const std::u16string piece = copy.substr(location, length);
        // A space the match ended with is kept after the replacement.
        const std::u16string tail = piece.back() == u' ' ? u" " : u"";
        const std::string spoken = say(a->values[0], to);
        std::string replacement;
        // Example: "$1.5m" to Korean becomes "150만 달러". A sign just before the match is taken into
        // the replaced range the same way, and with no word for the language, as in English, the
        // sign stays in front: "$1.5 million".
        if (const auto word = moneyWord(piece.front(), to)) {
            replacement = spoken + (korean ? " " : "") + std::string(*word);
        } else if (const auto before = location >= 1 ? moneyWord(copy[location - 1], to) : std::nullopt) {
            --location;
            ++length;
            replacement = spoken + (korean ? " " : "") + std::string(*before);
        } else if (std::u16string_view(u"$€£₩").find(piece.front()) != std::u16string_view::npos) {
            replacement = p::fromUtf16(piece.substr(0, 1)) + spoken;
        } else {
            replacement = spoken;
        }
        copy.replace(location, length, p::toUtf16(replacement) + tail);
    }
    return p::fromUtf16(copy);
}

// Gives the trimmed text of each significant amount of `from` that no amount of `in` equals in any
// reading.
std::vector<std::string> missing(std::string_view from, std::string_view in) {
    const auto found = all(in);
    std::vector<std::string> out;
    for (const auto& a : all(from)) {
        const bool significant = std::any_of(a.values.begin(), a.values.end(), [&](double v) {
            const bool whole = v == std::floor(v);
            // Significant means scaled and at least 100, whole and at least 10,000, or whole
            // between 1000 and 9999 written with a thousands mark; a plain "2500" or "150" is
            // never reported.
            return (a.scaled && v >= 100) || (whole && v >= 10000) ||
                   (whole && v >= 1000 && v <= 9999 && Find::has(thousandsWritten, a.text));
        });
        if (significant && !anyMatch(a.values, found)) out.emplace_back(p::trimWhitespace(a.text));
    }
    return out;
}

// Gives the trimmed text of each scaled amount of `in`, with a value of at least 100, that no
// source amount equals and whose digit groups the sources do not back.
std::vector<std::string> invented(std::string_view in, const std::vector<std::string>& from) {
    std::vector<Amount> known;
    for (const auto& source : from) {
        auto found = all(source);
        known.insert(known.end(), found.begin(), found.end());
    }
    const bool anyScaled = std::any_of(known.begin(), known.end(), [](const Amount& a) { return a.scaled; });
    // The digit runs that stand as numbers of their own in some source, read
    // once per call so that long sources are walked once, not once per group.
    std::optional<std::unordered_set<std::string>> standing;
    // Built on first use only, so an amount settled earlier never makes the sources be scanned.
    auto stands = [&](const std::string& n) {
        if (!standing) {
            standing.emplace();
            for (const auto& source : from) {
                for (auto& g : Find::all(standingNumber, source)) {
                    if (!g.empty() && g[0]) standing->insert(std::move(*g[0]));
                }
            }
        }
        return standing->contains(n);
    };
    std::vector<std::string> out;
    for (const auto& a : all(in)) {
        if (!a.scaled || std::none_of(a.values.begin(), a.values.end(), [](double v) { return v >= 100; })) continue;
        if (anyMatch(a.values, known)) continue;
        const auto groups = Facts::numbers(a.text);
        // With no groups from `Facts::numbers`, or no scaled amount in any source, the amount
        // counts as invented outright; otherwise it does when any group stands as a number in no
        // source.
        bool invented = groups.empty() || !anyScaled;
        for (std::size_t i = 0; !invented && i < groups.size(); ++i) invented = !stands(groups[i]);
        if (invented) out.emplace_back(p::trimWhitespace(a.text));
    }
    return out;
}

}  // namespace velmoran::Amounts
