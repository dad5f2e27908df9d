#pragma once
// A weather question in English or Korean ("weather in Paris tomorrow",
// "내일 서울 날씨 어때"): the place it names, if any, and the part of the
// forecast it asks for.
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Foundation/Calendar.hpp"
#include "Platform/Foundation/Date.hpp"

namespace velmoran {

struct WeatherWhen {
    enum class Span { now, today, tonight, day, weekend, week };
    Span span = Span::now;
    // For `day`: days after today, 0 to 6.
    int days = 0;

    friend bool operator==(const WeatherWhen&, const WeatherWhen&) = default;

    static WeatherWhen day(int days) { return WeatherWhen{Span::day, days}; }
    // The span a time word or phrase names; `now` for none.
    static WeatherWhen read(const std::optional<std::string>& text, platform::Date now,
                            const platform::Calendar& calendar);
};

struct WeatherAsk {
    // The place words as written; nothing for where the user is.
    std::optional<std::string> place;
    WeatherWhen when;

    friend bool operator==(const WeatherAsk&, const WeatherAsk&) = default;

    static std::optional<WeatherAsk> read(std::string_view text, platform::Date now,
                                          const platform::Calendar& calendar);
};

}  // namespace velmoran
