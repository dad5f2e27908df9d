/*
 * A weather service that returns the scripted report, rethrows the scripted error, or hangs until
 * stopped, and counts every call. answer() clears the error and the hang. fail() clears the hang
 * but keeps the report. hang() wins over both until answer() or fail() is called.
 */
#include "Platform/Simulation/ScriptedWeatherService.hpp"

#include <chrono>

#include "Platform/Runtime/Cancelled.hpp"

namespace velmoran::platform {

void ScriptedWeatherService::answer(WeatherReport report) {
    std::lock_guard guard(lock_);
    report_ = std::move(report);
    error_ = nullptr;
    hang_ = false;
}

void ScriptedWeatherService::fail(std::exception_ptr error) {
    std::lock_guard guard(lock_);
    // The report is kept, but an error takes precedence in weather() until answer() clears it.
    error_ = std::move(error);
    hang_ = false;
}

void ScriptedWeatherService::hang() {
    std::lock_guard guard(lock_);
    hang_ = true;
}

int ScriptedWeatherService::queries() const {
    std::lock_guard guard(lock_);
    return queries_;
}

WeatherReport ScriptedWeatherService::weather(double, double, std::stop_token token) {
    std::unique_lock guard(lock_);
    ++queries_;
    if (hang_) {
        // The lock is released before hanging, so the script and queries() can be used meanwhile.
        guard.unlock();
        while (!token.stop_requested()) clock_->sleep(std::chrono::hours(1), token);
        throw Cancelled();
    }
    if (error_) std::rethrow_exception(error_);
    // With neither a report nor an error scripted, the query fails.
    if (!report_) throw WeatherError("no report scripted");
    return *report_;
}

}  // namespace velmoran::platform
