#pragma once
// Identifiers and links taken from outside answers, kept only in a form that
// is safe to store, compare and open.
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/Calendar.hpp"
#include "Platform/Foundation/Date.hpp"

namespace velmoran::AppText {

// 1 to 300 bytes, each visible ASCII (no space); else none.
std::optional<std::string> id(std::string_view text);
// An https link of at most 2000 visible ASCII bytes, without user, password
// or a port other than 443, on one of the hosts (lower-cased) or under one of
// their "*." patterns; else none.
std::optional<std::string> link(std::string_view text, const std::set<std::string>& hosts);
// The start, in the calendar, of the day written "YYYY-MM-DD" in the first 10
// characters of a text; none when there is no such day (2025-02-30).
std::optional<platform::Date> day(std::string_view text, const platform::Calendar& calendar);
// The day of a date in the calendar, "YYYY-MM-DD".
std::string iso(platform::Date date, const platform::Calendar& calendar);
// Up to `most` https links in the first 8000 characters of a text, in order:
// "https://" and what follows up to white space or one of <>|"'`()[]{}.
std::vector<std::string> links(std::string_view text, std::size_t most);
// The pieces of a text between any of the `blanks` bytes, empty ones
// dropped, joined by single spaces.
std::string words(std::string_view text, std::string_view blanks);

}  // namespace velmoran::AppText
