#pragma once
// Small pieces shared by the runner's device-data readers and the answers
// made from them: the read steps and 24-hour clock texts.
#include <string>
#include <string_view>
#include <utility>

#include "Platform/Foundation/Calendar.hpp"
#include "Platform/Foundation/Date.hpp"
#include "VelmoranKit/Engine/DateInterval.hpp"
#include "VelmoranKit/Engine/RunEvent.hpp"
#include "VelmoranKit/Skills/Words.hpp"

namespace velmoran::RunnerData {

inline RunEvent working(std::string_view id, std::string_view title) {
    return RunEvent::step(id, Words::shown(title), RunStep::State::working);
}
inline RunEvent done(std::string_view id, std::string_view title) {
    return RunEvent::step(id, Words::shown(title), RunStep::State::done);
}

// "9:05", "14:30": the hour without a leading zero.
std::string clock(platform::Date date, const platform::Calendar& calendar);
// "9:00–10:30", joined by an en dash without spaces.
std::string clockRange(const DateInterval& interval, const platform::Calendar& calendar);
// Whether the two stretches share more than an instant. A stretch that ends
// before it starts shares nothing.
bool overlaps(const DateInterval& a, const DateInterval& b);

}  // namespace velmoran::RunnerData
