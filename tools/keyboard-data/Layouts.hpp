#pragma once
// The layout step: the layout index and page texts from the authored recipe
// (layouts.tsv, families.tsv, pages/), xkb-data through libxkbcommon and ICU.
#include <string>

#include "tools/keyboard-data/Common.hpp"

namespace kbdata {

void layouts(Inputs& inputs, const std::string& xkbVersion, Outputs& outputs, Report& report);

}  // namespace kbdata
