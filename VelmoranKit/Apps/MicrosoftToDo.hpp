#pragma once
// The reader of the user's Microsoft To Do tasks.
#include "VelmoranKit/Apps/RestSource.hpp"

namespace velmoran {

class MicrosoftToDo final : public RestSource {
public:
    using RestSource::RestSource;
};

}  // namespace velmoran
