#pragma once
// The words around a conversion request: the preparations every request goes
// through before it is read (one spelling of arrows, quotes and codes; number
// words as digits; a mistyped currency code or unit word put right), number
// readers for written and spelled amounts, the Japanese day phrases the day
// reader knows in English and Korean, and the result of a worked line.
// Pure functions; the word lists are built once.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmoran::ConvertWords {

// Compatibility-composed, lower case, one spelling of arrows, quotes and
// currency pairs, polite lead and tail words gone.
std::string plain(std::string_view text);
// English number phrases written as digits ("two hundred fifty" is "250").
std::string numbered(std::string_view text);
// A mistyped currency code or unit word beside a number put right.
std::string fixed(std::string_view text);

// A written number: digits with separators, Korean or Japanese scales, a
// leading minus or point ("-1,234.5", "3만5천", "2万").
std::optional<double> amount(std::string_view text);
// A number of ten or more spelled in Sino-Korean or Japanese numerals ("삼만").
std::optional<double> sino(std::string_view text);
// Japanese day phrases in the English and Korean the day reader knows.
std::string japaneseDays(std::string_view text);
// The result of a worked line: what follows its last " = " (or " ≈ ").
std::optional<std::string> answer(std::string_view line);

// Optimal string alignment over characters; 3 at once when the lengths
// differ by more than 2.
int distance(std::string_view a, std::string_view b);
// The corrected spelling of one word, or nothing.
std::optional<std::string> fix(std::string_view word);

// The lower-case codes that are not ordinary words, in table order.
const std::vector<std::string>& codes();
// Currency and unit words of four or more ASCII letters and what they mean
// (a currency code or a unit symbol).
const std::vector<std::pair<std::string, std::string>>& names();
// Words never corrected.
bool kept(std::string_view word);

// The pattern assembled from the currency table (the registry holds only
// constants), for the test that compiles every pattern.
const std::string& codePairPattern();

}  // namespace velmoran::ConvertWords
