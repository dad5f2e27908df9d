#pragma once
// Whether a request is an order to put something into the user's calendar or
// reminders, read by fixed phrase forms (Korean in depth, English, a few
// Japanese and Chinese), and the words of the thing to add. Chat, questions,
// alarms, timers and messages meant for someone else are refused. Pure.
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Foundation/Calendar.hpp"
#include "Platform/Foundation/Date.hpp"

namespace velmoran::DoingGrammar {

// The words of the event to add, or nothing.
std::optional<std::string> event(std::string_view text);
// The words of the reminder or to-do to add, or nothing.
std::optional<std::string> reminder(std::string_view text);
// Whether the text is a terse note of one event: one day, a clock time,
// people or a place, and one bare activity word.
bool isNote(std::string_view text, platform::Date now, const platform::Calendar& calendar,
            std::string_view language);
// A Korean verb phrase as its noun in 기 ("우유 사라고" -> "우유 사기").
std::string noun(std::string_view phrase);
// Whether the text is a to-do with a deadline, which the reminder reads and
// the calendar leaves alone: a Korean task due by a day ("금요일까지 보고서
// 제출") or an English errand ("pay the rent by Friday").
bool isTodo(std::string_view text);
// Whether the text holds a time word of either reader.
bool hasTimeWords(std::string_view text);

}  // namespace velmoran::DoingGrammar
