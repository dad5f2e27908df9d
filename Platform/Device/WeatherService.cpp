/*
 * Keeps the process's WeatherService in a function-local shared pointer behind a mutex, starting
 * as MachineWeatherService; setShared with null restores that default. The machine's weather
 * throws WeatherError at once, without looking at the location or the token.
 */
#include "Platform/Device/WeatherService.hpp"

#include <mutex>

namespace velmoran::platform {

namespace {
std::mutex slotLock;
std::shared_ptr<WeatherService>& slot() {
    static std::shared_ptr<WeatherService> service = std::make_shared<MachineWeatherService>();
    return service;
}
}  // namespace

std::shared_ptr<WeatherService> WeatherService::shared() {
    std::lock_guard guard(slotLock);
    return slot();
}

void WeatherService::setShared(std::shared_ptr<WeatherService> service) {
    if (!service) service = std::make_shared<MachineWeatherService>();
    std::lock_guard guard(slotLock);
    slot() = std::move(service);
}

WeatherReport MachineWeatherService::weather(double, double, std::stop_token) {
    throw WeatherError("no weather service on this machine");
}

}  // namespace velmoran::platform
