#pragma once
// Short, self-contained requests worked out without a language model: sharing
// a bill, percentages, unit conversions, arithmetic sums, and questions about
// clock times, time zones and dates; and one worked line about a draft (its
// characters, words or the total of its amounts). Every operation is pure and
// stateless apart from the shared pattern cache and constant tables; every
// failure reads as no answer.
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Foundation/Calendar.hpp"
#include "Platform/Foundation/Date.hpp"

namespace velmoran::Reckon {

// A number with or without thousands commas and a fraction, optionally
// followed by Korean unit words ("30000", "1,500", "2.5만", "3억 5천만",
// "2만5천"). No capture group of its own.
inline constexpr std::string_view amountPattern =
    R"((?:(?:[0-9]{1,3}(?:,[0-9]{3})+|[0-9]+)(?:\.[0-9]+)?(?:억|천만|백만|만|천)?(?: ?(?<=[억만천백] ?)(?:[0-9]{1,3}(?:,[0-9]{3})+|[0-9]+)(?:\.[0-9]+)?(?:천만|백만|만|천)?)*))";

// The answer to a request of at most 80 characters on one line, or nothing.
std::optional<std::string> answer(std::string_view request, platform::Date now, const platform::Calendar& calendar);

// The tries, in the order `answer` runs them.
std::optional<std::string> split(std::string_view text, bool korean);
std::optional<std::string> percent(std::string_view text);
std::optional<std::string> units(std::string_view text);
std::optional<std::string> sum(std::string_view text);
std::optional<std::string> dates(std::string_view text, bool korean, platform::Date now,
                                 const platform::Calendar& calendar);

// One worked line about a draft when the request asks for its character or
// word count or the total of its amounts.
std::optional<std::string> total(std::string_view draft, std::string_view asked);

// The value of a number text ("1,000", "2.5만", "1억5천"); nothing for a
// malformed one ("1,0000", "1.234") and for one too large to hold.
std::optional<double> number(std::string_view text);
// The value grouped by three with "." as the decimal point, at most `places`
// fraction digits (three significant digits below 0.1), rounded half to even.
std::string show(double value, int places);

namespace detail {
// The text without a leading or trailing question or command ("what's",
// "계산해줘:", "는 얼마야").
std::string bare(std::string_view text);
// "= " when `shown` gives `value` exactly (to a billionth), else "≈ ".
std::string mark(double value, std::string_view shown);
// A value an answer may work with and show: finite and below 10^15 in
// magnitude, beyond which a double no longer holds every digit it shows.
bool sane(double value);
// Longer than any request a try can read. The tries answer short requests
// only; refusing a long text up front keeps a megabyte handed in directly
// from being backtracked through by every form.
bool tooLong(std::string_view text);
// `text` with every scalar of `set` trimmed from both ends.
std::string_view trimmed(std::string_view text, std::u32string_view set);
}  // namespace detail

}  // namespace velmoran::Reckon
