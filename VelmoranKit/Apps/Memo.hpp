#pragma once
// The events read from one account's calendars, kept a few seconds so that
// the look-ups of one run do not ask the service again.
#include <vector>

#include "Platform/Runtime/KeptAWhile.hpp"
#include "VelmoranKit/Apps/AccountEvent.hpp"

namespace velmoran {

using Memo = platform::KeptAWhile<std::vector<AccountEvent>, 7>;

}  // namespace velmoran
