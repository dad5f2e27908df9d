#pragma once
// A weather forecast as the kit's weather sources answer it, and the US
// national weather service, which answers for points in its own area.
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Platform/Foundation/Date.hpp"
#include "VelmoranKit/Apps/NetError.hpp"
#include "VelmoranKit/Apps/Patience.hpp"
#include "VelmoranKit/Engine/Sources.hpp"
#include "VelmoranKit/Find/MapRecords.hpp"

namespace velmoran {

struct Forecast {
    struct Now {
        double celsius = 0;
        std::string condition;
        friend bool operator==(const Now&, const Now&) = default;
    };
    struct Day {
        platform::Date date;
        double high = 0;  // degrees Celsius, unrounded
        double low = 0;
        std::string condition;
        std::optional<double> rain;  // chance of precipitation, 0 to 1
        friend bool operator==(const Day&, const Day&) = default;
    };
    enum class Source { apple, nws };

    std::optional<Now> now;
    std::vector<Day> days;
    std::optional<Day> tonight;
    Source source = Source::apple;

    friend bool operator==(const Forecast&, const Forecast&) = default;
};

std::string_view rawValue(Forecast::Source source);
std::optional<Forecast::Source> fromForecastSourceRaw(std::string_view raw);

struct NationalWeather {
    // The service's API host: the only host its requests may reach.
    static const std::set<std::string>& hosts();
    // Whether the point lies in the service's area.
    static bool covers(const Coordinate& point);
    // The points request, then the forecast it names. Throws NetError
    // (broken for an answer without the expected keys) or Cancelled.
    static Forecast forecast(const Coordinate& at, const Patience& patience, std::stop_token stop = {});
    // The service's alternating daytime and night periods as days and the
    // coming night; never fails.
    static Forecast read(const nlohmann::json& periods);
};

// The device's weather service, given 1 to 4 seconds of the patience.
struct AppleWeather {
    static Patience::Duration limit(const Patience& patience);
    static Forecast forecast(const Coordinate& at, const Patience& patience, std::stop_token token = {});
};

// The device's weather, and the national service standing in for it inside
// the US when the device cannot answer.
class SkyWeather : public WeatherSource {
public:
    Forecast forecast(const Coordinate& at, const std::optional<std::string>& country, const Patience& patience,
                      std::stop_token token) override;
};

}  // namespace velmoran
