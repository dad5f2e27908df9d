#pragma once
// The one-line address a user would type, from the multi-line postal address
// a map service gives (with Korean and Japanese rules); whether an address is
// only partial; the locale to ask the map service in for a country.
#include <optional>
#include <string>
#include <string_view>

namespace velmoran::MapAddress {

// `home` is the user's region; by default the current locale's.
std::string tidy(std::string_view address, std::string_view name, std::optional<std::string_view> country,
                 std::optional<std::string_view> home);
std::string tidy(std::string_view address, std::string_view name, std::optional<std::string_view> country);
// No house or lot number.
bool isPartial(std::string_view address, std::optional<std::string_view> country);
// "ja_JP", "en_US": the country's own language and the country.
std::string locale(std::string_view country);

}  // namespace velmoran::MapAddress
