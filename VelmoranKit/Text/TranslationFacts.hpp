#pragma once
// Facts a translation must keep, each with a rule of its own. The relative
// day words: the day after tomorrow must not become tomorrow in the
// translation, nor the day before yesterday yesterday; and the rare Korean
// 글피 and 그글피 are written as a month and day before a text is translated.
#include <map>
#include <string>
#include <string_view>

#include "Platform/Calendar.hpp"
#include "Platform/Date.hpp"

namespace velmoran::TranslationFacts {

// Language code -> the pattern of that language's word for the day.
using DayWords = std::map<std::string_view, std::string_view>;
const DayWords& twoAhead();  // the day after tomorrow
const DayWords& oneAhead();  // tomorrow
const DayWords& twoAgo();    // the day before yesterday
const DayWords& oneAgo();    // yesterday

// The translation with "tomorrow" made "the day after tomorrow" (and
// "yesterday" "the day before yesterday") where the draft, in language
// `from`, says only the farther day and the translation into `to` only the
// nearer one.
std::string days(std::string_view translation, std::string_view draft, std::string_view from, std::string_view to);

// A Korean text readied for translation into `to`: 그글피 and 글피 (four and
// three days from `now`) written as "M월 D일". A target of "ko" keeps them.
std::string days(std::string_view text, std::string_view to, platform::Date now, const platform::Calendar& calendar);

}  // namespace velmoran::TranslationFacts
