// The currency table, whose currency is the user's own, where a conversion
// goes by default, and how amounts are written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <limits>
#include <string>

#include "Platform/Foundation/Locale.hpp"
#include "VelmoranKit/Find/Currency.hpp"

namespace {

using velmoran::Currency;
using velmoran::platform::Locale;

// Casting to unsigned char keeps tolower defined for UTF-8 bytes above 127, which pass through
// unchanged.
std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

TEST(Currency, table) {
    const auto& all = Currency::all();
    ASSERT_EQ(all.size(), 43u);
    EXPECT_EQ(all.front().code, "USD");
    EXPECT_EQ(all.back().code, "BTC");
    EXPECT_EQ(Currency::wordlike().size(), 8u);
    std::vector<std::string> seen;
    // Per row: no word appears in two rows, no row lists a word from wordlike, and places is
    // either 0 or 2.
    for (const Currency& c : all) {
        const std::string code = lowered(c.code);
        const bool wordlike = std::find(Currency::wordlike().begin(), Currency::wordlike().end(), code) !=
                              Currency::wordlike().end();
        // The lower-case code leads a row's words unless it is an ordinary word.
        EXPECT_EQ(c.words.front() == code, !wordlike) << c.code;
        for (const auto& w : c.words) {
            EXPECT_EQ(std::find(seen.begin(), seen.end(), w), seen.end()) << w << " stands in two rows";
            EXPECT_EQ(std::find(Currency::wordlike().begin(), Currency::wordlike().end(), w),
                      Currency::wordlike().end()) << w;
            seen.push_back(w);
        }
        EXPECT_TRUE(c.places == 0 || c.places == 2) << c.code;
    }
    // ofCode matches upper-case codes only, and "ALL" is simply absent from the table.
    EXPECT_EQ(Currency::ofCode("usd"), nullptr);
    EXPECT_EQ(Currency::ofCode("USD"), &all.front());
    EXPECT_EQ(Currency::ofCode("ALL"), nullptr);
}

TEST(Currency, locales) {
    const struct {
        const char* locale;
        const char* mine;
        const char* dollar;
        const char* yen;
    } cases[] = {
        {"en_US", "USD", "USD", "JPY"}, {"en_CA", "CAD", "CAD", "JPY"}, {"en_GB", "GBP", "USD", "JPY"},
        {"ko_KR", "KRW", "USD", "JPY"}, {"ja_JP", "JPY", "USD", "JPY"}, {"de_DE", "EUR", "USD", "JPY"},
        {"zh_CN", "CNY", "USD", "CNY"}, {"zh_TW", "TWD", "TWD", "JPY"}, {"sq_AL", "USD", "USD", "JPY"},
        {"es_MX", "MXN", "MXN", "JPY"}, {"en", "USD", "USD", "JPY"},    {"", "USD", "USD", "JPY"},
        {"!!bogus", "USD", "USD", "JPY"},
    };
    // mine follows the locale's region and falls back to USD for an unknown, empty or malformed
    // locale. "dollar" and "yen" mean the local currency where one applies, as CAD in Canada or
    // CNY in China, and USD or JPY otherwise.
    for (const auto& c : cases) {
        const Locale locale{c.locale};
        EXPECT_EQ(Currency::mine(locale), c.mine) << c.locale;
        EXPECT_EQ(Currency::dollar(locale), c.dollar) << c.locale;
        EXPECT_EQ(Currency::yen(locale), c.yen) << c.locale;
    }

    EXPECT_EQ(Currency::of("ko-KR"), "KRW");
    EXPECT_EQ(Currency::of("pt_BR"), "EUR");  // the language alone decides
    // A bare language code suffices here, while "sw" and empty text give nullopt.
    EXPECT_EQ(Currency::of("nn"), "NOK");
    EXPECT_EQ(Currency::of("sw"), std::nullopt);
    EXPECT_EQ(Currency::of(""), std::nullopt);

    const struct {
        const char* locale;
        const char* language;
        const char* own;
    } owns[] = {
        {"en_US", "ko-KR", "KRW"}, {"en_GB", "en-GB", "GBP"}, {"de_DE", "sw", "EUR"},
        {"ja_JP", "en", "JPY"},    {"ko_KR", "ja", "JPY"},    {"en_CA", "fr-CA", "EUR"},
    };
    // The language's currency, when one is known, wins over the locale's: en_US with "ko-KR" gives
    // KRW. de_DE with "sw" keeps EUR from the locale.
    for (const auto& c : owns) EXPECT_EQ(Currency::own(Locale{c.locale}, c.language), c.own) << c.language;

    const struct {
        const char* code;
        const char* locale;
        const char* language;
        std::optional<std::string> target;
    } targets[] = {
        {"KRW", "ko_KR", "ko", "USD"},     {"USD", "en_US", "en", std::nullopt}, {"EUR", "en_US", "de", "USD"},
        {"USD", "ko_KR", "ko", "KRW"},     {"JPY", "en_GB", "en", "GBP"},        {"GBP", "en_GB", "en", "USD"},
        {"USD", "ja_JP", "en", "JPY"},     {"USD", "sq_AL", "sq", std::nullopt}, {"EUR", "zh_TW", "zh", "CNY"},
    };
    // The target is the user's own currency unless the source already is it. In that case the
    // target is USD, or nullopt when USD is both. For example, EUR in en_US with "de" has own EUR
    // equal to the source, so the target is USD.
    for (const auto& c : targets) {
        EXPECT_EQ(Currency::target(c.code, Locale{c.locale}, c.language), c.target) << c.code << " " << c.language;
    }
}

TEST(Currency, numbersAndWritten) {
    const struct {
        double amount;
        int places;
        bool exact;
        const char* text;
    } numbers[] = {
        {0, 2, false, "0.00"},          {0.004567, 2, false, "0.0046"}, {0.25, 0, false, "0.25"},
        {5.5, 2, true, "5.50"},         {3.5, 0, true, "3.5"},          {12, 2, true, "12"},
        {5, 2, false, "5.00"},          {2.5, 0, false, "2"},           {3.5, 0, false, "4"},
        {1234567.891, 2, false, "1,234,567.89"}, {1234.5, 0, true, "1,234.5"}, {1.005, 2, true, "1.00"},
        {-1234.5, 2, false, "-1,234.50"}, {-0.0, 2, false, "0.00"},    {0.125, 2, true, "0.12"},
    };
    // Inexact amounts under a cent keep two significant digits (0.004567 → 0.0046), and 0.25
    // survives zero places. Halves round to even (2.5 → 2, 3.5 → 4, 0.125 → 0.12). Exact whole
    // amounts drop their decimals (12). 1.005 lies just below the half in binary, so it gives
    // 1.00.
    for (const auto& c : numbers) EXPECT_EQ(Currency::number(c.amount, c.places, c.exact), c.text) << c.amount;

    const auto written = [](const char* code, double amount, const char* language, bool exact = false) {
        return Currency::ofCode(code)->written(amount, language, exact);
    };
    // The sign goes before the symbol. CHF trails as a code, yen and won take 엔, 円 or 원 after the
    // number in their languages, and KRW is "₩500" in other languages.
    EXPECT_EQ(written("USD", -5, "en"), "-$5.00");
    EXPECT_EQ(written("CHF", -5, "en"), "-5.00 CHF");
    EXPECT_EQ(written("CHF", 250, "en"), "250.00 CHF");
    EXPECT_EQ(written("JPY", 500, "ko"), "500엔");
    EXPECT_EQ(written("KRW", 500, "ko-KR"), "500원");
    EXPECT_EQ(written("KRW", 500, "ja"), "₩500");
    EXPECT_EQ(written("KRW", 500, "en"), "₩500");
    EXPECT_EQ(written("JPY", 500, "ja_JP"), "500円");
    EXPECT_EQ(written("CAD", 12.5, "en", true), "CA$12.50");
    EXPECT_EQ(written("USD", -0.0, "en"), "$0.00");
    EXPECT_EQ(written("USD", 0.0046, "en"), "$0.0046");

    // Every currency writes odd amounts without a crash.
    const double odd[] = {0.004, 0.5, 5, 1e14, -3, -0.0, 1e300, 1.2345678901234567e69,
                          std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity()};
    // Every row must write every odd amount, in all three languages, exact or not, as non-empty
    // text.
    for (const Currency& c : Currency::all()) {
        for (const double amount : odd) {
            for (const char* language : {"en", "ko", "ja"}) {
                for (const bool exact : {false, true}) EXPECT_FALSE(c.written(amount, language, exact).empty());
            }
        }
    }
    // 1e14 is written in full with grouping commas rather than in exponent form.
    EXPECT_EQ(written("USD", 1e14, "en"), "$100,000,000,000,000.00");
}

}  // namespace
