#pragma once
// The reader of the user's Google Tasks.
#include "VelmoranKit/Apps/RestSource.hpp"

namespace velmoran {

class GoogleTasksApp final : public RestSource {
public:
    using RestSource::RestSource;
};

}  // namespace velmoran
