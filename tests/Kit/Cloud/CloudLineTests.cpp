/*
 * Tests CloudLine, which turns a CloudAnswer from a cloud tool, together with the CloudAsk that
 * prompted it, into one short display line. It yields nothing when the answer lacks a field that
 * tool's line needs or holds it with the wrong type. Helpers build items and answers with a fixed
 * source. Expected money and time text is produced by ICU itself, so the expectations follow
 * whatever locale data is installed. The Shape table covers each tool's layout, English and Korean
 * wording, rounding, and missing or mistyped fields. Separate tests cover money formatting,
 * sentence cutting, and arrival times in the process's default zone and locale.
 */
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/numfmt.h>
#include <unicode/timezone.h>

#include "Platform/Foundation/Date.hpp"
#include "VelmoranKit/Cloud/CloudLine.hpp"
#include "tests/support/CaseNames.hpp"

namespace velmoran {
namespace {

using Fields = std::map<std::string, CloudValue>;
using Item = CloudAnswer::Item;

// Parameters come in the order title, fields, text, subtitle, url, unlike the assignment order
// below. Callers rely on it: the flight row passes "On time" as text and the route as subtitle.
Item item(std::string title, Fields fields = {}, std::optional<std::string> text = std::nullopt,
          std::optional<std::string> subtitle = std::nullopt, std::optional<std::string> url = std::nullopt) {
    Item out;
    out.title = std::move(title);
    out.subtitle = std::move(subtitle);
    out.text = std::move(text);
    out.url = std::move(url);
    out.fields = std::move(fields);
    return out;
}

// Every answer gets the same source and no credits, so only the tool and items vary between cases.
CloudAnswer answer(std::string tool, std::vector<Item> items) {
    return CloudAnswer{std::move(tool), std::move(items), {"Source", std::nullopt}, std::nullopt};
}

// Only the language flag and the day vary; tool and input stay empty in every case here.
CloudAsk asked(bool korean = false, int day = 0) { return CloudAsk{"", {}, korean, day}; }

// What ICU itself writes for an amount in a locale's currency style.
std::string icuMoney(double value, const char* code, const char* locale, int maxFraction) {
    UErrorCode status = U_ZERO_ERROR;
    // A currency-style formatter for the given locale, which decides symbol placement and
    // grouping.
    std::unique_ptr<icu::NumberFormat> formatter(icu::NumberFormat::createCurrencyInstance(icu::Locale(locale), status));
    icu::UnicodeString iso(code);
    // setCurrency needs a null-terminated UTF-16 code, which getTerminatedBuffer supplies.
    formatter->setCurrency(iso.getTerminatedBuffer(), status);
    // Set explicitly so the reference text uses the same digit count that CloudLine is expected to
    // choose for each currency.
    formatter->setMaximumFractionDigits(maxFraction);
    icu::UnicodeString text;
    formatter->format(value, text);
    std::string out;
    text.toUTF8String(out);
    return out;
}

// Each currency is paired with the locale and fraction digits its line must use. KRW and JPY show
// no fraction, EUR allows four so 0.5123 keeps every digit, and CHF falls back to en_US.
TEST(CloudLineMoney, usesTheCurrencysLocaleAndFractionDigits) {
    EXPECT_EQ(CloudLine::money(100, "USD"), icuMoney(100, "USD", "en_US", 2));
    EXPECT_EQ(CloudLine::money(134567.8, "KRW"), icuMoney(134567.8, "KRW", "ko_KR", 0));
    EXPECT_EQ(CloudLine::money(1234.5, "JPY"), icuMoney(1234.5, "JPY", "ja_JP", 0));
    EXPECT_EQ(CloudLine::money(0.5123, "EUR"), icuMoney(0.5123, "EUR", "de_DE", 4));
    EXPECT_EQ(CloudLine::money(12.345, "GBP"), icuMoney(12.345, "GBP", "en_GB", 2));
    EXPECT_EQ(CloudLine::money(7.5, "CNY"), icuMoney(7.5, "CNY", "zh_CN", 2));
    EXPECT_EQ(CloudLine::money(3, "CHF"), icuMoney(3, "CHF", "en_US", 2));
    // A code no formatter takes still shows the amount and the code.
    EXPECT_EQ(CloudLine::money(2.5, "DOLLARS"), "2.5 DOLLARS");
    // With an empty code the amount still prints with one decimal, followed by the separating
    // space and no code.
    EXPECT_EQ(CloudLine::money(2, ""), "2.0 ");
}

// The exchange line is the formatted amount in the source currency, " = ", then the converted
// amount in the target currency.
TEST(CloudLineMake, convertsMoneyWithEveryFieldOrNotAtAll) {
    const auto rate = answer("exchange_rate", {item("", {{"from", "USD"}, {"to", "KRW"}, {"amount", 100.0},
                                                         {"converted", 134567.8}})});
    EXPECT_EQ(CloudLine::make(rate, asked()), icuMoney(100, "USD", "en_US", 2) + " = " +
                                                   icuMoney(134567.8, "KRW", "ko_KR", 0));
    auto wrongKind = rate;
    (*wrongKind.items[0].fields)["converted"] = std::string("134567.8");
    EXPECT_EQ(CloudLine::make(wrongKind, asked()), std::nullopt);
}

// An empty line means CloudLine::make must return nothing for this answer and ask.
struct Shape {
    std::string name;
    CloudAnswer answer;
    CloudAsk ask;
    std::optional<std::string> line;
};

class CloudLineShapes : public ::testing::TestWithParam<Shape> {};

TEST_P(CloudLineShapes, makesTheLine) {
    EXPECT_EQ(CloudLine::make(GetParam().answer, GetParam().ask), GetParam().line);
}

// Shorthand for US-dollar reference text in en_US with two decimals.
const std::string usd(double value) { return icuMoney(value, "USD", "en_US", 2); }

std::vector<Shape> shapes() {
    // The item flagged now supplies place, temperature and condition. 21.4 rounds to 21°, and the
    // place keeps only the text before the comma, so "Seoul, KR" shows as "Seoul".
    const auto now = item("", {{"now", true}, {"place", "Seoul, KR"}, {"temperature", 21.4}, {"condition", "clear"}});
    // Dated items are taken in order: the first is today, the second is tomorrow, and a day with
    // no matching item yields no line.
    const auto today = item("", {{"date", "2026-12-14"}, {"high", 25.0}, {"low", 15.0}});
    const auto tomorrow =
        item("", {{"date", "2026-12-15"}, {"high", 20.0}, {"low", 12.0}, {"chanceOfRain", 60.0}, {"condition", "rain"}});
    // -0.5 rounds half away from zero to -1°, and the unrecognized condition "sun" shows as
    // unknown, or 알 수 없음 in Korean.
    const auto seoulNow = item("", {{"now", true}, {"place", "Seoul"}, {"temperature", -0.5}, {"condition", "sun"}});
    // Weather needs an item whose now is the boolean true, and missing highs or lows show as an en
    // dash. The chance of rain is cut down, so 39.9 gives 39%. A crypto change is signed with one
    // decimal, and a stock line uses dollars with two decimals even when the ask is Korean.
    // Leagues list only the first three games, using the status field or else the subtitle.
    // Wikipedia keeps two sentences, and search lines read title — first sentence — url.
    std::vector<Shape> all{
        {"noItemsWeather", answer("weather", {}), asked(), std::nullopt},
        {"noItemsWikipedia", answer("wikipedia", {}), asked(), std::nullopt},
        {"noItemsOther", answer("something", {}), asked(), std::nullopt},
        {"weatherNowEnglish", answer("weather", {now, today}), asked(), "Seoul: 21° and clear now, high 25°, low 15°."},
        {"weatherNowKorean", answer("weather", {now, today}), asked(true), "Seoul: 지금 21°, 맑음. 최고 25° 최저 15°"},
        {"weatherNowWithoutDays", answer("weather", {now}), asked(), "Seoul: 21° and clear now."},
        {"weatherDayWithoutFields", answer("weather", {now, item("", {{"date", "d"}})}), asked(),
         "Seoul: 21° and clear now, high –, low –."},
        {"weatherWithoutNow", answer("weather", {today, tomorrow}), asked(), std::nullopt},
        {"weatherNowIsText", answer("weather", {item("", {{"now", "true"}, {"temperature", 3.0}}), today}), asked(),
         std::nullopt},
        {"weatherTomorrowEnglish", answer("weather", {seoulNow, today, tomorrow}), asked(false, 1),
         "Seoul, tomorrow: rain, 20°/12°, 60% chance of rain"},
        {"weatherTomorrowKorean", answer("weather", {seoulNow, today, tomorrow}), asked(true, 1),
         "Seoul 내일: 비, 최고 20° 최저 12°, 비 올 확률 60%"},
        {"weatherBeyondTheDays", answer("weather", {seoulNow, today, tomorrow}), asked(false, 2), std::nullopt},
        {"weatherHalvesAwayFromZero", answer("weather", {seoulNow}), asked(), "Seoul: -1° and unknown now."},
        {"weatherUnknownKorean", answer("weather", {seoulNow}), asked(true), "Seoul: 지금 -1°, 알 수 없음."},
        {"rainChanceCutDown",
         answer("weather", {seoulNow, today, item("", {{"date", "d"}, {"chanceOfRain", 39.9}, {"condition", "fog"}})}),
         asked(false, 1), "Seoul, tomorrow: foggy, –/–, 39% chance of rain"},
        {"cryptoWithoutChange", answer("crypto_price", {item("Bitcoin", {{"price", 97000.0}, {"currency", "USD"}})}),
         asked(), "Bitcoin " + usd(97000)},
        {"cryptoChangeEnglish",
         answer("crypto_price", {item("Bitcoin", {{"price", 97000.0}, {"currency", "USD"}, {"change24h", 2.345}})}),
         asked(), "Bitcoin " + usd(97000) + " (+2.3% in 24h)"},
        {"cryptoChangeKorean",
         answer("crypto_price", {item("비트코인", {{"price", 1.4e8}, {"currency", "KRW"}, {"change24h", -2.345}})}),
         asked(true), "비트코인 " + icuMoney(1.4e8, "KRW", "ko_KR", 0) + " (24시간 -2.3%)"},
        {"cryptoWithoutCurrency", answer("crypto_price", {item("Bitcoin", {{"price", 1.0}})}), asked(), std::nullopt},
        {"stock", answer("stock_quote", {item("Apple", {{"price", 189.5}, {"changePercent", -1.234}})}), asked(true),
         "Apple $189.50 (-1.23%)"},
        {"stockPriceAsText", answer("stock_quote", {item("Apple", {{"price", "189.5"}})}), asked(), std::nullopt},
        {"flightFromText", answer("flight_status", {item("KE17", {{"arrives", "later"}}, "On time", "ICN → LAX")}),
         asked(), "KE17 ICN → LAX, On time"},
        {"flightWithGate", answer("flight_status", {item("KE17", {{"status", "Delayed"}, {"gate", "B12"}})}),
         asked(true), "KE17, Delayed, 게이트 B12"},
        {"leagueFirstThree",
         answer("nba", {item("A 1", {{"status", "Final"}}), item("B 2", {}, std::nullopt, "Q3"), item("C 3"),
                        item("D 4"), item("E 5")}),
         asked(), "A 1 Final; B 2 Q3; C 3"},
        {"wikipediaTwoSentences", answer("wikipedia", {item("Seoul", {}, "Seoul is the capital. It is large. More.")}),
         asked(), "Seoul is the capital. It is large."},
        {"wikipediaWithoutText", answer("wikipedia", {item("Seoul")}), asked(), std::nullopt},
        {"searchResult",
         answer("web_search", {item("Ramen", {}, "Best bowls! In town.", std::nullopt, "https://r.example")}), asked(),
         "Ramen — Best bowls! — https://r.example"},
        {"otherTool", answer("hotels", {item("Hotel", {}, "Near the sea")}), asked(), "Hotel: Near the sea"},
    };
    // Built in a function so the ICU reference strings inside are computed before registration.
    return all;
}

INSTANTIATE_TEST_SUITE_P(Answers, CloudLineShapes, ::testing::ValuesIn(shapes()), testing::CaseNames{});

// firstSentences trims leading space and stops after the given number of sentence ends, counting 。
// as well as ? and !.
TEST(CloudLineSentences, cutsAtSentenceEndsAndFourHundredCharacters) {
    EXPECT_EQ(CloudLine::firstSentences("  One。Two? Three!", 2), "One。Two?");
    std::string endless;
    for (int i = 0; i < 500; ++i) endless += "가";
    // Text with no sentence end is cut at 400 characters. Each 가 is several UTF-8 bytes, so the
    // expected prefix is 400 times that byte size.
    EXPECT_EQ(CloudLine::firstSentences(endless, 2), endless.substr(0, 400 * std::string("가").size()));
}

// The time of an arrival follows the process's locale and time zone, as
// ICU's own short time style writes it.
TEST(CloudLineTime, readsInternetTimesInTheUsersZone) {
    // Saves the process-wide ICU default zone and locale, because the loop below changes them and
    // later tests would otherwise inherit Seoul or New York.
    std::unique_ptr<icu::TimeZone> saved(icu::TimeZone::createDefault());
    const icu::Locale savedLocale = icu::Locale::getDefault();
    const std::string iso = "2026-12-14T10:30:00Z";
    // ICU formats dates as milliseconds since the epoch, so the parsed seconds are scaled by 1000.
    const double millis = platform::iso8601::parse(iso, false)->unixSeconds() * 1000.0;
    // Reference text in ICU's short time style for a given zone and locale, with the zone set on
    // the formatter instead of the process default.
    const auto expected = [&](const char* zone, const char* locale) {
        std::unique_ptr<icu::DateFormat> formatter(
            icu::DateFormat::createTimeInstance(icu::DateFormat::kShort, icu::Locale(locale)));
        formatter->adoptTimeZone(icu::TimeZone::createTimeZone(zone));
        icu::UnicodeString text;
        formatter->format(millis, text);
        std::string out;
        text.toUTF8String(out);
        return out;
    };
    std::vector<std::string> seen;
    // The two zones are hours apart, so the check after the loop proves the default zone is
    // actually applied.
    for (const auto& [zone, locale] : {std::pair{"Asia/Seoul", "ko_KR"}, std::pair{"America/New_York", "en_US"}}) {
        icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone(zone));
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(icu::Locale(locale), status);
        EXPECT_EQ(CloudLine::time(iso), expected(zone, locale)) << zone;
        // Kept so the two runs can be compared with each other.
        seen.push_back(CloudLine::time(iso).value_or(""));
    }
    EXPECT_NE(seen[0], seen[1]);
    // Fractional seconds and a bare clock time are both refused, unlike CloudCredits::resets in
    // the records tests, which accepts fractions.
    EXPECT_EQ(CloudLine::time("2026-12-14T10:30:00.250Z"), std::nullopt);
    EXPECT_EQ(CloudLine::time("10:30"), std::nullopt);
    const auto flight = answer("flight_status", {item("KE17", {{"status", "En route"}, {"arrives", iso}})});
    // A flight with an arrives time ends its line with "lands" and that time.
    EXPECT_EQ(CloudLine::make(flight, asked()), "KE17, En route, lands " + CloudLine::time(iso).value_or("?"));
    // Restores the saved defaults; release hands ownership of the zone to ICU.
    icu::TimeZone::adoptDefault(saved.release());
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(savedLocale, status);
}

}  // namespace
}  // namespace velmoran
