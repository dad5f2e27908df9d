#pragma once
// A weather service held in memory, for tests: it answers with a report,
// fails, or hangs until the query is cancelled, and counts its queries.
#include <exception>
#include <memory>
#include <mutex>
#include <optional>

#include "Platform/Device/WeatherService.hpp"
#include "Platform/Runtime/Clock.hpp"

namespace velmoran::platform {

class ScriptedWeatherService : public WeatherService {
public:
    explicit ScriptedWeatherService(std::shared_ptr<Clock> clock = Clock::system()) : clock_(std::move(clock)) {}

    void answer(WeatherReport report);
    void fail(std::exception_ptr error);
    // Every query waits on the clock until it is cancelled.
    void hang();
    int queries() const;

    WeatherReport weather(double latitude, double longitude, std::stop_token token) override;

private:
    std::shared_ptr<Clock> clock_;
    mutable std::mutex lock_;
    std::optional<WeatherReport> report_;
    std::exception_ptr error_;
    bool hang_ = false;
    int queries_ = 0;
};

}  // namespace velmoran::platform
