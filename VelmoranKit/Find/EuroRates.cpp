/*
 * Reads a daily XML feed of per-euro reference rates into EuroRates, caches them as JSON, and
 * serves them as a RateSource. `rates` trusts the cache while it is under an hour old or the next
 * publication time has not yet come. Otherwise it fetches through the injected `fetch_`, writes
 * fresh rates atomically, and on failure falls back to the stale cache flagged true, or throws
 * RatesUnreachable. Days are read in a Gregorian calendar on Berlin time, shared by `date` and
 * `next`.
 */
#include "VelmoranKit/Find/EuroRates.hpp"

#include <charconv>
#include <chrono>
#include <cmath>
#include <fstream>
#include <sstream>

#include "Platform/Foundation/Json.hpp"

#include "Platform/Foundation/AppGroup.hpp"
#include "Platform/Foundation/AtomicFile.hpp"
#include "Platform/Foundation/CalendarMath.hpp"
#include "Platform/Foundation/Strings.hpp"
#include "Platform/Network/Http.hpp"
#include "Platform/Runtime/Caught.hpp"
#include "VelmoranKit/Find/PublicNet.hpp"
#include "VelmoranKit/Text/Find.hpp"

namespace velmoran {

namespace {

// Only the first match is used, and its capture becomes the rates' day.
const Find::Pattern dayPattern{R"(<Cube\s+time=['"]([0-9]{4}-[0-9]{2}-[0-9]{2})['"])"};
// Captures a three-letter code and a positive decimal without exponent or sign.
const Find::Pattern ratePattern{R"(<Cube\s+currency=['"]([A-Z]{3})['"]\s+rate=['"]([0-9]+(?:\.[0-9]+)?)['"])"};

// A feed with fewer than 10 rates, or without USD, is rejected as incomplete.
constexpr std::size_t fewestCodes = 10;
// Byte cap on the response body, passed to the network call.
constexpr std::size_t largestFeed = 200'000;
// Seconds; a cache fetched less than this long ago is used without asking.
constexpr double anHour = 3600;
constexpr auto patienceOfAFetch = std::chrono::seconds(6);

const platform::Calendar& frankfurt() {
    // Berlin time zone, so a day and the publication time are both read as Frankfurt local time.
    static const platform::Calendar calendar{"gregorian", "Europe/Berlin", "en_US_POSIX"};
    return calendar;
}

// Year, month and day of "2026-12-11"; nothing unless exactly three numbers read.
std::optional<std::array<int, 3>> numbers(std::string_view day) {
    std::array<int, 3> out{};
    std::size_t count = 0;
    std::size_t from = 0;
    // The `<=` lets the piece after the last dash be read. Empty or non-numeric pieces are
    // skipped: "2026--12-11" still gives 2026, 12, 11, but a fourth number gives nothing.
    while (from <= day.size()) {
        auto dash = day.find('-', from);
        if (dash == std::string_view::npos) dash = day.size();
        const auto piece = day.substr(from, dash - from);
        from = dash + 1;
        if (piece.empty()) continue;
        int value = 0;
        const auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
        if (error != std::errc{} || end != piece.data() + piece.size()) continue;
        if (count == 3) return std::nullopt;
        out[count++] = value;
    }
    if (count != 3) return std::nullopt;
    return out;
}

// A missing file, an unreadable file, bad JSON or missing keys all give nothing, and the caller
// then fetches.
std::optional<EuroRates> cached(const std::optional<std::filesystem::path>& file) {
    if (!file) return std::nullopt;
    std::ifstream in(*file, std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream text;
    text << in.rdbuf();
    try {
        return nlohmann::json::parse(text.str()).get<EuroRates>();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace

std::optional<EuroRates> EuroRates::read(std::string_view text, platform::Date fetched) {
    const auto day = Find::first(dayPattern, text);
    if (!day || !(*day)[1]) return std::nullopt;
    EuroRates rates;
    rates.day = *(*day)[1];
    rates.fetched = fetched;
    for (const auto& entry : Find::all(ratePattern, text)) {
        if (!entry[1] || !entry[2]) continue;
        double value = 0;
        const auto& digits = *entry[2];
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        // Unparseable, infinite or non-positive rates are dropped. A code that appears twice keeps
        // its last rate.
        if (error != std::errc{} || !std::isfinite(value) || value <= 0) continue;
        std::string code = *entry[1];
        for (auto& c : code) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        rates.perEuro[code] = value;
    }
    if (rates.perEuro.size() < fewestCodes || !rates.perEuro.contains("USD")) return std::nullopt;
    return rates;
}

// Cross rate through the euro: `to` per euro divided by `from` per euro. Example: USD 1.10 and JPY
// 165 make USD to JPY 165 / 1.10 = 150.
std::optional<double> EuroRates::rate(std::string_view from, std::string_view to) const {
    const auto of = [&](std::string_view code) -> std::optional<double> {
        if (code == "EUR") return 1.0;
        const auto it = perEuro.find(std::string(code));
        if (it == perEuro.end()) return std::nullopt;
        return it->second;
    };
    const auto a = of(from), b = of(to);
    if (!a || !b || !(*a > 0) || !(*b > 0)) return std::nullopt;
    const double result = *b / *a;
    if (!std::isfinite(result)) return std::nullopt;
    return result;
}

std::optional<platform::Date> EuroRates::date() const {
    const auto parts = numbers(day);
    if (!parts) return std::nullopt;
    const platform::CalendarMath math(frankfurt());
    const auto start = math.date((*parts)[0], (*parts)[1], (*parts)[2]);
    if (!start) return std::nullopt;
    // Noon of the rates' day, Frankfurt time.
    return math.settingTime(12, 0, *start);
}

void to_json(nlohmann::json& json, const EuroRates& rates) {
    json = nlohmann::json{{"day", rates.day}, {"perEuro", rates.perEuro}, {"fetched", rates.fetched.secondsSince2001}};
}

void from_json(const nlohmann::json& json, EuroRates& rates) {
    rates.day = json.at("day").get<std::string>();
    rates.perEuro.clear();
    // Cleared first, so codes from an earlier value never survive.
    for (const auto& [code, value] : json.at("perEuro").items()) rates.perEuro[code] = value.get<double>();
    rates.fetched = platform::Date{json.at("fetched").get<double>()};
}

ECBRates::ECBRates()
    : ECBRates([]() -> std::optional<std::filesystem::path> {
          const auto container = platform::AppGroup::container();
          if (!container) return std::nullopt;
          return *container / "rates.json";
      }(),
               &ECBRates::download) {}

ECBRates::ECBRates(std::optional<std::filesystem::path> file, Fetch fetch, std::shared_ptr<platform::Clock> clock)
    : file_(std::move(file)), fetch_(std::move(fetch)), clock_(std::move(clock)) {}

const std::string& ECBRates::url() {
    static const std::string address = "https://www.ecb.europa.eu/stats/eurofxref/eurofxref-daily.xml";
    return address;
}

const std::set<std::string>& ECBRates::hosts() {
    static const std::set<std::string> only{"www.ecb.europa.eu"};
    return only;
}

RateSource::Answer ECBRates::rates(platform::Date now, std::stop_token token) {
    const auto cache = cached(file_);
    // A cache whose fetch time is later than `now` skips both freshness tests and leads to a
    // fetch.
    if (cache && now.secondsSince2001 >= cache->fetched.secondsSince2001) {
        if (now.secondsSince2001 - cache->fetched.secondsSince2001 < anHour) return {*cache, false};
        // Example: rates for a Friday stay current until 16:05 on the following Monday.
        if (now.secondsSince2001 < next(cache->day).secondsSince2001) return {*cache, false};
    }
    // Any failure of the fetch but a stop counts as no new rates.
    const std::optional<EuroRates> fresh = platform::catching(
                                               [&] {
                                                   platform::checkCancelled(token);
                                                   return EuroRates::read(
                                                       fetch_(Patience(patienceOfAFetch, clock_), token), now);
                                               },
                                               [](const std::exception&) {})
                                               .value_or(std::nullopt);
    // A fetch stopped on its way out is a stop, never stale rates.
    platform::checkCancelled(token);
    if (fresh) {
        if (file_) {
            // The rates are good even when they cannot be kept; the file that
            // refused them is reported.
            platform::catching([&] { platform::AtomicFile::write(*file_, nlohmann::json(*fresh).dump()); });
        }
        return {*fresh, false};
    }
    // Stale rates are returned flagged true.
    if (cache) return {*cache, true};
    throw RatesUnreachable{};
}

std::string ECBRates::download(const Patience& patience, std::stop_token token) {
    platform::Http::Request request;
    request.url = url();
    request.headers.emplace_back("Accept", "application/xml, text/xml");
    request.timeout = std::chrono::seconds(60);
    const auto answer = PublicNet::net()->once(request, hosts(), patience, largestFeed, {}, token);
    // A non-2xx status or a body that is not valid UTF-8 throws NetError::broken, which `rates`
    // treats as no new rates.
    if (answer.status < 200 || answer.status > 299 || !platform::isValidUtf8(answer.body))
        throw NetError(NetError::broken);
    return answer.body;
}

// The first weekday after `day` at 16:05 Berlin time; weekdays 1 and 7 are skipped as the weekend.
// An unreadable day gives the distant past, so the cache counts as due.
platform::Date ECBRates::next(std::string_view day) {
    const auto parts = numbers(day);
    if (!parts) return platform::Date::distantPast();
    const platform::CalendarMath math(frankfurt());
    const auto start = math.date((*parts)[0], (*parts)[1], (*parts)[2]);
    if (!start) return platform::Date::distantPast();
    auto next = math.adding(1, platform::CalendarMath::Unit::day, *start);
    while (next && (math.weekday(*next) == 1 || math.weekday(*next) == 7))
        next = math.adding(1, platform::CalendarMath::Unit::day, *next);
    if (!next) return platform::Date::distantPast();
    // When the time cannot be set, the next day's date itself is used.
    return math.settingTime(16, 5, *next).value_or(*next);
}

}  // namespace velmoran
