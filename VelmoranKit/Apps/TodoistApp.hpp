#pragma once
// The reader of the user's Todoist tasks.
#include "VelmoranKit/Apps/RestSource.hpp"

namespace velmoran {

class TodoistApp final : public RestSource {
public:
    using RestSource::RestSource;
};

}  // namespace velmoran
