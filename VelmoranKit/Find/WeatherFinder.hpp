#pragma once
// The weather look-up as a find source: a weather question's place found
// (saved, on the map, or where the device is), its forecast fetched, and the
// forecast said in one English or Korean sentence written by code.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Foundation/Calendar.hpp"
#include "Platform/Runtime/Clock.hpp"
#include "VelmoranKit/Engine/Sources.hpp"
#include "VelmoranKit/Find/FindSource.hpp"
#include "VelmoranKit/Find/Forecast.hpp"
#include "VelmoranKit/Find/WeatherAsk.hpp"

namespace velmoran {

class SavedPlaces;

class WeatherFinder final : public FindSource {
public:
    WeatherFinder(std::shared_ptr<PlaceSource> place, std::shared_ptr<SavedPlaces> saved,
                  std::shared_ptr<MapSearch> maps, std::shared_ptr<WeatherSource> sky,
                  std::shared_ptr<platform::Clock> clock = platform::Clock::system());

    std::string app() const override { return "weather"; }
    FindGrammar grammar() const override;
    std::optional<FindAsk> reads(const AskedDraft& draft) const override;
    // One certain item; every failure as the public services' refusal.
    std::vector<FoundItem> find(const FindAsk& ask, platform::Date now, std::stop_token token) override;

    // The name to call a place by: a saved or current place by the last part
    // of its comma-separated name.
    static std::string city(const Place& place);
    // Empty when the forecast has nothing for the time asked.
    static std::string say(const Forecast& forecast, WeatherWhen when, const std::optional<std::string>& at,
                           bool korean, platform::Date now, const platform::Calendar& calendar);
    // "21°C", or "70°F" where the current locale measures the US way.
    static std::string degrees(double celsius, bool korean);
    static std::optional<std::string> rain(std::optional<double> chance, bool korean);
    static std::string dayLine(const Forecast::Day& day, bool korean);
    // English "Mostly Cloudy" as it reads after other words: "mostly cloudy".
    static std::string lowercasedFirst(std::string_view text, bool korean);

private:
    Place where_(const std::string& words, std::stop_token token) const;

    std::shared_ptr<PlaceSource> place_;
    std::shared_ptr<SavedPlaces> saved_;
    std::shared_ptr<MapSearch> maps_;
    std::shared_ptr<WeatherSource> sky_;
    std::shared_ptr<platform::Clock> clock_;
};

}  // namespace velmoran
