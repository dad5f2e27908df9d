#pragma once
// The device's weather service: for a location, the current temperature and
// condition, and per day its date, high, low, condition and chance of
// precipitation, in one query.
//
// No weather service exists on this machine: its service (the default)
// fails every query at once and sends nothing anywhere. The scripted service
// (Platform/Simulation) answers, fails or hangs as a test asks.
#include <memory>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <vector>

#include "Platform/Foundation/Date.hpp"

namespace velmoran::platform {

struct WeatherReport {
    struct Current {
        double celsius = 0;
        std::string condition;
    };
    struct Daily {
        Date date;
        double highCelsius = 0;
        double lowCelsius = 0;
        std::string condition;
        double precipitationChance = 0;  // 0 to 1
    };
    Current current;
    std::vector<Daily> daily;
};

// The service could not answer.
struct WeatherError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class WeatherService {
public:
    virtual ~WeatherService() = default;
    // Throws WeatherError, or Cancelled once `token` is stopped.
    virtual WeatherReport weather(double latitude, double longitude, std::stop_token token) = 0;

    // The process's service: this machine's unless a test put another in place.
    static std::shared_ptr<WeatherService> shared();
    static void setShared(std::shared_ptr<WeatherService> service);
};

class MachineWeatherService : public WeatherService {
public:
    WeatherReport weather(double latitude, double longitude, std::stop_token token) override;
};

}  // namespace velmoran::platform
