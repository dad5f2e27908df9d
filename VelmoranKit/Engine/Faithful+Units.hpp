#pragma once
// What the mending levels ask of a single character (an extended grapheme
// cluster): whether it is a letter, a number or white space (by its first
// scalar), its case, and texts cut into characters as owned strings.
#include <string>
#include <string_view>
#include <vector>

namespace velmoran::Faithful::units {

char32_t firstScalar(std::string_view character);
// The character is exactly one scalar.
bool single(std::string_view character, char32_t& scalar);
bool isLetter(std::string_view character);
bool isNumber(std::string_view character);
bool isWhitespace(std::string_view character);
// Changes under lower-casing but not under upper-casing, and the reverse.
bool isUppercase(std::string_view character);
bool isLowercase(std::string_view character);
// The text with its first character upper-cased, the rest as it is.
std::string capitalizedFirst(std::string_view text);
std::vector<std::string_view> characters(std::string_view text);
std::size_t count(std::string_view text);

}  // namespace velmoran::Faithful::units
