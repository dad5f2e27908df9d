#pragma once
// The reader of the user's Google Drive files.
#include "VelmoranKit/Apps/RestSource.hpp"

namespace velmoran {

class GoogleDriveApp final : public RestSource {
public:
    using RestSource::RestSource;
};

}  // namespace velmoran
