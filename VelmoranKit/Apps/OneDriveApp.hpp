#pragma once
// The reader of the user's OneDrive files.
#include "VelmoranKit/Apps/RestSource.hpp"

namespace velmoran {

class OneDriveApp final : public RestSource {
public:
    using RestSource::RestSource;
};

}  // namespace velmoran
