#pragma once
// Pieces shared by the gathering files.
#include <optional>
#include <string>
#include <string_view>

#include "VelmoranKit/Engine/AppAsks.hpp"

namespace velmoran::Gathering::detail {

// Pairs of Korean weekday letters spelled out ("월/수" as "월요일 수요일 ").
std::string spelledWeekdays(std::string_view notes);
// The page words for one app of the app table.
std::optional<std::string> pageWordsFor(std::string_view notes, const AppAsks::Names& row);

}  // namespace velmoran::Gathering::detail
