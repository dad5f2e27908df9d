#pragma once
// The day-word and amount readings with nothing skipped: every form of every
// table entry and every amount pass searched one by one. `Facts::days` and
// `Amounts::all` skip only what cannot match, so they always agree with these;
// the tests and the bench compare the two.
#include <string_view>
#include <vector>

#include "VelmoranKit/Engine/Amounts.hpp"
#include "VelmoranKit/Engine/Facts.hpp"

namespace velmoran::Facts {
Days daysEachEntry(std::string_view in, std::string_view language);
}  // namespace velmoran::Facts

namespace velmoran::Amounts {
std::vector<Amount> allEachPass(std::string_view in);
}  // namespace velmoran::Amounts
