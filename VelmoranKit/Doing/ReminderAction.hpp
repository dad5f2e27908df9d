#pragma once
// The reminder action's own rules. The title rule is kept here beside the
// action because the request planner asks it too: does a reminder request
// leave a non-empty title once its dates and times are taken out?
#include <string>
#include <string_view>

#include "Platform/Foundation/Calendar.hpp"
#include "Platform/Foundation/Date.hpp"

namespace velmoran::ReminderAction {

// The reminder's title: the text without dates, times and deadline words,
// with an upper-case first letter unless the language is ko, ja or zh.
std::string title(std::string_view text, platform::Date now, const platform::Calendar& calendar,
                  std::string_view language);

}  // namespace velmoran::ReminderAction
