#pragma once
// The amount reading with nothing skipped: every pass searched. `Amounts::all`
// skips only the passes a text cannot meet, so it always agrees with this;
// the tests and the bench compare the two.
#include <string_view>
#include <vector>

#include "VelmoranKit/Text/Amounts.hpp"

namespace velmoran::Amounts {
std::vector<Amount> allEachPass(std::string_view in);
}  // namespace velmoran::Amounts
