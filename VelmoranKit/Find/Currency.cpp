/*
 * Holds the constant currency table, maps languages and regions to currencies, and writes amounts
 * through number formatters shared by every thread. The lookups chain together: `own` and `target`
 * fall back from the language's currency (`of`) to the locale's (`mine`) and finally to USD.
 * `number` picks one of four formatter kinds by the amount's size and exactness. `written` then
 * adds a sign, a trailing code or a Korean or Japanese suffix.
 */
#include "VelmoranKit/Find/Currency.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <memory>

#include "Platform/Foundation/PosixDecimal.hpp"
#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Text/Lang.hpp"

namespace velmoran {

namespace {

// The table's words are written with the lower-case code first; a code that
// is also an ordinary word is left out here and below.
constexpr std::string_view wordlikeCodes[] = {"try", "cop", "ars", "php", "ron", "sar", "all", "aed"};

// A null sign leaves `sign` empty, so `written` puts the code after the amount.
Currency row(std::string_view code, const char* sign, int places, std::initializer_list<std::string_view> words) {
    Currency c;
    c.code = code;
    if (sign != nullptr) c.sign = sign;
    c.places = places;
    for (const auto w : words) c.words.emplace_back(w);
    return c;
}

struct Language {
    std::string_view base;
    std::string_view code;
};
// Looked up by base language, first match wins. Many languages share EUR, and "nb", "no" and "nn"
// all give NOK. The "en" row is never reached through `own` or `target`, which skip `of` for
// English.
constexpr Language languages[] = {
    {"ko", "KRW"}, {"ja", "JPY"}, {"zh", "CNY"}, {"en", "USD"},
    {"de", "EUR"}, {"fr", "EUR"}, {"es", "EUR"}, {"it", "EUR"}, {"nl", "EUR"}, {"pt", "EUR"}, {"fi", "EUR"},
    {"el", "EUR"}, {"sk", "EUR"}, {"sl", "EUR"}, {"et", "EUR"}, {"lv", "EUR"}, {"lt", "EUR"}, {"ga", "EUR"},
    {"mt", "EUR"}, {"hr", "EUR"},
    {"sv", "SEK"}, {"da", "DKK"}, {"nb", "NOK"}, {"no", "NOK"}, {"nn", "NOK"}, {"pl", "PLN"}, {"cs", "CZK"},
    {"hu", "HUF"}, {"tr", "TRY"}, {"th", "THB"}, {"id", "IDR"}, {"ms", "MYR"}, {"hi", "INR"}, {"he", "ILS"},
    {"ro", "RON"},
};

struct Region {
    std::string_view region;
    std::string_view code;
};
// Regions where a bare dollar sign means the local dollar; every other region gets USD from
// `dollar`.
constexpr Region dollarRegions[] = {{"CA", "CAD"}, {"AU", "AUD"}, {"NZ", "NZD"}, {"SG", "SGD"},
                                    {"HK", "HKD"}, {"MX", "MXN"}, {"TW", "TWD"}};

using Formatter = icu::number::LocalizedNumberFormatter;
// Places are clamped to 0..15, so each array holds 16 formatters, indexed by places.
constexpr int mostPlaces = 15;

// Formatters are immutable: each precision is built once and shared by
// every thread.
struct Formatters {
    std::array<std::unique_ptr<Formatter>, mostPlaces + 1> fixed;  // exactly p digits
    std::array<std::unique_ptr<Formatter>, mostPlaces + 1> exact;  // p to max(p, 2) digits
    std::unique_ptr<Formatter> whole;
    std::unique_ptr<Formatter> tiny;
};

const Formatters& formatters() {
    // Built once, on first use, by thread-safe static initialisation and kept for the program's
    // life. When `posixDecimal` yields nothing, every pointer stays null and `number` falls back
    // to `shortestDecimal`.
    static const Formatters* const made = [] {
        auto* f = new Formatters;
        const auto base = platform::posixDecimal();
        if (!base) return f;
        using icu::number::Precision;
        for (int p = 0; p <= mostPlaces; ++p) {
            const auto i = static_cast<std::size_t>(p);
            f->fixed[i] = std::make_unique<Formatter>(base->precision(Precision::fixedFraction(p)));
            // The exact formatter shows at least p and at most max(p, 2) fraction digits. Example:
            // p 0 writes an exact 2.5 yen as "2.5", and p 2 always shows two digits.
            f->exact[i] = std::make_unique<Formatter>(base->precision(Precision::minMaxFraction(p, std::max(p, 2))));
        }
        f->whole = std::make_unique<Formatter>(base->precision(Precision::integer()));
        // Two significant digits, so 0.0012345 is written "0.0012".
        f->tiny = std::make_unique<Formatter>(base->precision(Precision::maxSignificantDigits(2)));
        return f;
    }();
    return *made;
}

}  // namespace

const std::vector<Currency>& Currency::all() {
    // `ofCode` returns the first row whose code matches, and the order of `words` follows the
    // header's rule that the code comes first unless it is a word.
    static const std::vector<Currency> table = {
        row("USD", "$", 2, {"usd", "us dollars", "us dollar", "american dollars", "dollars", "dollar", "bucks", "buck", "미국 달러", "미국달러", "달러", "딸라", "미화", "불", "米ドル", "アメリカドル", "ドル"}),
        row("EUR", "€", 2, {"eur", "euros", "euro", "유로화", "유로", "ユーロ"}),
        row("JPY", "¥", 0, {"jpy", "japanese yen", "yen", "엔화", "일본 엔", "엔", "日本円", "円"}),
        row("KRW", "₩", 0, {"krw", "korean won", "won", "원화", "한화", "한국 돈", "원", "韓国ウォン", "ウォン"}),
        row("GBP", "£", 2, {"gbp", "british pounds", "british pound", "pounds sterling", "pound sterling", "sterling", "quid", "영국 파운드", "英ポンド"}),
        row("CNY", "CN¥", 2, {"cny", "chinese yuan", "yuan", "renminbi", "rmb", "위안화", "위안", "인민폐", "人民元", "元"}),
        row("CHF", nullptr, 2, {"chf", "swiss francs", "swiss franc", "francs", "franc", "스위스 프랑", "프랑", "スイスフラン", "フラン"}),
        row("CAD", "CA$", 2, {"cad", "canadian dollars", "canadian dollar", "loonies", "loonie", "캐나다 달러", "캐나다달러", "カナダドル"}),
        row("AUD", "A$", 2, {"aud", "australian dollars", "australian dollar", "aussie dollars", "aussie dollar", "호주 달러", "호주달러", "豪ドル", "オーストラリアドル"}),
        row("NZD", "NZ$", 2, {"nzd", "new zealand dollars", "new zealand dollar", "kiwi dollars", "뉴질랜드 달러", "ニュージーランドドル"}),
        row("HKD", "HK$", 2, {"hkd", "hong kong dollars", "hong kong dollar", "홍콩 달러", "홍콩달러", "香港ドル"}),
        row("SGD", "S$", 2, {"sgd", "singapore dollars", "singapore dollar", "싱가포르 달러", "싱가포르달러", "싱달", "シンガポールドル"}),
        row("INR", "₹", 2, {"inr", "indian rupees", "indian rupee", "rupees", "rupee", "인도 루피", "루피", "インドルピー", "ルピー"}),
        row("THB", "฿", 2, {"thb", "thai baht", "baht", "태국 바트", "바트", "タイバーツ", "バーツ"}),
        row("PHP", "₱", 2, {"philippine pesos", "philippine peso", "필리핀 페소", "フィリピンペソ"}),
        row("MXN", "MX$", 2, {"mxn", "mexican pesos", "mexican peso", "pesos", "peso", "멕시코 페소", "페소", "メキシコペソ", "ペソ"}),
        row("BRL", "R$", 2, {"brl", "brazilian reais", "brazilian real", "reais", "브라질 헤알", "헤알", "レアル"}),
        row("TRY", "₺", 2, {"turkish lira", "lira", "튀르키예 리라", "터키 리라", "리라", "トルコリラ", "リラ"}),
        row("ZAR", nullptr, 2, {"zar", "south african rand", "rand", "남아공 랜드", "랜드", "ランド"}),
        row("PLN", nullptr, 2, {"pln", "polish zloty", "zloty", "złoty", "zlotys", "즐로티", "ズウォティ"}),
        row("CZK", nullptr, 2, {"czk", "czech koruna", "koruna", "korun", "코루나", "コルナ"}),
        row("HUF", nullptr, 0, {"huf", "hungarian forint", "forint", "포린트", "フォリント"}),
        row("SEK", nullptr, 2, {"sek", "swedish kronor", "swedish krona", "kronor", "krona", "스웨덴 크로나", "크로나", "スウェーデンクローナ"}),
        row("NOK", nullptr, 2, {"nok", "norwegian kroner", "norwegian krone", "노르웨이 크로네", "ノルウェークローネ"}),
        row("DKK", nullptr, 2, {"dkk", "danish kroner", "danish krone", "덴마크 크로네", "デンマーククローネ"}),
        row("ISK", nullptr, 0, {"isk", "icelandic krona", "아이슬란드 크로나"}),
        row("RON", nullptr, 2, {"romanian leu", "romanian lei", "레우"}),
        row("ILS", "₪", 2, {"ils", "israeli shekels", "shekels", "shekel", "셰켈", "シェケル"}),
        row("IDR", nullptr, 0, {"idr", "indonesian rupiah", "rupiah", "루피아", "ルピア"}),
        row("MYR", nullptr, 2, {"myr", "malaysian ringgit", "ringgit", "링깃", "リンギット"}),
        row("VND", "₫", 0, {"vnd", "vietnamese dong", "dong", "베트남 동", "ベトナムドン", "ドン"}),
        row("TWD", "NT$", 0, {"twd", "new taiwan dollars", "taiwan dollars", "taiwan dollar", "대만 달러", "대만달러", "台湾ドル"}),
        row("RUB", "₽", 2, {"rub", "russian rubles", "rubles", "ruble", "roubles", "rouble", "루블", "ルーブル"}),
        row("AED", nullptr, 2, {"uae dirhams", "dirhams", "dirham", "디르함", "ディルハム"}),
        row("SAR", nullptr, 2, {"saudi riyals", "riyals", "riyal", "리얄", "リヤル"}),
        row("ARS", nullptr, 2, {"argentine pesos", "argentine peso", "아르헨티나 페소"}),
        row("CLP", nullptr, 0, {"clp", "chilean pesos", "chilean peso", "칠레 페소"}),
        row("COP", nullptr, 0, {"colombian pesos", "colombian peso", "콜롬비아 페소"}),
        row("EGP", nullptr, 2, {"egp", "egyptian pounds", "egyptian pound", "이집트 파운드"}),
        row("NGN", "₦", 2, {"ngn", "naira", "나이라"}),
        row("UAH", "₴", 2, {"uah", "hryvnia", "흐리우냐"}),
        row("KZT", nullptr, 2, {"kzt", "tenge", "텡게"}),
        row("BTC", "₿", 2, {"btc", "bitcoins", "bitcoin", "비트코인", "ビットコイン"}),
    };
    return table;
}

const std::vector<std::string_view>& Currency::wordlike() {
    static const std::vector<std::string_view> codes(std::begin(wordlikeCodes), std::end(wordlikeCodes));
    return codes;
}

// A linear, case-sensitive scan, so "usd" finds nothing.
const Currency* Currency::ofCode(std::string_view code) {
    for (const Currency& c : all()) {
        if (c.code == code) return &c;
    }
    return nullptr;
}

std::string Currency::mine(const platform::Locale& locale) {
    const auto code = locale.currencyCode();
    if (!code) return "USD";
    // Upper-cased so that a lower-case locale code still matches. A code missing from the table
    // gives USD.
    const std::string upper = platform::uppercased(*code);
    return ofCode(upper) != nullptr ? upper : "USD";
}

std::optional<std::string> Currency::of(std::string_view language) {
    const std::string base = Lang::base(language);
    for (const Language& l : languages) {
        if (l.base == base) return std::string(l.code);
    }
    return std::nullopt;
}

std::string Currency::own(const platform::Locale& locale, std::string_view language) {
    // English speakers' currency is taken from the locale, since the language alone does not
    // settle it.
    if (Lang::base(language) == "en") return mine(locale);
    if (auto code = of(language)) return *code;
    return mine(locale);
}

std::optional<std::string> Currency::target(std::string_view code, const platform::Locale& locale,
                                            std::string_view language) {
    // Candidates are tried in order: the spoken language's currency (non-English only), the
    // locale's, then USD. The first one that differs from `code` wins. Example: code KRW, language
    // ko, locale KRW gives KRW, KRW, USD, so the answer is USD. Code USD with language en and
    // locale USD gives nothing.
    std::vector<std::string> candidates;
    if (Lang::base(language) != "en") {
        if (auto spoken = of(language)) candidates.push_back(*spoken);
    }
    candidates.push_back(mine(locale));
    candidates.emplace_back("USD");
    for (auto& c : candidates) {
        if (c != code) return c;
    }
    return std::nullopt;
}

std::string Currency::dollar(const platform::Locale& locale) {
    if (const auto region = locale.regionCode()) {
        for (const Region& r : dollarRegions) {
            if (r.region == *region) return std::string(r.code);
        }
    }
    return "USD";
}

std::string Currency::yen(const platform::Locale& locale) {
    // A locale with no region counts as not CN and gets JPY.
    return locale.regionCode() == "CN" ? "CNY" : "JPY";
}

std::string Currency::number(double amount, int places, bool exact) {
    // Minus zero is zero: it would otherwise be written "-0.00" and taken for
    // a debt by `written`.
    if (amount == 0) amount = 0;
    const Formatters& f = formatters();
    const int p = std::clamp(places, 0, mostPlaces);
    // With p 0 the threshold is 1. Otherwise it is 0.01 whatever p is, so 0.004 dollars and 0.5
    // yen both go to the tiny formatter.
    const double threshold = p != 0 ? 0.01 : 1;
    const Formatter* formatter = nullptr;
    // Zero is never tiny; it falls through to the fixed or whole formatter.
    if (amount != 0 && std::fabs(amount) < threshold) {
        formatter = f.tiny.get();
    } else if (!exact) {
        formatter = f.fixed[static_cast<std::size_t>(p)].get();
    } else if (std::isfinite(amount) && amount == std::trunc(amount)) {
        formatter = f.whole.get();
    } else {
        // An exact fraction shows p to max(p, 2) digits: 2.5 dollars gives "2.50".
        formatter = f.exact[static_cast<std::size_t>(p)].get();
    }
    // The formatter is null only when the formatters could not be built.
    if (formatter == nullptr) return platform::shortestDecimal(amount);
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString text = formatter->formatDouble(amount, status).toString(status);
    if (U_FAILURE(status) || text.isEmpty()) return platform::shortestDecimal(amount);
    std::string out;
    text.toUTF8String(out);
    return out;
}

std::string Currency::written(double amount, std::string_view language, bool exact) const {
    const std::string n = number(amount, places, exact);
    const std::string base = Lang::base(language);
    // Native suffixes replace the sign, and the minus stays in front: "-500원".
    if (code == "KRW" && base == "ko") return n + "원";
    if (code == "JPY" && base == "ja") return n + "円";
    if (code == "JPY" && base == "ko") return n + "엔";
    // Without a sign, the code follows: "250.00 CHF".
    if (!sign) return n + " " + code;
    // The minus is moved ahead of the sign: n "-5.00" drops its first character, giving "-$5.00".
    if (amount < 0) return "-" + *sign + n.substr(platform::prefixCharacters(n, 1).size());
    return *sign + n;
}

}  // namespace velmoran
