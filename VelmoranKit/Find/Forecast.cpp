/*
 * Fetches weather forecasts for a coordinate, either from the device's weather service or from the
 * National Weather Service's public JSON service. SkyWeather tries the device first. When the
 * device gives no answer, it falls back to the National Weather Service, but only for places that
 * service covers. The national path makes two requests: a points lookup that gives a forecast
 * address, then that address. It then pairs each daytime period with the night period that follows
 * it into a Forecast::Day.
 */
#include "VelmoranKit/Find/Forecast.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>

#include "Platform/Foundation/Json.hpp"

#include "Platform/Device/WeatherService.hpp"
#include "Platform/Runtime/Cancelled.hpp"
#include "Platform/Runtime/Caught.hpp"
#include "VelmoranKit/Engine/EngineError.hpp"
#include "VelmoranKit/Find/PublicNet.hpp"
#include "VelmoranKit/Skills/Words.hpp"

namespace velmoran {

// Any value other than apple is written as "nws".
std::string_view rawValue(Forecast::Source source) { return source == Forecast::Source::apple ? "apple" : "nws"; }

std::optional<Forecast::Source> fromForecastSourceRaw(std::string_view raw) {
    if (raw == "apple") return Forecast::Source::apple;
    if (raw == "nws") return Forecast::Source::nws;
    return std::nullopt;
}

namespace {

constexpr std::string_view apiHost = "api.weather.gov";

// Returns null both for a non-object and for a missing key, so every read below can chain on it
// without throwing.
const nlohmann::json* member(const nlohmann::json& object, const char* key) {
    if (!object.is_object()) return nullptr;
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// One period of the service, each value read as its kind or missing.
struct Period {
    std::optional<bool> daytimeFlag;
    std::optional<platform::Date> date;
    std::string condition;
    std::optional<double> rain;
    std::optional<double> celsius;

    // A period with no isDaytime flag counts as daytime.
    bool daytime() const { return daytimeFlag.value_or(true); }

    explicit Period(const nlohmann::json& p) {
        if (const auto* v = member(p, "isDaytime"); v && v->is_boolean()) daytimeFlag = v->get<bool>();
        if (const auto* v = member(p, "startTime"); v && v->is_string())
            date = platform::iso8601::parse(v->get_ref<const std::string&>(), false);
        if (const auto* v = member(p, "shortForecast"); v && v->is_string()) condition = v->get<std::string>();
        if (const auto* chance = member(p, "probabilityOfPrecipitation"))
            if (const auto* v = member(*chance, "value"); v && v->is_number() && std::isfinite(v->get<double>()))
                rain = v->get<double>() / 100;
        if (const auto* v = member(p, "temperature"); v && v->is_number() && std::isfinite(v->get<double>())) {
            const double t = v->get<double>();
            const auto* unit = member(p, "temperatureUnit");
            // Any unit other than "C", including a missing unit, is treated as Fahrenheit: 50
            // becomes (50 − 32) × 5 / 9 = 10.
            const bool metric = unit && unit->is_string() && unit->get_ref<const std::string&>() == "C";
            celsius = metric ? t : (t - 32) * 5 / 9;
            // A huge finite input can overflow in the conversion, so the result is checked for
            // being finite again.
            if (!std::isfinite(*celsius)) celsius.reset();
        }
    }
};

// A degree as the service writes it in its own addresses: at most four
// decimals and no trailing zeros ("38.9", "-77", never "38.9000"). Any other
// form is answered with a redirection to this one, which the network layer
// does not follow.
std::string degrees(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", value);
    std::string out(text);
    if (out.find('.') != std::string::npos) {
        while (out.back() == '0') out.pop_back();
        if (out.back() == '.') out.pop_back();
    }
    // For example 38.9 gives "38.9000" and then "38.9", and -77 gives "-77". A tiny negative such
    // as -0.00001 prints "-0.0000", trims to "-0", and is written as "0".
    return out == "-0" ? "0" : out;
}

// Takes the maximum when both values are present, otherwise whichever one exists.
std::optional<double> larger(std::optional<double> a, std::optional<double> b) {
    if (a && b) return std::max(*a, *b);
    return a ? a : b;
}

}  // namespace

const std::set<std::string>& NationalWeather::hosts() {
    // The only host PublicNet may contact for these requests, including the second, server-given
    // address.
    static const std::set<std::string> names{std::string(apiHost)};
    return names;
}

bool NationalWeather::covers(const Coordinate& p) {
    // Two latitude/longitude boxes, with inclusive bounds. The country check in SkyWeather is used
    // instead whenever a country is known.
    return (p.latitude >= 18 && p.latitude <= 72 && p.longitude >= -180 && p.longitude <= -64) ||
           (p.latitude >= 13 && p.latitude <= 20 && p.longitude >= 144 && p.longitude <= 146);
}

Forecast NationalWeather::forecast(const Coordinate& at, const Patience& patience, std::stop_token stop) {
    const std::string path = "/points/" + degrees(at.latitude) + "," + degrees(at.longitude);
    const auto points = PublicNet::json("https://" + std::string(apiHost) + path, hosts(), patience,
                                        "application/geo+json", std::nullopt, stop);
    const auto* properties = member(points, "properties");
    const auto* url = properties ? member(*properties, "forecast") : nullptr;
    // A missing, non-string or empty forecast address is reported as a broken answer, not as an
    // empty forecast.
    if (!url || !url->is_string() || url->get_ref<const std::string&>().empty()) throw NetError(NetError::broken);
    // The forecast's address comes from the answer: PublicNet refuses it
    // unless it is the service's own host over https.
    const auto answer = PublicNet::json(url->get<std::string>(), hosts(), patience, "application/geo+json",
                                        std::nullopt, stop);
    const auto* forecastProperties = member(answer, "properties");
    const auto* periods = forecastProperties ? member(*forecastProperties, "periods") : nullptr;
    if (!periods || !periods->is_array()) throw NetError(NetError::broken);
    // One non-object period makes the whole answer broken.
    for (const auto& p : *periods)
        if (!p.is_object()) throw NetError(NetError::broken);
    return read(*periods);
}

Forecast NationalWeather::read(const nlohmann::json& list) {
    Forecast out;
    out.source = Forecast::Source::nws;
    if (!list.is_array()) return out;
    std::vector<Period> periods;
    periods.reserve(list.size());
    for (const auto& p : list) periods.emplace_back(p);

    for (std::size_t i = 0; i < periods.size();) {
        const Period& p = periods[i];
        // A night period on its own becomes tonight only when it is the very first period.
        // Otherwise it is skipped.
        if (!p.daytime()) {
            if (i == 0 && p.celsius && p.date)
                out.tonight = Forecast::Day{*p.date, *p.celsius, *p.celsius, p.condition, p.rain};
            ++i;
            continue;
        }
        // Only an explicit false flag marks a night, because a period with no flag reads as
        // daytime and starts a new day.
        const Period* night = i + 1 < periods.size() && periods[i + 1].daytimeFlag == false ? &periods[i + 1] : nullptr;
        // A day needs its own temperature and a start that reads: a made-up
        // 0° or a day dated now would tell the user something false.
        if (p.celsius && p.date) {
            const double high = *p.celsius;
            // For example [day 20°, night 12°, day 22°] gives the days (20, 12) and (22, 22). A
            // day with no following night uses its own high as its low.
            const double low = night && night->celsius ? *night->celsius : high;
            out.days.push_back(
                Forecast::Day{*p.date, high, low, p.condition, larger(p.rain, night ? night->rain : std::nullopt)});
        }
        // When the list starts with a day, its night becomes tonight, dated by the day's start.
        // This happens even when the day itself was skipped for having no temperature.
        if (i == 0 && night && night->celsius && p.date)
            out.tonight = Forecast::Day{*p.date, *night->celsius, *night->celsius, night->condition, night->rain};
        // A day that was skipped still uses up its night, so that night is never paired with the
        // next day.
        i += night ? 2 : 1;
    }
    return out;
}

Patience::Duration AppleWeather::limit(const Patience& patience) {
    using std::chrono::seconds;
    // The remaining time is truncated to whole seconds and clamped to 1 to 4 seconds. For example
    // 10 s gives 4 s, and 0.5 s truncates to 0 and then gives 1 s.
    const auto whole = std::chrono::duration_cast<seconds>(patience.remaining()).count();
    return seconds(std::clamp<long long>(whole, 1, 4));
}

Forecast AppleWeather::forecast(const Coordinate& at, const Patience& patience, std::stop_token) {
    // The device's query is not cut short by the caller: the limit ends it.
    return PublicNet::within<Forecast>(
        limit(patience),
        [at](std::stop_token stop) {
            const auto report = platform::WeatherService::shared()->weather(at.latitude, at.longitude, stop);
            Forecast out;
            out.source = Forecast::Source::apple;
            out.now = Forecast::Now{report.current.celsius, report.current.condition};
            // At most the first eight daily entries are kept.
            for (std::size_t i = 0; i < report.daily.size() && i < 8; ++i) {
                const auto& d = report.daily[i];
                out.days.push_back(
                    Forecast::Day{d.date, d.highCelsius, d.lowCelsius, d.condition, d.precipitationChance});
            }
            return out;
        },
        patience.clock);
}

Forecast SkyWeather::forecast(const Coordinate& at, const std::optional<std::string>& country,
                              const Patience& patience, std::stop_token token) {
    // Where Apple's weather cannot answer, the National Weather Service
    // answers for the places it covers.
    auto apple = platform::catching([&] { return AppleWeather::forecast(at, patience, token); },
                                    [](const std::exception&) {});
    // Any exception from the device's forecast is dropped by the empty handler, and the code moves
    // on to the national service.
    if (apple) return std::move(*apple);
    // A known country decides on its own: only "US" uses the national service. Without a country,
    // the coordinate boxes decide.
    const bool national = country ? *country == "US" : NationalWeather::covers(at);
    if (!national) throw EngineError::refused(Words::shown("Weather isn't on in this version of Velmoran yet."));
    return NationalWeather::forecast(at, patience, token);
}

}  // namespace velmoran
