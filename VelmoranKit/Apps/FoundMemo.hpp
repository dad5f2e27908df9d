#pragma once
// The items found in a connected app per account and query, kept a few
// seconds so that a run and its retries do not ask the service again.
#include <vector>

#include "Platform/Runtime/KeptAWhile.hpp"
#include "VelmoranKit/Apps/AppQuery.hpp"

namespace velmoran {

using FoundMemo = platform::KeptAWhile<std::vector<AppItem>, 9>;

}  // namespace velmoran
