#pragma once
// The reader of the user's Google Tasks.
#include <set>
#include <string>
#include "VelmoranKit/Apps/RestSource.hpp"

namespace velmoran {

class GoogleTasksApp final : public RestSource {
public:
    using RestSource::RestSource;
    // The Google Tasks web host.
    static const std::set<std::string>& links();
};

}  // namespace velmoran
