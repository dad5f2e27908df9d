/*
 * Turns a gateway answer, together with the question it came from, into one short reply line in
 * English or Korean. make picks the formatting by the answer's tool name, reads the first item's
 * named fields, and gives nothing when a field the line needs is missing. Weather finds the
 * current item and the dated forecast items and chooses the one for the asked day. Amounts and
 * clock times go through ICU using the currency's locale or the current calendar's locale and time
 * zone, with a plain decimal as the fallback for amounts.
 */
#include "VelmoranKit/Cloud/CloudLine.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string_view>
#include <vector>

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/numfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include "Platform/Foundation/Calendar.hpp"
#include "Platform/Foundation/Date.hpp"
#include "Platform/Foundation/Strings.hpp"

namespace velmoran::CloudLine {

namespace {

using std::string;

// One weather condition code with its English and Korean words; a code not in the table reads as
// unknown.
struct Condition {
    std::string_view code, english, korean;
};
constexpr std::array<Condition, 12> conditionWords{{
    {"clear", "clear", "맑음"},
    {"partlyCloudy", "partly cloudy", "구름 조금"},
    {"cloudy", "cloudy", "흐림"},
    {"fog", "foggy", "안개"},
    {"drizzle", "drizzle", "이슬비"},
    {"rain", "rain", "비"},
    {"heavyRain", "heavy rain", "많은 비"},
    {"snow", "snow", "눈"},
    {"sleet", "sleet", "진눈깨비"},
    {"thunder", "thunderstorms", "뇌우"},
    {"wind", "windy", "바람"},
    {"haze", "hazy", "연무"},
}};

// The locale used to format each listed currency; any other currency is formatted with en_US.
constexpr std::array<std::pair<std::string_view, std::string_view>, 5> moneyLocales{{
    {"KRW", "ko_KR"}, {"JPY", "ja_JP"}, {"EUR", "de_DE"}, {"GBP", "en_GB"}, {"CNY", "zh_CN"},
}};
// Currencies shown without fraction digits.
constexpr std::array<std::string_view, 2> wholeCurrencies{"KRW", "JPY"};

// Matches the eleven league codes the grammar sends as tool names; each of these answers lists
// games.
constexpr std::array<std::string_view, 11> leagueTools{"nba",      "football", "f1",     "mma",
                                                       "nfl",      "baseball", "hockey", "rugby",
                                                       "handball", "volleyball", "afl"};
constexpr std::array<std::string_view, 5> linkedTools{"web_search", "youtube_search", "movies", "books",
                                                      "prediction_markets"};

template <std::size_t N>
bool among(const std::array<std::string_view, N>& names, std::string_view name) {
    for (auto n : names)
        if (n == name) return true;
    return false;
}

// Output longer than the 64-byte buffer is cut off by snprintf, which is why callers bound their
// figures before printing with %.0f.
string printed(const char* format, double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

// The shortest decimal that reads back as the value, always with a point.
string plainDecimal(double value) {
    char buffer[64];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (error != std::errc()) return printed("%g", value);
    string text(buffer, end);
    if (std::isfinite(value) && text.find_first_of(".e") == string::npos) text += ".0";
    return text;
}

// Rounded to whole degrees, halves away from zero.
// A figure no thermometer shows (a gateway's garbage) reads as missing
// rather than as hundreds of digits.
constexpr double mostDegrees = 1e6;

// Rounds half away from zero (2.5 gives 3°, -2.5 gives -3°). The zero test turns -0.4, which
// rounds to -0, into "0°" instead of "-0°".
string degrees(const std::optional<double>& value) {
    if (!value || !std::isfinite(*value) || std::fabs(*value) > mostDegrees) return "–";
    const double rounded = std::round(*value);
    return printed("%.0f", rounded == 0 ? 0.0 : rounded) + "°";
}

// Empty parts are skipped, so a missing field never leaves two separators in a row.
string joined(const std::vector<string>& parts, std::string_view separator) {
    string out;
    for (const auto& part : parts) {
        if (part.empty()) continue;
        if (!out.empty()) out += separator;
        out += part;
    }
    return out;
}

string trimmedSpaces(std::string_view text) {
    std::size_t start = 0, end = text.size();
    while (start < end && text[start] == ' ') ++start;
    while (end > start && text[end - 1] == ' ') --end;
    return string(text.substr(start, end - start));
}

}  // namespace

string condition(const std::optional<string>& code, bool korean) {
    if (code)
        for (const auto& row : conditionWords)
            if (row.code == *code) return string(korean ? row.korean : row.english);
    return korean ? "알 수 없음" : "unknown";
}

// The currency code must be three characters for ICU to set it. Otherwise, or on any ICU failure
// or empty output, the result is the plain decimal and the code, as in 12.5 with "usdt" giving
// "12.5 usdt".
string money(double value, const string& code) {
    std::string_view locale = "en_US";
    for (const auto& [currency, id] : moneyLocales)
        if (currency == code) locale = id;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::NumberFormat> formatter(
        icu::NumberFormat::createCurrencyInstance(icu::Locale(string(locale).c_str()), status));
    if (U_SUCCESS(status) && formatter && code.size() == 3) {
        icu::UnicodeString iso = icu::UnicodeString::fromUTF8(code);
        formatter->setCurrency(iso.getTerminatedBuffer(), status);
        if (U_SUCCESS(status)) {
            const bool whole = among(wholeCurrencies, code);
            // Whole currencies get 0 digits; others get 4 below one unit and 2 otherwise.
            formatter->setMaximumFractionDigits(whole ? 0 : value < 1 ? 4 : 2);
            icu::UnicodeString text;
            formatter->format(value, text);
            string out;
            text.toUTF8String(out);
            if (!out.empty()) return out;
        }
    }
    return plainDecimal(value) + " " + code;
}

// Formats a short clock time in the current calendar's locale and time zone. A string that does
// not parse, or a formatter that cannot be made, gives nothing.
std::optional<string> time(const string& iso) {
    const auto date = platform::iso8601::parse(iso, false);
    if (!date) return std::nullopt;
    const auto calendar = platform::Calendar::current();
    std::unique_ptr<icu::DateFormat> formatter(
        icu::DateFormat::createTimeInstance(icu::DateFormat::kShort, icu::Locale(calendar.locale.c_str())));
    if (!formatter) return std::nullopt;
    // adoptTimeZone takes ownership of the created zone, so it is not deleted here.
    formatter->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(calendar.timeZone)));
    icu::UnicodeString text;
    // ICU takes milliseconds since the epoch, hence seconds times 1000.
    formatter->format(date->unixSeconds() * 1000.0, text);
    string out;
    text.toUTF8String(out);
    return out;
}

// Counts each ".", "!", "?" or "。" as a sentence end and stops copying once count ends are in:
// "Hi. There! More." with 2 gives "Hi. There!". The result is then capped at 400 characters and
// trimmed of spaces.
string firstSentences(const string& text, int count) {
    string copied;
    int sentences = 0;
    for (const auto character : platform::characters(text)) {
        if (sentences >= count) break;
        copied += character;
        if (character == "." || character == "!" || character == "?" || character == "。") ++sentences;
    }
    return trimmedSpaces(platform::prefixCharacters(copied, 400));
}

// Without an item flagged now there is no line at all. Dated items are taken in answer order, so
// days[0] supplies today's high and low and days[day] supplies the forecast.
std::optional<string> weather(const CloudAnswer& answer, int day, bool korean) {
    const CloudAnswer::Item* now = nullptr;
    for (const auto& item : answer.items)
        if (item.boolean("now") == true) {
            now = &item;
            break;
        }
    if (!now) return std::nullopt;
    std::optional<string> place;
    // Only the text before the first comma is kept: "Seoul, South Korea" gives "Seoul".
    if (auto whole = now->string("place")) place = whole->substr(0, whole->find(','));
    std::vector<const CloudAnswer::Item*> days;
    for (const auto& item : answer.items)
        if (item.string("date")) days.push_back(&item);

    if (day <= 0) {
        string highLow;
        if (!days.empty()) {
            const auto high = degrees(days[0]->number("high"));
            const auto low = degrees(days[0]->number("low"));
            highLow = korean ? " 최고 " + high + " 최저 " + low : ", high " + high + ", low " + low;
        }
        const string at = place ? *place + ": " : "";
        const string temperature = degrees(now->number("temperature"));
        if (korean) return at + "지금 " + temperature + ", " + condition(now->string("condition"), true) + "." + highLow;
        return at + temperature + " and " + condition(now->string("condition"), false) + " now" + highLow + ".";
    }
    // Asking for a day beyond the listed forecasts gives nothing rather than another day's
    // weather.
    if (static_cast<std::size_t>(day) >= days.size()) return std::nullopt;
    const auto& item = *days[static_cast<std::size_t>(day)];
    string rain;
    // The chance is truncated, not rounded (62.9 gives 62%). The 1e6 bound keeps the %.0f text
    // short, and truncated -0 prints as 0.
    if (const auto chance = item.number("chanceOfRain"); chance && std::isfinite(*chance) && std::fabs(*chance) <= 1e6) {
        const string percent = printed("%.0f", std::trunc(*chance) == 0 ? 0.0 : std::trunc(*chance));
        rain = korean ? ", 비 올 확률 " + percent + "%" : ", " + percent + "% chance of rain";
    }
    const string high = degrees(item.number("high"));
    const string low = degrees(item.number("low"));
    if (korean) {
        // Any day other than 1 uses the day-after word, as the grammar only sends 0, 1 or 2.
        const string word = day == 1 ? "내일" : "모레";
        return (place ? *place + " " : "") + word + ": " + condition(item.string("condition"), true) + ", 최고 " + high +
               " 최저 " + low + rain;
    }
    const string word = day == 1 ? "tomorrow" : "in two days";
    return (place ? trimmedSpaces(*place) + ", " : "") + word + ": " + condition(item.string("condition"), false) +
           ", " + high + "/" + low + rain;
}

// Dispatches on the answer's tool, not the ask's. The ask supplies only the language and, for
// weather, the day. An answer with no items gives nothing.
std::optional<string> make(const CloudAnswer& answer, const CloudAsk& ask) {
    if (answer.items.empty()) return std::nullopt;
    const auto& first = answer.items.front();
    const string& tool = answer.tool;
    if (tool == "weather") return weather(answer, ask.day, ask.korean);
    if (tool == "exchange_rate") {
        const auto from = first.string("from");
        const auto to = first.string("to");
        const auto amount = first.number("amount");
        const auto converted = first.number("converted");
        if (!from || !to || !amount || !converted) return std::nullopt;
        // All four fields are needed; the amount is formatted in the source currency and the
        // result in the target: "$100.00 = ₩…".
        return money(*amount, *from) + " = " + money(*converted, *to);
    }
    if (tool == "crypto_price") {
        const auto price = first.number("price");
        const auto currency = first.string("currency");
        if (!price || !currency) return std::nullopt;
        string line = first.title + " " + money(*price, *currency);
        if (const auto change = first.number("change24h")) {
            // The sign is always shown with one decimal: 2.345 gives "+2.3%".
            const string text = printed("%+.1f", *change) + "%";
            line += ask.korean ? " (24시간 " + text + ")" : " (" + text + " in 24h)";
        }
        return line;
    }
    if (tool == "stock_quote") {
        const auto price = first.number("price");
        if (!price) return std::nullopt;
        // Always printed with a dollar sign and two decimals, whatever the market.
        string line = first.title + " $" + printed("%.2f", *price);
        if (const auto change = first.number("changePercent")) line += " (" + printed("%+.2f", *change) + "%)";
        return line;
    }
    if (tool == "flight_status") {
        std::vector<string> parts{trimmedSpaces(first.title + " " + first.subtitle.value_or(""))};
        if (auto status = first.string("status")) parts.push_back(*status);
        else if (first.text) parts.push_back(*first.text);
        if (auto gate = first.string("gate")) parts.push_back((ask.korean ? "게이트 " : "gate ") + *gate);
        if (auto arrives = first.string("arrives"))
            if (auto at = time(*arrives)) parts.push_back((ask.korean ? "도착 " : "lands ") + *at);
        return joined(parts, ", ");
    }
    if (among(leagueTools, tool)) {
        std::vector<string> games;
        // At most the first three games, each as title, subtitle and status joined by spaces.
        for (std::size_t i = 0; i < answer.items.size() && i < 3; ++i) {
            const auto& item = answer.items[i];
            games.push_back(joined({item.title, item.subtitle.value_or(""), item.string("status").value_or("")}, " "));
        }
        return joined(games, "; ");
    }
    if (tool == "wikipedia") {
        if (!first.text || first.text->empty()) return std::nullopt;
        return firstSentences(*first.text, 2);
    }
    if (among(linkedTools, tool))
        return joined({first.title, first.text ? firstSentences(*first.text, 1) : "", first.url.value_or("")}, " — ");
    // Any other tool falls back to title and text.
    return joined({first.title, first.text.value_or("")}, ": ");
}

}  // namespace velmoran::CloudLine
