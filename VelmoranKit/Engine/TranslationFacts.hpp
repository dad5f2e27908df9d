#pragma once
// Facts a translation must keep, each with a rule of its own. The relative
// day words: the day after tomorrow must not become tomorrow in the
// translation, nor the day before yesterday yesterday; and the rare Korean
// 글피 and 그글피 are written as a month and day before a text is translated.
// Also: the reading of a Japanese family name, a Korean place name's Latin
// spelling, and Korean-scale amounts written as plain digits.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/Calendar.hpp"
#include "Platform/Foundation/Date.hpp"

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

// The readings (Korean for a "ko" target, Latin for a Latin-script one) of
// the Japanese family names that the draft addresses with an honorific and
// that the translation lacks, in table order. Empty for any other target.
std::vector<std::string> misread(std::string_view translation, std::string_view draft, std::string_view to);

// The translation with near-miss spellings of the draft's Korean place names
// ("Yeoksm-dong" for 역삼동) replaced by the romanised name.
std::string places(std::string_view translation, std::string_view draft);

// A text made only of Hangul syllables in Latin letters, capitalised
// ("역삼" -> "Yeoksam"); any other text unchanged.
std::string romanised(std::string_view text);

// The text with amounts written with 억, 만, 천 and 백 given as plain digits
// ("1억 5천만" -> "150,000,000"), unless `to` is "ko", "ja" or "zh".
std::string digits(std::string_view text, std::string_view to);

}  // namespace velmoran::TranslationFacts
