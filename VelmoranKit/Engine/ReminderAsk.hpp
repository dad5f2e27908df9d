#pragma once
// Which of the user's open reminders a question is about, and one answer
// line per reminder.
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/Calendar.hpp"
#include "Platform/Foundation/Date.hpp"
#include "VelmoranKit/Engine/DueDate.hpp"
#include "VelmoranKit/Text/When.hpp"

namespace velmoran::ReminderAsk {

// The reminders of the lists the text names, else all; only the overdue ones
// when it says so; else those due on the asked days (asking about today also
// brings in what is overdue). Input order is kept.
std::vector<ReminderItem> pick(const std::vector<ReminderItem>& items, std::string_view text, const When& when,
                               platform::Date now, const platform::Calendar& calendar);
// Whether the reminder is past due: its time, or (a whole-day one) its day.
bool late(const ReminderItem& item, platform::Date now, const platform::Calendar& calendar);
// "- title (day, time, overdue)" in Korean or English.
std::string line(const ReminderItem& item, bool korean, platform::Date now, const platform::Calendar& calendar);

}  // namespace velmoran::ReminderAsk
